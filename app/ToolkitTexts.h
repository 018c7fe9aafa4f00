#pragma once
#include <QString>
#include <QTranslator>

#include "lang/LanguageTable.h"

namespace zanfo {

// The toolkit's own texts (OK, Cancel, Yes, No, the file dialogs' labels) in
// the window's language, from Qt's translations; switched live with it.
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
    QTranslator translator_;
    bool installed_ = false;
};

}  // namespace zanfo
