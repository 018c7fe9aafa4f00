#pragma once
#include "plugin/Plugin.h"

class QWidget;

namespace zanfo {

// A hardware key's plugin speaking to the user through the window's own
// boxes: its message in the plain message box, its question with its own
// two answers, a PIN in the password box, anything else in a line to type;
// each box says which program asks. Cancel answers that nothing was given.
class PluginDialogs final : public plugin::PluginUi {
public:
    explicit PluginDialogs(QWidget* parent) : parent_(parent) {}
    bool Message(const std::string& program, const std::string& text) override;
    std::optional<bool> Confirm(const std::string& program, const std::string& text, const std::string& yes,
                                const std::string& no) override;
    bool Request(const std::string& program, const std::string& text, bool secret, SecretBytes& answer) override;

private:
    QWidget* parent_;
};

}  // namespace zanfo
