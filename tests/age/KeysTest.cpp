// People's keys: their texts both ways, what is refused with why, and files
// protected for several people that each one's secret key opens.
#include "format/age/Age.h"
#include "format/age/Bech32.h"
#include "format/age/Keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/Hex.h"
#include "support/TempDir.h"

namespace age = zanfo::age;

namespace {

std::string Text(const zanfo::SecretBytes& bytes) { return std::string(bytes.data(), bytes.data() + bytes.size()); }

std::string Protected(const std::vector<age::Recipient>& recipients, const std::string& plain)
{
    zanfo::MemorySource in(plain);
    zanfo::MemorySink out;
    age::EncryptFor(recipients, in, out);
    return out.Bytes();
}

}  // namespace

// The format's own example key, and keys made here: each text reads back as
// the key it came from, a secret key in upper case, a public key in lower
// case, and either case is read.
TEST(Keys, TextsBothWays)
{
    std::string why;
    // The identity made of the bytes "BBBB..." shifted into place, as the format's text shows it.
    const auto example = age::ParseIdentity("AGE-SECRET-KEY-1GFPYYSJZGFPYYSJZGFPYYSJZGFPYYSJZGFPYYSJZGFPYYSJZGFPQ4EGAEX", why);
    ASSERT_TRUE(example) << why;
    EXPECT_EQ(Text(age::IdentityText(*example)),
              "AGE-SECRET-KEY-1GFPYYSJZGFPYYSJZGFPYYSJZGFPYYSJZGFPYYSJZGFPYYSJZGFPQ4EGAEX");
    EXPECT_TRUE(age::ParseIdentity("age-secret-key-1gfpyysjzgfpyysjzgfpyysjzgfpyysjzgfpyysjzgfpyysjzgfpq4egaex", why));

    for (int round = 0; round < 20; ++round) {
        const age::Identity made = age::Identity::Generate();
        const std::string secret = Text(age::IdentityText(made));
        EXPECT_EQ(secret.rfind("AGE-SECRET-KEY-1", 0), 0u) << secret;
        const auto back = age::ParseIdentity(secret, why);
        ASSERT_TRUE(back) << why;
        EXPECT_EQ(ToHex(std::string(back->Bytes(), back->Bytes() + 32)), ToHex(std::string(made.Bytes(), made.Bytes() + 32)));
        const std::string shared = age::RecipientText(made.PublicKey());
        EXPECT_EQ(shared.size(), 62u);
        EXPECT_EQ(shared.rfind("age1", 0), 0u);
        const auto recipient = age::ParseRecipient(shared, why);
        ASSERT_TRUE(recipient) << why;
        EXPECT_EQ(*recipient, made.PublicKey());
    }
}

