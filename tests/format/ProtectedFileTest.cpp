/*
 * Checks the protected-file format: a 32-byte key check that depends on the password alone, then a
 * body the same length as the plain text, CBC-encrypted under a key block derived from the
 * password. Encode and Decode run EncodeFile and DecodeFile through memory with a fresh Blowfish,
 * and the tests compare their bytes with fixed vectors and with one reference CBC pass. Refusals
 * must write nothing; short input and a full disk raise IoError; and the cipher must be
 * uninitialised after every run, error or not. A RunKey derives the key once for many files and
 * must give the same bytes as the password does.
 */
#include "format/ProtectedFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "base/IoError.h"
#include "format/RunKey.h"
#include "crypto/Blowfish.h"
#include "support/ForwardingCipher.h"
#include "support/Hex.h"
#include "support/Raised.h"

using namespace zanfo;

namespace {

// A new cipher on each call, so no key schedule carries from one test step to the next.
std::string Encode(const std::string& password, const std::string& plain)
{
    TDCP_blowfish cipher;
    MemorySource source(plain);
    MemorySink target;
    EncodeFile(cipher, password, source, target);
    return target.Bytes();
}

// The sink's bytes are handed back even on refusal, so tests can check that nothing was written.
DecodeResult Decode(const std::string& password, const std::string& protectedBytes, std::string& plain)
{
    TDCP_blowfish cipher;
    MemorySource source(protectedBytes);
    MemorySink target;
    const DecodeResult result = DecodeFile(cipher, password, source, target);
    plain = target.Bytes();
    return result;
}


}  // namespace

// Worked examples of the format, computed independently of this program by
// tools/vectors.py (hashlib and a Blowfish of its own).
TEST(ProtectedFile, WorkedExamples)
{
    struct Key {
        const char* password;
        const char* keyBlock;
        const char* keyCheck;
    };
    // Passwords are given in hex so each one names exact bytes rather than text in some encoding.
    const Key keys[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709ffffffffffffffffffffffff",
         "a3b7a3d4f70fb87b425506d69529624b942312f26425680535569a86b4e71a02"},
        {"616263", "a9993e364706816aba3e25717850c26c9cd0d89dffffffffffffffffffffffff",
         "1336fe9f6bc7cb54131c54fc44f628c44f0912ed7fdb3d34a346660f8f61c3c0"},
        {"5365f161", "e69a8accf6b261f1aa971b74b87f6a90c5ca5a41ffffffffffffffffffffffff",
         "ed5ee52d3ce67f82e93caa5d99ca60af80929e937f3bfdd88274ba87762889d4"},
    };
    for (const auto& k : keys) {
        const std::string password = FromHex(k.password);
        const KeyBlock block = DeriveKeyBlock(password);
        EXPECT_EQ(ToHex({reinterpret_cast<const char*>(block.data()), block.size()}), k.keyBlock);
        // An empty file protects to the key check alone.
        EXPECT_EQ(ToHex(Encode(password, "")), k.keyCheck) << k.password;
    }

    struct File {
        const char* plain;
        const char* protectedBytes;
    };
    // Every protected text starts with the key check of "abc" from the table above, and its body
    // is as long as the plain text (3, 8, 13 and 20 bytes): no padding, even off a block boundary.
    const File files[] = {
        {"486921", "1336fe9f6bc7cb54131c54fc44f628c44f0912ed7fdb3d34a346660f8f61c3c0501b7f"},
        {"426c6f7766697368",
         "1336fe9f6bc7cb54131c54fc44f628c44f0912ed7fdb3d34a346660f8f61c3c02cf1c6b986e4ae11"},
        {"546869727465656e2062797465",
         "1336fe9f6bc7cb54131c54fc44f628c44f0912ed7fdb3d34a346660f8f61c3c0e9ebfc30f119775830dbdea4"
         "be"},
        {"000102030405060708090a0b0c0d0e0f10111213",
         "1336fe9f6bc7cb54131c54fc44f628c44f0912ed7fdb3d34a346660f8f61c3c07dfd232965eb78dc7c50acff"
         "dbc83af138b28218"},
    };
    for (const auto& f : files) {
        EXPECT_EQ(ToHex(Encode("abc", FromHex(f.plain))), f.protectedBytes) << f.plain;
        std::string back;
        EXPECT_EQ(Decode("abc", FromHex(f.protectedBytes), back), DecodeResult::Accepted);
        EXPECT_EQ(ToHex(back), f.plain);
    }
}

