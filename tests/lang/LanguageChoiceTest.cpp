/*
 * Tests that applying a language sets every caption and the two file boxes' place on a target in a
 * fixed order and swaps the shared message texts, and that choosing, restoring and falling back to
 * a language go through a store under "Tarvi\\Zanfo\\Languages" with the name "Languages".
 * RecordingTarget logs each call and keeps the latest value per item index. MemoryStore keeps
 * values in a map and can be made to throw on writing or reading. Several tests read MessageTexts
 * afterwards and expect English where nothing was applied.
 */
#include "lang/LanguageChoice.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "base/Error.h"
#include "lang/MessageTexts.h"
#include "support/Raised.h"

using namespace zanfo;

namespace {

// Records what a language sets, in order, and keeps the current layout.
class RecordingTarget final : public LanguageTarget {
public:
    // Logs the call as "index=text", e.g. "3=Idiomas", and keeps the text under the item's index.
    void SetCaption(LanguageItem item, const std::string& text) override
    {
        calls.push_back(Name(item) + "=" + text);
        captions[int(item)] = text;
    }
    void SetLeft(LanguageItem item, int left) override
    {
        calls.push_back(Name(item) + ".left");
        lefts[int(item)] = left;
    }
    void SetWidth(LanguageItem item, int width) override
    {
        calls.push_back(Name(item) + ".width");
        widths[int(item)] = width;
    }
    // Items are logged by their numeric index, so the expected lists below read "10.left" rather
    // than a name.
    static std::string Name(LanguageItem item) { return std::to_string(int(item)); }

    std::vector<std::string> calls;
    // One slot per item index 0 to 12, the highest the expected order reaches; an index of 13 or
    // more would write past these arrays.
    std::string captions[13];
    int lefts[13] = {};
    int widths[13] = {};
};

// A store in memory, which may refuse to write.
class MemoryStore final : public LanguageStore {
public:
    // Throws before storing, so a refused write leaves values unchanged.
    void Write(const std::string& keyPath, const std::string& name, const std::string& value) override
    {
        if (refuse) throw Error("Failed to create key " + keyPath);
        values[keyPath + "|" + name] = value;
    }
    // Counts every call, failing ones included; a missing key reads as "" because operator[]
    // inserts an empty value.
    std::string Read(const std::string& keyPath, const std::string& name) override
    {
        ++reads;
        if (unreadable) throw Error("Invalid data type for '" + name + "'");
        return values[keyPath + "|" + name];
    }
    // Keyed "keyPath|name", the form the tests below build by hand.
    std::map<std::string, std::string> values;
    bool refuse = false;
    bool unreadable = false;
    int reads = 0;
};

const LanguageItem kInFileBox = LanguageItem::InFileBox;
const LanguageItem kOutFileBox = LanguageItem::OutFileBox;

}  // namespace

// Fifteen calls: captions 0 to 9, then the input box's left and width, the output label, and the
// output box's left and width. The decoded message is 15 spaces, 20 letters and 15 spaces, which
// gives 50.
TEST(ApplyLanguage, SetsEverythingInOrder)
{
    RecordingTarget target;
    ApplyLanguage(Language::Portuguese, target);
    const std::vector<std::string> expected = {
        "0=Selecionar Arquivo", "1=Abrir Arquivo", "2=Arquivo", "3=Idiomas", "4=Sobre",
        "5=Novo Arquivo", "6=Abrir Arquivo", "7=Codificar Arquivo", "8=Decodificar Arquivo",
        "9=Arquivo de Entrada", "10.left", "10.width", "11=Arquivo de Saída", "12.left", "12.width",
    };
    EXPECT_EQ(target.calls, expected);
    EXPECT_EQ(MessageTexts[MsgCodifyPrompt], "Digite a Senha");
    EXPECT_EQ(MessageTexts[MsgFileDecoded].size(), 50u);
}

