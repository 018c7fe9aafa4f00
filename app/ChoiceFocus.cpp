#include "ChoiceFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <algorithm>

ChoiceFocus::ChoiceFocus(QObject* parent, std::initializer_list<QAbstractButton*> group)
    : QObject(parent), group_(group)
{
    for (QAbstractButton* button : group_) button->installEventFilter(this);

    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) { lastFocus_ = old; });
}

ChoiceFocus::~ChoiceFocus() { disconnect(focusWatch_); }

bool ChoiceFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::FocusIn) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) return false;
    const auto chosen = std::find_if(group_.begin(), group_.end(), [](QAbstractButton* b) { return b->isChecked(); });
    if (chosen == group_.end() || *chosen == watched) return false;
    // Once the focus has come in, after the event: from outside the group to
    // the one chosen; from within it on past it, a Tab more from each one
    // passed over (Qt itself passes over the rest of an exclusive group from
    // its chosen button; this holds for any group).
    const bool leaving = std::find(group_.begin(), group_.end(), lastFocus_.data()) != group_.end();
    const bool forward = reason == Qt::TabFocusReason;
    QMetaObject::invokeMethod(
        this,
        [landed = QPointer<QWidget>(static_cast<QWidget*>(watched)), to = QPointer<QAbstractButton>(*chosen), leaving,
         forward] {
            if (leaving) {
                if (!landed || !landed->hasFocus()) return;
                QKeyEvent tab(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                              forward ? Qt::NoModifier : Qt::ShiftModifier);
                QApplication::sendEvent(landed, &tab);
            } else if (to) {
                to->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            }
        },
        Qt::QueuedConnection);
    return false;
}
