// The language choice in the registry of the current user, where the Windows
// builds keep it: the key, the value and its type as they have always been.
#include "winapp/Registry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "base/Error.h"
#include "lang/MessageTexts.h"
#include "support/Raised.h"

using namespace zanfo;

namespace {

// Records the caption of the input box's label each language sets.
class RecordingTarget final : public LanguageTarget {
public:
    void SetCaption(LanguageItem item, const std::string& text) override
    {
        if (item == LanguageItem::TabSheet1) fileTab = text;
    }
    void SetLeft(LanguageItem, int) override {}
    void SetWidth(LanguageItem, int) override {}
    std::string fileTab;
};

// The key the choice lives under, empty for each test; a choice the user
// had is put back afterwards.
class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DWORD type = 0;
        had_ = Stored(type);
        hadOne_ = type == REG_SZ;
        Forget();
    }
    void TearDown() override
    {
        Forget();
        if (hadOne_) Put(REG_SZ, had_.c_str(), DWORD((had_.size() + 1) * sizeof(wchar_t)));
    }
    static void Forget() { ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Tarvi\\Zanfo\\Languages"); }

    // Stores a value of any type and bytes, as another program might have.
    static void Put(DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, L"Tarvi\\Zanfo\\Languages", 0, nullptr, 0, KEY_SET_VALUE,
                                    nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ::RegSetValueExW(key, L"Languages", 0, type, static_cast<const BYTE*>(data), size);
        ::RegCloseKey(key);
    }
    static std::wstring Stored(DWORD& type)
    {
        wchar_t text[64] = {};
        DWORD size = sizeof text - sizeof(wchar_t);
        type = 0;
        ::RegGetValueW(HKEY_CURRENT_USER, L"Tarvi\\Zanfo\\Languages", L"Languages", RRF_RT_ANY | RRF_NOEXPAND, &type, text, &size);
        return text;
    }

    win::RegistryStore store;
    RecordingTarget target;

private:
    std::wstring had_;
    bool hadOne_ = false;
};

}  // namespace

TEST_F(RegistryStoreTest, AButtonStoresItsCodeAsAStringValue)
{
    SelectLanguage(Language::Portuguese, store, target);
    DWORD type = 0;
    EXPECT_EQ(Stored(type), L"3");
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(target.fileTab, "Arquivo");
}

TEST_F(RegistryStoreTest, AChoiceMadeEarlierIsRestored)
{
    struct Case {
        std::wstring stored;
        const char* fileTab;  // nothing: the language stays as it was
    };
    const Case cases[] = {
        {L"2", "Archivo"},
        {std::wstring(L"3\0junk", 6), "Arquivo"},  // cut at its first zero character
        {L"1", "File"},
        {L"4", nullptr},
        {L" 2", nullptr},
        {L"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored.begin(), c.stored.end()));
        Put(REG_SZ, c.stored.c_str(), DWORD((c.stored.size() + 1) * sizeof(wchar_t)));
        RecordingTarget fresh;
        RestoreLanguage(store, fresh);
        EXPECT_EQ(fresh.fileTab, c.fileTab ? c.fileTab : "");
        DWORD type = 0;
        EXPECT_EQ(Stored(type), std::wstring(c.stored.c_str()));  // never written at start
    }
}

TEST_F(RegistryStoreTest, NothingStoredIsNoLanguage)
{
    RestoreLanguage(store, target);
    EXPECT_EQ(target.fileTab, "");
}

TEST_F(RegistryStoreTest, AValueOfAnotherTypeIsAnError)
{
    const DWORD number = 2;
    Put(REG_DWORD, &number, sizeof number);
    EXPECT_EQ(Raised<Error>([&] { RestoreLanguage(store, target); }), "Invalid data type for 'Languages'");
    EXPECT_EQ(target.fileTab, "");
}