// English puts the boxes at 65 with width 605 and Spanish at 110 with width 560; both end at 670,
// so only the left edge moves.
TEST(ApplyLanguage, SwitchingBackRestoresTheLayout)
{
    RecordingTarget target;
    for (Language language : {Language::English, Language::Spanish, Language::English}) {
        ApplyLanguage(language, target);
        const int left = language == Language::English ? 65 : 110;
        for (LanguageItem box : {kInFileBox, kOutFileBox}) {
            EXPECT_EQ(target.lefts[int(box)], left);
            EXPECT_EQ(target.lefts[int(box)] + target.widths[int(box)], 670);
        }
    }
    // Going back to English also brings back the English messages, not just the layout.
    EXPECT_EQ(MessageTexts[MsgSameFiles], "The files is equals");
}

// The stored value is the language's code, "2" for Spanish, written before the captions and
// messages change.
TEST(LanguageChoice, SelectingStoresThenApplies)
{
    MemoryStore store;
    RecordingTarget target;
    SelectLanguage(Language::Spanish, store, target);
    EXPECT_EQ(target.captions[int(LanguageItem::OpenDialog1)], "Seleccionar Archivo");
    EXPECT_EQ(MessageTexts[MsgDecodifyPrompt], "Digite la Seña");
    EXPECT_EQ(store.values, (std::map<std::string, std::string>{{"Tarvi\\Zanfo\\Languages|Languages", "2"}}));
}

// Only "1", "2" and "3" exactly apply a language; padding, a leading zero, a name or an empty
// value leave the target without a single call.
TEST(LanguageChoice, RestoringAppliesOnlyAnExactCode)
{
    const std::pair<std::string, const char*> cases[] = {
        {"1", "File"}, {"2", "Archivo"}, {"3", "Arquivo"}, {"4", nullptr}, {"0", nullptr}, {" 2", nullptr},
        {"2 ", nullptr}, {"02", nullptr}, {"Spanish", nullptr}, {"", nullptr},
    };
    for (const auto& [value, fileTab] : cases) {
        MemoryStore store;
        store.values["Tarvi\\Zanfo\\Languages|Languages"] = value;
        RecordingTarget target;
        RestoreLanguage(store, target);
        if (fileTab) {
            EXPECT_EQ(target.captions[int(LanguageItem::TabSheet1)], fileTab) << value;
        } else {
            EXPECT_TRUE(target.calls.empty()) << value;
        }
    }
}

// A file manager's run: the stored choice, else (none, or unreadable) the
// desktop's language.
TEST(LanguageChoice, WithNoneStoredTheDesktopsLanguageSpeaks)
{
    // "3" and "1" win over the fallback; an empty value, an unknown code or a failing read all
    // give Spanish, the fallback passed in.
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {"3", "Arquivo"}, {"1", "File"}, {"", "Archivo"}, {"9", "Archivo"}, {std::nullopt, "Archivo"},
    };
    for (const auto& [value, fileTab] : cases) {
        MemoryStore store;
        if (value) store.values["Tarvi\\Zanfo\\Languages|Languages"] = *value;
        else store.unreadable = true;
        RecordingTarget target;
        RestoreLanguageOr(store, target, Language::Spanish);
        EXPECT_EQ(target.captions[int(LanguageItem::TabSheet1)], fileTab) << value.value_or("(unreadable)");
    }
}

// The store's Error reaches the caller unchanged, and nothing was applied: the target has no calls
// and the messages stay English, so the write happens before anything is applied.
TEST(LanguageChoice, AFailedStoreKeepsTheLanguage)
{
    MemoryStore store;
    store.refuse = true;
    RecordingTarget target;
    EXPECT_EQ(Raised<Error>([&] { SelectLanguage(Language::Portuguese, store, target); }),
              "Failed to create key Tarvi\\Zanfo\\Languages");
    EXPECT_TRUE(target.calls.empty());
    EXPECT_EQ(MessageTexts[MsgCodifyPrompt], "Type the Password");
}
