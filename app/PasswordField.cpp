#include "PasswordField.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <memory>

namespace zanfo {
namespace {

// Marks the line edits that hold a password.
constexpr char kPasswordField[] = "zanfoPasswordField";

// What a screen reader reads of a password: one bullet a character.
QString Bullets(qsizetype count) { return QString(count, QChar(0x2022)); }

bool IsPasswordField(const QObject* object)
{
    return object && object->property(kPasswordField).toBool() && qobject_cast<const QLineEdit*>(object);
}

// The password line as assistive technology sees it: a password text of
// bullets. The text the user sees, and edits, is the line edit's own.
class PasswordFieldInterface final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PasswordFieldInterface(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.passwordEdit = true;
        state.focusable = true;
        state.selectableText = true;
        return state;
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? Bullets(Edit()->text().size()) : QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Text: bullets, as many as there are characters.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    QString text(int start, int end) const override
    {
        const int count = characterCount();
        start = std::clamp(start, 0, count);
        end = end < 0 ? count : std::clamp(end, start, count);
        return Bullets(end - start);
    }
    int characterCount() const override { return int(Edit()->text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }
};

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    return IsPasswordField(object) ? new PasswordFieldInterface(static_cast<QLineEdit*>(object)) : nullptr;
}

// The line edit reports each change of its text with the characters that
// changed; for a password field they go out as bullets.
std::unique_ptr<QAccessibleEvent> Masked(QAccessibleEvent* event)
{
    QObject* object = event->object();
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        return std::make_unique<QAccessibleTextInsertEvent>(object, inserted->changePosition(),
                                                            Bullets(inserted->textInserted().size()));
    }
    case QAccessible::TextRemoved: {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        return std::make_unique<QAccessibleTextRemoveEvent>(object, removed->changePosition(),
                                                            Bullets(removed->textRemoved().size()));
    }
    case QAccessible::TextUpdated: {
        const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
        return std::make_unique<QAccessibleTextUpdateEvent>(object, updated->changePosition(),
                                                            Bullets(updated->textRemoved().size()),
                                                            Bullets(updated->textInserted().size()));
    }
    case QAccessible::ValueChanged:
        return std::make_unique<QAccessibleValueChangeEvent>(object, QVariant(Bullets(static_cast<QLineEdit*>(object)->text().size())));
    default: return nullptr;  // no text in it: as it is
    }
}

void Update(QAccessibleEvent* event)
{
    std::unique_ptr<QAccessibleEvent> masked;
    if (IsPasswordField(event->object())) masked = Masked(event);
    // Handed to the platform's bridge as if no handler stood in between.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(masked ? masked.get() : event);
    QAccessible::installUpdateHandler(Update);
}

}  // namespace

void MakePasswordField(QLineEdit* edit)
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        QAccessible::installUpdateHandler(Update);
        return true;
    }();
    (void)installed;
    edit->setProperty(kPasswordField, true);
    edit->setInputMethodHints(edit->inputMethodHints() | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
}

}  // namespace zanfo
