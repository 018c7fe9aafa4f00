#pragma once
// Tab into a group of choices (the format's radio buttons, the languages)
// lands on the one chosen, as in any group of radio buttons, and goes on
// past the group from it; Shift+Tab the same way back. With none chosen, Tab
// goes through them one by one.
#include <QObject>
#include <QPointer>
#include <initializer_list>
#include <vector>

class QAbstractButton;
class QWidget;

class ChoiceFocus final : public QObject {
public:
    // Watches `group`'s buttons for as long as `parent` lives.
    ChoiceFocus(QObject* parent, std::initializer_list<QAbstractButton*> group);
    // Lets go of the focus watch first: a window's own going moves the focus.
    ~ChoiceFocus() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QAbstractButton*> group_;
    QPointer<QWidget> lastFocus_;  // where the focus was before it came where it is
    QMetaObject::Connection focusWatch_;
};