// age-keygen's keys are read as it wrote them: the public key Zanfo
// computes from the secret one is the one age-keygen printed; and the age
// command opens what Zanfo protects for a key, and the other way round.
TEST(Keys, AgeKeygensKeys)
{
    TempDir dir;
    const std::string file = dir / "key.txt";
    if (std::system(("age-keygen -o '" + file + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no age-keygen here";
    const std::string text = ReadFile(file);
    const std::size_t shown = text.find("# public key: ");
    ASSERT_NE(shown, std::string::npos) << text;
    const std::string publicKey = text.substr(shown + 14, text.find('\n', shown) - shown - 14);
    const std::size_t secret = text.find("AGE-SECRET-KEY-1");
    ASSERT_NE(secret, std::string::npos);
    std::string why;
    const auto identity = age::ParseIdentity(text.substr(secret, text.find('\n', secret) - secret), why);
    ASSERT_TRUE(identity) << why;
    EXPECT_EQ(age::RecipientText(identity->PublicKey()), publicKey);

    // And files go both ways: Zanfo's for that key opens in age, age's for a
    // key of Zanfo's opens here.
    const std::string plain = "a letter for two\n" + std::string(65536, 'x');
    WriteFile(dir / "ours.age", Protected({identity->PublicKey()}, plain));
    ASSERT_EQ(std::system(("age -d -i '" + file + "' -o '" + dir / "ours.txt" + "' '" + dir / "ours.age" + "'").c_str()), 0);
    EXPECT_EQ(ReadFile(dir / "ours.txt"), plain);
    const age::Identity mine = age::Identity::Generate();
    WriteFile(dir / "plain.txt", plain);
    ASSERT_EQ(std::system(("age -r " + age::RecipientText(mine.PublicKey()) + " -o '" + dir / "theirs.age" + "' '" +
                           dir / "plain.txt" + "'")
                              .c_str()),
              0);
    const std::string theirs = ReadFile(dir / "theirs.age");
    zanfo::MemorySource in(theirs);
    zanfo::MemorySink out;
    std::vector<age::Identity> keys;
    keys.push_back(age::Identity::FromBytes(mine.Bytes()));
    EXPECT_EQ(age::DecryptWith(keys, in, out).failure, age::Failure::None);
    EXPECT_EQ(out.Bytes(), plain);
}

// What is refused, each with why: a mistyped character, mixed case, a key
// of the other kind, a key of another length, and a point of small order
// (a file protected for it would open for anyone).
TEST(Keys, RefusedWithWhy)
{
    const age::Identity made = age::Identity::Generate();
    const std::string good = age::RecipientText(made.PublicKey());
    std::string typo = good;
    typo[10] = typo[10] == 'q' ? 'p' : 'q';
    std::string mixed = good;  // one letter of the key's own in upper case
    const std::size_t letter = mixed.find_first_of("acdefghjklmnpqrstuvwxyz", 4);
    mixed[letter] = char(std::toupper(static_cast<unsigned char>(mixed[letter])));
    const std::uint8_t zero[32] = {}, short31[31] = {1};
    struct Case {
        std::string text;
        const char* why;
    } cases[] = {
        {typo, "its checksum does not hold (a character mistyped or missing)"},
        {mixed, "upper and lower case mixed"},
        {Text(age::IdentityText(made)), "a secret key where a public key was expected"},
        {age::ToBech32("age", short31, sizeof short31), "a public key that is not 32 bytes"},
        {age::ToBech32("age", zero, sizeof zero), "a public key no secret key matches (a point of small order)"},
        {age::ToBech32("age1pq", zero, sizeof zero), "not an age public key"},
        {"age1", "not a key's form (its checksum is missing)"},
        {"age1 qqq", "a character that no key holds"},
        {"age1qqqqqqqb", "a character outside the keys' alphabet"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(age::ParseRecipient(c.text, why)) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
    }
    std::string why;
    EXPECT_FALSE(age::ParseIdentity(good, why));
    EXPECT_EQ(why, "a public key where a secret key was expected");
}

// A file for three people opens with each one's secret key, and with several
// keys given at once; a stranger's key does not open it, nor a passphrase,
// and the outcome says it is a file for keys. A file for a passphrase says
// so to keys.
TEST(Keys, AFileForSeveralPeopleOpensWithEachOnesKey)
{
    const age::Identity ana = age::Identity::Generate(), bruno = age::Identity::Generate(),
                        carla = age::Identity::Generate(), stranger = age::Identity::Generate();
    const std::string plain(70000, 'p');
    const std::string file = Protected({ana.PublicKey(), bruno.PublicKey(), carla.PublicKey()}, plain);
    EXPECT_EQ(file.find("-> X25519 "), file.find("age-encryption.org/v1\n") + 22);
    for (const age::Identity* key : {&ana, &bruno, &carla}) {
        std::vector<age::Identity> keys;
        keys.push_back(age::Identity::FromBytes(stranger.Bytes()));
        keys.push_back(age::Identity::FromBytes(key->Bytes()));
        zanfo::MemorySource in(file);
        zanfo::MemorySink out;
        const age::Outcome opened = age::DecryptWith(keys, in, out);
        EXPECT_EQ(opened.failure, age::Failure::None) << opened.reason;
        EXPECT_EQ(out.Bytes(), plain);
    }
    std::vector<age::Identity> strangers;
    strangers.push_back(age::Identity::FromBytes(stranger.Bytes()));
    {
        zanfo::MemorySource in(file);
        const age::Outcome outcome = age::CheckWith(strangers, in);
        EXPECT_EQ(outcome.failure, age::Failure::NoMatch);
        EXPECT_EQ(outcome.madeFor, age::MadeFor::Keys);
    }
    {
        zanfo::MemorySource in(file);
        zanfo::MemorySink out;
        const age::Outcome outcome = age::Decrypt("a passphrase", in, out);
        EXPECT_EQ(outcome.failure, age::Failure::NoMatch);
        EXPECT_EQ(outcome.madeFor, age::MadeFor::Keys) << "said to be a file for keys";
        EXPECT_TRUE(out.Bytes().empty());
    }
    {
        zanfo::MemorySource plainIn(plain);
        zanfo::MemorySink forPassphrase;
        age::Encrypt("a passphrase", plainIn, forPassphrase, 10);
        zanfo::MemorySource in(forPassphrase.Bytes());
        const age::Outcome outcome = age::CheckWith(strangers, in);
        EXPECT_EQ(outcome.failure, age::Failure::NoMatch);
        EXPECT_EQ(outcome.madeFor, age::MadeFor::Passphrase);
    }
}
