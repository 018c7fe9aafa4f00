#include "ToolkitTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <cstring>

namespace zanfo {

ToolkitTexts::~ToolkitTexts()
{
    if (installed_) QCoreApplication::removeTranslator(&translator_);
}

QString ToolkitTexts::Translator::translate(const char* context, const char* source, const char* disambiguation,
                                            int n) const
{
    QString text = QTranslator::translate(context, source, disambiguation, n);
    if (!text.isEmpty() || std::strcmp(context, "QAbstractFileIconProvider") != 0) return text;
    for (const char* earlier : {"QFileDialog", "QFileSystemModel", "QFileIconProvider"})
        if (text = QTranslator::translate(earlier, source, nullptr, n); !text.isEmpty()) break;
    return text;
}

void ToolkitTexts::Use(Language language)
{
    if (installed_) QCoreApplication::removeTranslator(&translator_);
    installed_ = false;
    // The window's Portuguese is Brazil's ("Arquivo", "Senha"), and so is Qt's.
    const char* locale = language == Language::Spanish ? "es_ES" : language == Language::Portuguese ? "pt_BR" : "en_US";
    QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
    if (language == Language::English) return;
    if (translator_.load(QLocale(QString::fromLatin1(locale)), QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installed_ = QCoreApplication::installTranslator(&translator_);
}

// Qt has no message of its own that is just "Information": its error-message
// dialog's label "Information:" or the name of the Info key give the word.
QString ToolkitTexts::InformationCaption()
{
    QString word = QCoreApplication::translate("QErrorMessage", "Information:");
    if (word != QStringLiteral("Information:")) return word.chopped(word.endsWith(QLatin1Char(':')) ? 1 : 0).trimmed();
    word = QCoreApplication::translate("QShortcut", "Info");
    if (word != QStringLiteral("Info")) return word;
    return QStringLiteral("Information");
}

}  // namespace zanfo
