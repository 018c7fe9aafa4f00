#pragma once
#include <QString>

#include "codec/Operation.h"

class QLineEdit;
class QWidget;

namespace zanfo {

// The operations' host over two file-name boxes and the real dialogs; the
// texts come from MessageTexts of the current language.
class BoxesHost : public OperationHost {
public:
    BoxesHost(QWidget* parent, QLineEdit* inFileBox, QLineEdit* outFileBox, TDCP_blockcipher& cipher);

    std::string InFileName() override;
    std::string OutFileName() override;
    void FocusOutFileBox() override;
    void ClearFileBoxes() override;
    std::string Text(MessageId id) override;
    std::string Text(NoteId id) override;
    void ShowInformation(const std::string& text) override;
    void ShowMessage(const std::string& text, const std::string& detail) override;
    std::optional<std::string> AskPassword(const std::string& prompt, bool rateStrength) override;
    TDCP_blockcipher& Cipher() override { return cipher_; }
    // Moves the earlier file to the desktop Trash; when the Trash cannot take
    // it, asks (No by default) before it is replaced for good.
    SafeOutput::Replace BeforeReplace(const std::string& fullPath) override;
    void PutBack(const std::string& fullPath) override;

protected:
    QWidget* parent_;

private:
    QLineEdit* inFileBox_;
    QLineEdit* outFileBox_;
    TDCP_blockcipher& cipher_;
    QString pathInTrash_;  // where BeforeReplace put the earlier file
};

}  // namespace zanfo