// The chunked body equals one CBC pass over the whole file, chaining from the IV.
TEST(ProtectedFile, RoundTripsAtTheLengthsThatMatter)
{
    // Lengths around the 8-byte block and the 8192-byte chunk: empty, inside one block, at and
    // past a chunk, and across two and three chunks.
    for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 8191u, 8192u, 8193u, 8195u, 2 * 8192u + 5, 3 * 8192u}) {
        const std::string plain = Pattern(n, unsigned(n));
        const std::string encoded = Encode("pässword", plain);
        // The key check is the only overhead: 32 bytes whatever the length.
        ASSERT_EQ(encoded.size(), n + 32) << n;

        TDCP_blowfish reference;
        KeyBlock key = DeriveKeyBlock("pässword");
        // A 256-bit key and a null IV, then a single EncryptCBC over the whole text, against which
        // the chunked body must match byte for byte.
        reference.Init(key.data(), 256, nullptr);
        std::string body = plain;
        reference.EncryptCBC(body.data(), body.data(), int32_t(n));
        EXPECT_EQ(encoded.substr(32), body) << n;

        std::string back;
        ASSERT_EQ(Decode("pässword", encoded, back), DecodeResult::Accepted) << n;
        EXPECT_EQ(back, plain) << n;
    }
}

TEST(ProtectedFile, KeyCheckDependsOnThePasswordAlone)
{
    const std::string a = Encode("same", Pattern(100));
    const std::string b = Encode("same", Pattern(50) + "different tail");
    EXPECT_EQ(a.substr(0, 32), b.substr(0, 32));
    // The plain texts agree on their first 50 bytes, which hold six whole 8-byte blocks (48
    // bytes); CBC keeps those blocks equal and lets the seventh differ.
    EXPECT_EQ(a.substr(32, 48), b.substr(32, 48));  // six whole blocks in common
    EXPECT_NE(Encode("other", Pattern(100)).substr(0, 32), a.substr(0, 32));
}

TEST(ProtectedFile, WrongPasswordOrForeignFileIsRefusedAndWritesNothing)
{
    const std::string encoded = Encode("right", Pattern(5000));
    std::string out;
    // The password is judged from the key check before any body byte reaches the sink.
    EXPECT_EQ(Decode("wrong", encoded, out), DecodeResult::Refused);
    EXPECT_EQ(out, "");

    // Bits 0, 77 and 255 all fall within the first 32 bytes (255 / 8 = 31), the key check; bit 77,
    // for example, flips mask 1 << 5 of byte 9.
    for (int bit : {0, 77, 255}) {
        std::string damaged = encoded;
        damaged[bit / 8] ^= char(1 << (bit % 8));
        EXPECT_EQ(Decode("right", damaged, out), DecodeResult::Refused) << bit;
        EXPECT_EQ(out, "");
    }
    // Thirty-two bytes that are not a key check are refused, not taken as an empty file.
    EXPECT_EQ(Decode("right", Pattern(32), out), DecodeResult::Refused);
}

TEST(ProtectedFile, ShortProtectedFileIsAnEndOfFileError)
{
    const std::string encoded = Encode("pw", "");
    // Input shorter than the 32-byte key check is a read error rather than a refusal, and nothing
    // is written.
    for (std::size_t n : {0u, 1u, 31u}) {
        std::string out;
        EXPECT_EQ(Raised<IoError>([&] { Decode("pw", encoded.substr(0, n), out); }),
                  "Read beyond end of file")
            << n;
        EXPECT_EQ(out, "");
    }
}

