#include "jobs/People.h"

#include <gtest/gtest.h>

#include <map>

#include "format/age/Bech32.h"
#include "format/age/Keys.h"

using namespace zanfo;

namespace {

std::string Text(const SecretBytes& bytes) { return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }

}  // namespace

// A list of people: names where given, keys alone, comments and blank lines
// passed over, a key given twice counted once, any line ending; a hardware
// key's public key goes to its plugin.
TEST(People, EachLineANameAndAKey)
{
    const age::Identity ana = age::Identity::Generate(), rui = age::Identity::Generate();
    const std::string a = age::RecipientText(ana.PublicKey()), r = age::RecipientText(rui.PublicKey());
    const std::uint8_t id[31] = {1};
    const std::string token = age::ToBech32("age1yubikey", id, sizeof id);
    const jobs::People people = jobs::ReadPeople("  Ana  de Souza\t" + a + "\r\n\n# Bea " + r + "\n" + r +
                                                 "\nAna again " + a + "\nMy key " + token + "\n" + token);
    EXPECT_EQ(people.badLine, 0u);
    ASSERT_EQ(people.keys.size(), 2u);
    EXPECT_EQ(people.keys[0], ana.PublicKey());
    EXPECT_EQ(people.keys[1], rui.PublicKey());
    EXPECT_EQ(people.plugins, (std::map<std::string, std::vector<std::string>>{{"yubikey", {token}}}));
    EXPECT_EQ(people.shown, (std::vector<std::string>{"Ana  de Souza", r.substr(0, 8) + "\xE2\x80\xA6" + r.substr(58),
                                                      "My key"}));
    EXPECT_EQ(jobs::PeopleShown(people), "Ana  de Souza, " + people.shown[1] + ", My key");
    EXPECT_EQ(jobs::ReadPeople("a").badLine, 1u) << "a word shorter than a shortened key";
    EXPECT_TRUE(jobs::ReadPeople("").keys.empty());
    EXPECT_EQ(jobs::ReadPeople("\n# nobody yet\n").badLine, 0u);
}

// The first line that is no person stops the list, with its number and why
// in the window's words: a secret key pasted by mistake is called one.
TEST(People, ALineThatIsNoKeySaysWhy)
{
    const age::Identity made = age::Identity::Generate();
    const std::string good = age::RecipientText(made.PublicKey());
    std::string typo = good;
    typo[10] = typo[10] == 'q' ? 'p' : 'q';
    std::string mixed = good;
    const std::size_t letter = mixed.find_first_of("acdefghjklmnpqrstuvwxyz", 4);
    mixed[letter] = char(std::toupper(static_cast<unsigned char>(mixed[letter])));
    const std::uint8_t zero[32] = {}, short31[31] = {1};
    const struct {
        std::string line;
        NoteId why;
    } cases[] = {
        {"Ana " + typo, KeyWhyChecksum},
        {mixed, KeyWhyMixedCase},
        {"Me " + Text(age::IdentityText(made)), PeopleSecretKey},
        {"AGE-PLUGIN-YUBIKEY-1QQQQQQ", PeopleSecretKey},
        {"Ana", PeopleNoKey},
        {"Ana ana@example.org", PeopleNoKey},
        {age::ToBech32("age", short31, sizeof short31), KeyWhyLength},
        {age::ToBech32("age", zero, sizeof zero), KeyWhySmallOrder},
        {"age1", KeyWhyNoChecksum},
        {"age1qqqqqqqb", KeyWhyAlphabet},
    };
    for (const auto& c : cases) {
        const jobs::People people = jobs::ReadPeople("Rui " + good + "\n\n" + c.line + "\n" + good);
        EXPECT_EQ(people.badLine, 3u) << c.line;
        EXPECT_EQ(people.why, c.why) << c.line;
    }
}
