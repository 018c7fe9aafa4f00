#include "lang/LanguageTable.h"

#include <gtest/gtest.h>


#include <cerrno>
#include <cstring>
#include <string>

#include "lang/MessageTexts.h"

using namespace zanfo;

namespace {

// The expected texts, with every letter outside ASCII written as its code point,
// so that an encoding slip in the table cannot pass.
struct Expected {
    const char16_t* items[11];  // picker titles, three tabs, four buttons, two labels
    int left, width;
    const char16_t* messages[MessageCount];
};

const Expected kExpected[3] = {
    {{u"Select File", u"Open File", u"File", u"Languages", u"About", u"New File", u"Open File",
      u"Codify File", u"Decodify File", u"Input File", u"Output File"},
     65,
     605,
     {u"The files is equals", u"Unable to open the file to be codified", u"Type the Password",
      u"               File Codified               ", u"Unable to open the file to be decoded",
      u"Type the Password", u"              Password Incorrect             ",
      u"             File Decoded             "}},
    {{u"Seleccionar Archivo", u"Abrir Archivo", u"Archivo", u"Idiomas", u"Sobre", u"Nuevo Archivo",
      u"Abrir Archivo", u"Codificar Archivo", u"Decodificar Archivo", u"Archivo de Entrada",
      u"Archivo de Salida"},
     110,
     560,
     {u"Los archivos s\u00e3o iguais", u"Incapaz de abrir lo archivo para ser codificado",
      u"Digite la Se\u00f1a", u"               Archivo Codificado               ",
      u"Incapaz de abrir lo archivo para ser decodificado", u"Digite la Se\u00f1a",
      u"              Se\u00f1a Incorrecta             ",
      u"              Archivo Decodificado             "}},
    {{u"Selecionar Arquivo", u"Abrir Arquivo", u"Arquivo", u"Idiomas", u"Sobre", u"Novo Arquivo",
      u"Abrir Arquivo", u"Codificar Arquivo", u"Decodificar Arquivo", u"Arquivo de Entrada",
      u"Arquivo de Sa\u00edda"},
     110,
     560,
     {u"Os arquivos s\u00e3o iguais", u"Incapaz de abrir o arquivo para ser codificado",
      u"Digite a Senha", u"               Arquivo Codificado               ",
      u"Incapaz de abrir o arquivo para ser decodificado", u"Digite a Senha",
      u"             Senha Incorreta             ",
      u"               Arquivo Decodificado               "}},
};

// Leading spaces, words, trailing spaces of entries 4, 7 and 8, per language.
struct Padded {
    MessageId id;
    int lead;
    const char16_t* words;
    int trail;
    int length;
};
const Padded kPadded[3][3] = {
    {{MsgFileCodified, 15, u"File Codified", 15, 43},
     {MsgPasswordIncorrect, 14, u"Password Incorrect", 13, 45},
     {MsgFileDecoded, 13, u"File Decoded", 13, 38}},
    {{MsgFileCodified, 15, u"Archivo Codificado", 15, 48},
     {MsgPasswordIncorrect, 14, u"Se\u00f1a Incorrecta", 13, 42},
     {MsgFileDecoded, 14, u"Archivo Decodificado", 13, 47}},
    {{MsgFileCodified, 15, u"Arquivo Codificado", 15, 48},
     {MsgPasswordIncorrect, 13, u"Senha Incorreta", 13, 41},
     {MsgFileDecoded, 15, u"Arquivo Decodificado", 15, 50}},
};

// Texts as code points, to count and compare characters.
std::u32string Q(const char* utf8)
{
    std::u32string text;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
        const int length = *p < 0x80 ? 1 : *p < 0xE0 ? 2 : *p < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? *p : *p & (0x3F >> (length - 1));
        for (int i = 1; i < length; ++i) c = (c << 6) | (p[i] & 0x3F);
        text.push_back(c);
        p += length;
    }
    return text;
}
std::u32string Q(const char16_t* text) { return std::u32string(text, text + std::char_traits<char16_t>::length(text)); }

}  // namespace

TEST(LanguageTable, EveryTextOfEveryLanguage)
{
    for (int row = 0; row < 3; ++row) {
        const LanguageTexts& t = LanguageTable[row];
        const Expected& e = kExpected[row];
        EXPECT_EQ(std::string(t.code), std::to_string(row + 1));
        const char* items[] = {t.openDialog1Title, t.openDialog2Title, t.fileTab, t.languagesTab,
                               t.aboutTab, t.newFile, t.openFile, t.codifyFile, t.decodifyFile,
                               t.inputLabel, t.outputLabel};
        for (int i = 0; i < 11; ++i) EXPECT_TRUE(Q(items[i]) == Q(e.items[i])) << row << " item " << i;
        EXPECT_EQ(t.boxLeft, e.left);
        EXPECT_EQ(t.boxWidth, e.width);
        EXPECT_EQ(t.boxLeft + t.boxWidth, 670) << "the right edge stays put";
        for (int m = 0; m < MessageCount; ++m) EXPECT_TRUE(Q(t.messages[m]) == Q(e.messages[m])) << row << " message " << m;

        for (const Padded& p : kPadded[row]) {
            const std::u32string text = Q(t.messages[p.id]);
            EXPECT_EQ(int(text.size()), p.length) << row << " message " << p.id;
            EXPECT_TRUE(text == std::u32string(p.lead, U' ') + Q(p.words) + std::u32string(p.trail, U' '));
        }
    }
}