TEST(ProtectedFile, FullDiskIsReportedWhereverItHappens)
{
    const std::string plain = Pattern(20000);
    const std::string encoded = Encode("pw", plain);
    // Capacities 0 and 31 fail inside the key check, 32 right after it, 8223 and 8224 on either
    // side of the first chunk's end (32 + 8192), and 20031 one byte short of the whole 20032.
    for (std::size_t capacity : {0u, 31u, 32u, 8223u, 8224u, 20031u}) {
        TDCP_blowfish cipher;
        MemorySource source(plain);
        MemorySink full(capacity);
        EXPECT_EQ(Raised<IoError>([&] { EncodeFile(cipher, "pw", source, full); }), "Disk full") << capacity;
        EXPECT_FALSE(cipher.Initialized()) << "the key is burned on the error path too";

        MemorySource protectedSource(encoded);
        MemorySink fullPlain(capacity);
        // Decoding writes only the plain bytes, so a capacity of 20000 or more holds them all and
        // raises nothing; those cases are skipped.
        if (capacity < plain.size()) {
            EXPECT_EQ(Raised<IoError>([&] { DecodeFile(cipher, "pw", protectedSource, fullPlain); }),
                      "Disk full")
                << capacity;
        }
    }
}

TEST(ProtectedFile, CipherIsBurnedAfterEveryRun)
{
    TDCP_blowfish cipher;
    const std::string plain = Pattern(10);
    MemorySource source(plain);
    MemorySink sink;
    EncodeFile(cipher, "k", source, sink);
    EXPECT_FALSE(cipher.Initialized());

    // The cipher is burned after a decode whether the password is right or wrong.
    for (const char* password : {"k", "not k"}) {
        MemorySource protectedSource(sink.Bytes());
        MemorySink out;
        DecodeFile(cipher, password, protectedSource, out);
        EXPECT_FALSE(cipher.Initialized()) << password;
    }
}

namespace {

// Blowfish behind a cipher whose largest key is 128 bits: the key size the codec
// chooses must follow MaxKeySize below 256.
class ShortKeyCipher final : public ForwardingCipher {
public:
    // A largest key of 128 bits, and each Init's key size recorded so the test can see what the
    // codec asked for.
    ShortKeyCipher() { maxKeySize_ = 128; }
    void Init(const void* key, int32_t size, const void* iv) override
    {
        sizes.push_back(size);
        ForwardingCipher::Init(key, size, iv);
    }

    std::vector<int32_t> sizes;
};

}  // namespace

TEST(ProtectedFile, TheKeySizeFollowsACiphersSmallerLargestKey)
{
    ShortKeyCipher cipher;
    const std::string plain = "plain";
    zanfo::MemorySource source(plain);
    zanfo::MemorySink sink;
    zanfo::EncodeFile(cipher, "pw", source, sink);
    // A single Init call at 128 bits: the codec shortens the key to the cipher's largest rather
    // than asking for 256.
    EXPECT_EQ(cipher.sizes, std::vector<int32_t>{128});
    // The key check is the key block under its own first 16 bytes.
    zanfo::KeyBlock block = zanfo::DeriveKeyBlock("pw");
    zanfo::TDCP_blowfish reference;
    reference.Init(block.data(), 128, nullptr);
    // The key block's 32 bytes are four 8-byte blocks, encrypted in place under its own first 128
    // bits with a null IV.
    reference.EncryptCBC(block.data(), block.data(), 32);
    EXPECT_EQ(sink.Bytes().substr(0, 32), std::string(block.begin(), block.end()));
}

