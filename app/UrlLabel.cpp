/*
 * Makes a label behave as a link: hovering swaps its text colour, and a left click inside it,
 * Enter, Return, Space or a screen reader's press all go through Click, which joins the scheme of
 * UrlType to URL in Target and hands the result to opener_. An accessibility factory, installed
 * once by the first label made, gives each label a link interface whose name is its caption and
 * whose description is that same Target string.
 */
#include "UrlLabel.h"

#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

#include "Dialogs.h"

namespace zanfo {
namespace {

// A screen reader's view of the label: a link, named by its caption, described
// by its target, that can be pressed.
class AccessibleUrlLabel final : public QAccessibleWidget {
public:
    explicit AccessibleUrlLabel(TUrlLabel* label) : QAccessibleWidget(label, QAccessible::Link)
    {
        addControllingSignal(QStringLiteral("linkActivated(QString)"));
    }
    QString text(QAccessible::Text t) const override
    {
        const auto* label = static_cast<const TUrlLabel*>(widget());
        switch (t) {
        case QAccessible::Name: return label->text();
        case QAccessible::Description: return label->Target();
        default: return QAccessibleWidget::text(t);
        }
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        // A screen reader's press takes the same path as a mouse click, so a replaced opener sees
        // it too.
        if (action == pressAction()) static_cast<TUrlLabel*>(widget())->Click();
    }
};

// Qt asks each installed factory by class name; answering nullptr for anything else leaves those
// objects to other factories.
QAccessibleInterface* AccessibleFor(const QString& className, QObject* object)
{
    if (className == QLatin1String("zanfo::TUrlLabel") && object && object->isWidgetType())
        return new AccessibleUrlLabel(static_cast<TUrlLabel*>(object));
    return nullptr;
}

}  // namespace

TUrlLabel::TUrlLabel(QWidget* parent)
    // QDesktopServices starts the handler and returns at once; its result is
    // not looked at, as a link that goes nowhere simply does nothing.
    : QLabel(parent), opener_([](const QString& target) { QDesktopServices::openUrl(QUrl(target, QUrl::TolerantMode)); })
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);  // reached by Tab, like any link
    // A function-local static is initialised once, so only the first label installs the factory;
    // the comma expression runs the install and yields true.
    static const bool registered = (QAccessible::installFactory(AccessibleFor), true);
    (void)registered;
    SetTextColor(Qt::blue);
}

void TUrlLabel::SetMailSubject(const QString& subject)
{
    if (UrlType != TUrlType::Mail) {
        ShowPlainMessageBox(this, QStringLiteral("Must be only on MAIL type"));
        return;
    }
    mailSubject_ = subject;
}

QString TUrlLabel::Target() const
{
    switch (UrlType) {
    case TUrlType::Http: return QStringLiteral("http://") + URL;
    // The subject is appended as it is, even when empty: URL "name" with subject "Hi" gives
    // "mailto:name?Subject=Hi", and with no subject "mailto:name?Subject=".
    case TUrlType::Mail: return QStringLiteral("mailto:") + URL + QStringLiteral("?Subject=") + mailSubject_;
    case TUrlType::Ftp: return QStringLiteral("ftp://") + URL;
    case TUrlType::Custom: return CustomUrlType + URL;
    }
    return URL;
}

void TUrlLabel::Click() { opener_(Target()); }

void TUrlLabel::enterEvent(QEnterEvent* event)
{
    if (DetectMouse) SetTextColor(ActiveColor);
    QLabel::enterEvent(event);
    emit OnMouseEnter(this);
}

void TUrlLabel::leaveEvent(QEvent* event)
{
    // Always back to blue, whatever colour the text had before.
    if (DetectMouse) SetTextColor(Qt::blue);
    QLabel::leaveEvent(event);
    emit OnMouseLeave(this);
}

void TUrlLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must fall inside the label, so pressing on it and letting go elsewhere opens
    // nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Click();
    QLabel::mouseReleaseEvent(event);
}

void TUrlLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Returning without the base handler consumes these keys.
    case Qt::Key_Space: Click(); return;
    default: QLabel::keyPressEvent(event);
    }
}

void TUrlLabel::SetTextColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

}  // namespace zanfo
