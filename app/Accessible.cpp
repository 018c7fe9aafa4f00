#include "Accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPushButton>

namespace zanfo {
namespace {

constexpr char kFrame[] = "zanfoFrame";
constexpr char kChoice[] = "zanfoChoice";

class ChoiceButton final : public QAccessibleWidget {
public:
    explicit ChoiceButton(QPushButton* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QPushButton* Button() const { return static_cast<QPushButton*>(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = Button()->isChecked();
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && Button()->accessibleName().isEmpty()) return Button()->text();
        return QAccessibleWidget::text(t);
    }
    // One action: choose this language, as a click chooses it.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && Button()->isEnabled()) Button()->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (widget->property(kChoice).toBool()) return new ChoiceButton(static_cast<QPushButton*>(widget));
    if (widget->property(kFrame).toBool()) return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

// Marks a widget for the factory. An interface Qt made for it already (a
// caption set while assistive technology listens makes one) is dropped, so
// the next question goes to the factory.
void Mark(QWidget* widget, const char* property)
{
    static const bool installed = (QAccessible::installFactory(Factory), true);
    (void)installed;
    widget->setProperty(property, true);
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
        made && made->role() != (property == kFrame ? QAccessible::Window : QAccessible::RadioButton))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace

void MakeMainFrame(QWidget* window) { Mark(window, kFrame); }

void MakeChoiceButton(QPushButton* button) { Mark(button, kChoice); }

}  // namespace zanfo