// One key made for a run of many files: each file's bytes are the ones its
// password gives alone, through a Blowfish that copies the run's key and
// through a cipher of another kind that keys itself; each file's cipher is
// burned when the file is done, the run's when the key goes.
TEST(ProtectedFile, ARunKeyServesManyFilesAsThePasswordDoes)
{
    // An empty file, one byte, just past one chunk and past two buffers, so the run key meets
    // every path a password takes.
    const std::string plains[] = {"", "x", Pattern(ChunkSize + 3), Pattern(2 * BufferSize + 5)};
    TDCP_blowfish keyedWrong;
    // A key from another password, for checking refusal through a run key as well.
    const RunKey wrong(keyedWrong, "not pw");
    TDCP_blowfish keyed;
    {
        // Scoped so that the run cipher's burn can be seen once the key is destroyed.
        const RunKey key(keyed, "pw");
        for (const bool sameKind : {true, false}) {
            for (const std::string& plain : plains) {
                std::unique_ptr<TDCP_blockcipher> cipher;
                if (sameKind)
                    cipher = std::make_unique<TDCP_blowfish>();
                else
                    cipher = std::make_unique<ForwardingCipher>();
                const std::string what = std::to_string(plain.size()) + (sameKind ? " bytes, copied" : " bytes, keyed");
                MemorySource source(plain);
                MemorySink sink;
                EncodeFile(*cipher, key, source, sink);
                EXPECT_FALSE(cipher->Initialized()) << what;
                // A file made with the run key is byte for byte the file the password alone makes.
                EXPECT_TRUE(sink.Bytes() == Encode("pw", plain)) << what;
                // Decoding with one and with three threads; makeCipher supplies a Blowfish for
                // each extra worker.
                for (const unsigned threads : {1u, 3u}) {
                    RunOptions options;
                    options.threads = threads;
                    options.makeCipher = [] { return std::make_unique<TDCP_blowfish>(); };
                    MemorySource protectedSource(sink.Bytes());
                    MemorySink out;
                    EXPECT_EQ(DecodeFile(*cipher, key, protectedSource, out, options), DecodeResult::Accepted) << what;
                    EXPECT_TRUE(out.Bytes() == plain) << what << ", " << threads << " threads";
                    EXPECT_FALSE(cipher->Initialized()) << what;
                }
                MemorySource checked(sink.Bytes());
                // CheckKey reads only the key check and accepts the file for the right key.
                EXPECT_EQ(CheckKey(key, checked), DecodeResult::Accepted) << what;
                MemorySource refused(sink.Bytes());
                MemorySink nothing;
                // The wrong key is refused and the sink stays empty.
                EXPECT_EQ(DecodeFile(*cipher, wrong, refused, nothing), DecodeResult::Refused) << what;
                EXPECT_EQ(nothing.Bytes(), "") << what;
                EXPECT_TRUE(keyed.Initialized()) << what << ": the run's key stays for the next file";
            }
        }
    }
    // Leaving the scope destroyed the RunKey, which burned the cipher it keyed.
    EXPECT_FALSE(keyed.Initialized());
}

// A run's key keeps its key block in secret storage, never in the object
// itself, and burns its cipher when it goes.
TEST(ProtectedFile, ARunKeyIsWipedWhenItGoes)
{
    const KeyBlock block = DeriveKeyBlock("pw");
    TDCP_blowfish keyed;
    // Built by placement new in a local buffer so the test can search the bytes the object
    // occupies.
    alignas(RunKey) unsigned char storage[sizeof(RunKey)];
    const auto* key = new (storage) RunKey(keyed, "pw");
    // The check is taken before the key goes, to search for it in the object's bytes.
    const KeyCheck check = key->Check();
    const auto holds = [&](const auto& secret) {
        return std::search(storage, storage + sizeof storage, secret.begin(), secret.end()) != storage + sizeof storage;
    };
    // The key block lives in secret storage, which wipes itself, never in the
    // object (which a copy or the stack would leave behind); the key check is
    // in every protected file, and no secret.
    EXPECT_FALSE(holds(block)) << "the key block";
    // Finding the check shows the search covers the object's bytes, so not finding the key block
    // means something.
    EXPECT_TRUE(holds(check)) << "the test looks where the object lies";
    // A placement-new object is destroyed by an explicit destructor call, which must burn the
    // cipher it keyed.
    key->~RunKey();
    EXPECT_FALSE(keyed.Initialized());
}
