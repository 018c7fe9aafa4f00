#pragma once
#include <QString>
#include <QTranslator>

#include "lang/LanguageTable.h"

namespace zanfo {

// The toolkit's own texts (OK, Cancel, Yes, No, the file dialogs' labels) in
// the window's language, from Qt's translations, and its locale (dates, sizes
// and the names of file types in the file dialogs); switched live with it.
class ToolkitTexts {
public:
    ToolkitTexts() = default;
    ToolkitTexts(const ToolkitTexts&) = delete;
    ToolkitTexts& operator=(const ToolkitTexts&) = delete;
    ~ToolkitTexts();

    // Puts Qt's texts for the language into effect (English needs none).
    void Use(Language language);

    // The caption of the information box: the toolkit's word for "Information".
    static QString InformationCaption();

private:
    // Qt's translations, with a second look under the names some of Qt's
    // texts had before they moved (the file dialog's "Folder", "Drive").
    class Translator final : public QTranslator {
    public:
        QString translate(const char* context, const char* source, const char* disambiguation,
                          int n) const override;
    };
    Translator translator_;
    bool installed_ = false;
};

}  // namespace zanfo