TEST(LanguageTable, AccentedLettersAreTheRightCodePoints)
{
    EXPECT_EQ(Q(LanguageTable[1].messages[MsgDecodifyPrompt]).at(12), 0x00F1u);  // ñ
    EXPECT_EQ(Q(LanguageTable[1].messages[MsgSameFiles]).at(14), 0x00E3u);       // ã
    EXPECT_EQ(Q(LanguageTable[2].outputLabel).at(13), 0x00EDu);                   // í
    // All three are Windows-1252 letters, as the Windows builds show them.
    for (const auto& row : LanguageTable)
        for (const char* m : row.messages)
            for (const char32_t c : Q(m)) EXPECT_LT(c, 0x100u);
}

TEST(LanguageTable, MessagesHoldEnglishBeforeAnyLanguageIsApplied)
{
    // Each test runs in a process of its own, so nothing has applied a language yet.
    for (int m = 0; m < MessageCount; ++m) {
        EXPECT_FALSE(MessageTexts[m].empty());
        EXPECT_EQ(MessageTexts[m], LanguageTable[0].messages[m]);
    }
}

// A replaced file goes where the system puts deleted files, and the texts say
// so by that place's own name: the Trash on Linux, the Recycle Bin on Windows.
TEST(LanguageTable, TheEarlierFileGoesWhereTheSystemPutsDeletedFiles)
{
#ifdef _WIN32
    const char* place[3] = {"Recycle Bin", "Papelera de reciclaje", "Lixeira"};
#else
    const char* place[3] = {"Trash", "Papelera", "Lixeira"};
#endif
    for (int row = 0; row < 3; ++row)
        for (const NoteId id : {NoteInTrash, AskReplaceForGood, BatchExisting, TrashOriginals, BatchOriginalsTrashed}) {
            const std::string text = LanguageTable[row].notes[id];
            EXPECT_NE(text.find(place[row]), std::string::npos) << row << ": " << text;
#ifdef _WIN32
            EXPECT_EQ(text.find("Trash"), std::string::npos) << text;
#endif
        }
}

// Every note in every language: a row one short would leave a null text that
// only its own moment would find. (The words for the system's errors are
// empty where the C library's are used: in English, and off Windows.)
TEST(LanguageTable, EveryNoteInEveryLanguage)
{
    const auto systemWords = [](int row, int id) {
        if (id < ErrNoSuchFile || id > ErrTooManyOpen) return false;
#ifdef _WIN32
        return row == 0 && id != ErrBusy;
#else
        return row == 0 || id == ErrBusy;
#endif
    };
    for (int row = 0; row < 3; ++row)
        for (int id = 0; id < NoteCount; ++id) {
            const char* text = LanguageTable[row].notes[id];
            ASSERT_NE(text, nullptr) << row << " note " << id;
            if (systemWords(row, id)) {
                EXPECT_EQ(std::string(text), "") << row << " note " << id;
                continue;
            }
            EXPECT_NE(std::string(text), "") << row << " note " << id;
            if (row > 0) {
                EXPECT_NE(std::string(text), LanguageTable[0].notes[id]) << "not translated: " << text;
            }
        }
}

// The system's errors in the user's language: on Windows, Zanfo's words for
// the common ones (the C library's are English whatever the language), a
// file another program holds named so in each language; elsewhere the C
// library's own words, which follow the user's language themselves.
TEST(LanguageTable, SystemErrorsInTheUsersLanguage)
{
    for (int row = 0; row < 3; ++row) {
        for (int id = 0; id < NoteCount; ++id) NoteTexts[id] = LanguageTable[row].notes[id];
#ifdef _WIN32
        const char* missing[3] = {std::strerror(ENOENT), "no existe ese archivo o carpeta", "não existe esse arquivo ou pasta"};
        const char* inUse[3] = {"in use by another program", "en uso por otro programa", "em uso por outro programa"};
        EXPECT_EQ(SystemErrorText(ENOENT), missing[row]) << row;
        EXPECT_EQ(SystemErrorText(EBUSY), inUse[row]) << row;
#else
        EXPECT_EQ(SystemErrorText(ENOENT), std::strerror(ENOENT)) << row;
        EXPECT_EQ(SystemErrorText(EBUSY), std::strerror(EBUSY)) << row;
#endif
        EXPECT_EQ(SystemErrorText(EINVAL), std::strerror(EINVAL)) << row << ": no words of Zanfo's";
    }
    ResetMessageTexts();
}

