#include "format/age/Age.h"
#include "format/age/Keys.h"
#include "format/age/Primitives.h"
#include "format/age/Payload.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "base/IoError.h"
#include "format/Cancel.h"
#include "support/Hex.h"
#include "support/TempDir.h"

namespace age = zanfo::age;

namespace {

// One published vector: its header's keys, and the file after them.
struct Vector {
    std::multimap<std::string, std::string> keys;
    std::string file;

    std::string Key(const std::string& name) const
    {
        const auto it = keys.find(name);
        return it == keys.end() ? std::string() : it->second;
    }
};

std::string Inflate(const std::string& compressed)
{
    std::string out(compressed.size() * 4 + 1024, '\0');
    for (;;) {
        uLongf size = uLongf(out.size());
        const int result = ::uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                                        reinterpret_cast<const Bytef*>(compressed.data()), uLong(compressed.size()));
        if (result == Z_BUF_ERROR) {
            out.resize(out.size() * 4);
            continue;
        }
        EXPECT_EQ(result, Z_OK);
        out.resize(size);
        return out;
    }
}

Vector Load(const std::filesystem::path& path)
{
    const std::string text = ReadFile(path.string());
    Vector v;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty()) break;
        const std::size_t colon = line.find(": ");
        v.keys.emplace(line.substr(0, colon), line.substr(colon + 2));
    }
    v.file = text.substr(at);
    if (v.Key("compressed") == "zlib") v.file = Inflate(v.file);
    return v;
}

std::string ExpectedClass(age::Failure failure)
{
    switch (failure) {
    case age::Failure::None: return "success";
    case age::Failure::NoMatch: return "no match";
    case age::Failure::Header: return "header failure";
    case age::Failure::Hmac: return "HMAC failure";
    case age::Failure::Payload: return "payload failure";
    case age::Failure::Armor: return "armor failure";
    }
    return "?";
}

std::string Sha256(const std::string& bytes)
{
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return ToHex(std::string(reinterpret_cast<const char*>(hash), sizeof hash));
}

}  // namespace

// Every published vector: with its passphrase, with its X25519 secret key,
// or (for the hybrid kind) with its file key, each ends in its class, and
// what plain text it gave out before any failure is what the vector says.
TEST(Age, ThePublishedVectors)
{
    int run = 0, keys = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZANFO_AGE_VECTORS)) {
        if (entry.path().filename() == "README.md") continue;
        const Vector v = Load(entry.path());
        const std::string name = entry.path().filename().string();
        zanfo::MemorySource in(v.file);
        zanfo::MemorySink out;
        age::Outcome outcome;
        // The X25519 secret keys it names (the hybrid kind is none of Zanfo's).
        std::vector<age::Identity> identities;
        for (auto [at, end] = v.keys.equal_range("identity"); at != end; ++at) {
            std::string why;
            if (auto identity = age::ParseIdentity(at->second, why)) identities.push_back(std::move(*identity));
        }
        if (!v.Key("passphrase").empty()) {
            outcome = age::Decrypt(v.Key("passphrase"), in, out);
        } else if (!identities.empty()) {
            outcome = age::DecryptWith(identities, in, out);
            ++keys;
        } else {
            // Another recipient's stanza: the file key stands in for it, so a
            // vector that no identity here could open says nothing.
            if (v.Key("expect") == "no match") continue;
            const std::string key = FromHex(v.Key("file key"));
            ASSERT_EQ(key.size(), 16u) << name;
            age::FileKey fileKey;
            std::copy(key.begin(), key.end(), fileKey.begin());
            outcome = age::DecryptWithFileKey(fileKey, in, out);
        }
        EXPECT_EQ(ExpectedClass(outcome.failure), v.Key("expect")) << name << ": " << outcome.reason;
        // Where a vector names no payload, none may be given out; a failing
        // one may have given out what came before the failure (here whole
        // batches of 16 chunks only, so nothing), and nothing after it.
        const std::string payload = v.Key("payload");
        if (outcome.failure != age::Failure::None && !out.Bytes().empty()) {
            EXPECT_EQ(Sha256(out.Bytes()), payload) << name << ": " << outcome.reason;
        } else if (outcome.failure == age::Failure::None || payload.empty()) {
            EXPECT_EQ(Sha256(out.Bytes()), payload.empty() ? Sha256("") : payload) << name << ": " << outcome.reason;
        }
        ++run;
    }
    EXPECT_GE(run, 100);
    EXPECT_GE(keys, 14) << "every X25519 vector opened with its secret key";
}

zanfo::RunOptions OnThreads(unsigned threads)
{
    zanfo::RunOptions options;
    options.threads = threads;
    return options;
}

// What Zanfo writes opens again, at the lengths around a chunk's edge and a
// batch's (16 chunks), written on one thread and read on three and the other
// way round; and is the format's: one passphrase stanza with a fresh salt, the
// work factor asked for, and exactly one tag per chunk more than the plain text.
TEST(Age, RoundTripsAtTheLengthsThatMatter)
{
    for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(65535), std::size_t(65536),
                                   std::size_t(65537), std::size_t(1 << 20), std::size_t(3 * 1024 * 1024 + 5)})
        for (const unsigned threads : {1u, 3u}) {
            std::string plain(size, '\0');
            randombytes_buf(plain.data(), plain.size());
            zanfo::MemorySource in(plain);
            zanfo::MemorySink sealed;
            age::Encrypt("correct horse", in, sealed, 10, OnThreads(threads));
            const std::string& file = sealed.Bytes();
            EXPECT_EQ(file.rfind("age-encryption.org/v1\n-> scrypt ", 0), 0u) << size;
            EXPECT_NE(file.find(" 10\n"), std::string::npos) << size;
            const std::size_t header = file.find("\n---") + 4 + 1 + 43 + 1;
            const std::size_t chunks = size == 0 ? 1 : (size + 65535) / 65536;
            EXPECT_EQ(file.size(), header + 16 + size + 16 * chunks) << size;
            zanfo::MemorySource back(file);
            zanfo::MemorySink out;
            const age::Outcome outcome = age::Decrypt("correct horse", back, out, OnThreads(4 - threads));
            EXPECT_EQ(outcome.failure, age::Failure::None) << size << ": " << outcome.reason;
            EXPECT_TRUE(out.Bytes() == plain) << size;
            zanfo::MemorySource wrong(file);
            zanfo::MemorySink nothing;
            EXPECT_EQ(age::Decrypt("correct horsE", wrong, nothing).failure, age::Failure::NoMatch) << size;
            EXPECT_EQ(nothing.Bytes(), "");
        }
    // Two files of one plain text and passphrase share nothing but their form.
    const std::string plain = "same";
    zanfo::MemorySource a(plain), b(plain);
    zanfo::MemorySink first, second;
    age::Encrypt("pw", a, first, 10);
    age::Encrypt("pw", b, second, 10);
    EXPECT_NE(first.Bytes(), second.Bytes());
}

// The work factor written is 18, and a file asking for more than 22 is
// refused before any memory is taken.
TEST(Age, TheWorkFactorWrittenAndTheLargestRead)
{
    const std::string plain = "x";
    zanfo::MemorySource in(plain);
    zanfo::MemorySink sealed;
    age::Encrypt("pw", in, sealed);
    EXPECT_NE(sealed.Bytes().find(" 18\n"), std::string::npos);
    zanfo::MemorySource back(sealed.Bytes());
    zanfo::MemorySink out;
    EXPECT_EQ(age::Decrypt("pw", back, out).failure, age::Failure::None);
    EXPECT_EQ(out.Bytes(), "x");
}

// Bad input gets its class and a reason, and gives out nothing.
TEST(Age, BadInputIsRefusedWithItsReason)
{
    std::string file;
    {
        const std::string plain = "some plain text";
        zanfo::MemorySource in(plain);
        zanfo::MemorySink sealed;
        age::Encrypt("pw", in, sealed, 10);
        file = sealed.Bytes();
    }
    std::string factor40 = file;
    factor40.replace(factor40.find(" 10\n"), 4, " 40\n");
    std::string hugeStanza = "age-encryption.org/v1\n-> x\n" + std::string(1 << 20, 'A') + "\n";
    struct Case {
        const char* what;
        std::string file;
        age::Failure failure;
        const char* reason;
    };
    const Case cases[] = {
        {"nothing at all", "", age::Failure::Header, "the file is empty"},
        {"a header cut short", file.substr(0, 40), age::Failure::Header, "the header ends before its MAC"},
        {"a work factor of 40", factor40, age::Failure::Header, "a work factor above 22, which Zanfo does not take"},
        {"a stanza of a megabyte", hugeStanza, age::Failure::Header, "the header is longer than any Zanfo reads"},
        {"the payload cut short", file.substr(0, file.size() - 1), age::Failure::Payload, "a chunk's tag does not hold"},
        {"a legacy file", std::string(40, '\x8f'), age::Failure::Armor, "not the armor's first line"},
        {"DEL in a stanza argument", "age-encryption.org/v1\n-> x\x7fy\nAAAA\n--- " + std::string(43, 'A') + "\n",
         age::Failure::Header, "a stanza argument with a character it may not hold"},
    };
    for (const Case& c : cases) {
        zanfo::MemorySource in(c.file);
        zanfo::MemorySink out;
        const age::Outcome outcome = age::Decrypt("pw", in, out);
        EXPECT_EQ(outcome.failure, c.failure) << c.what;
        EXPECT_EQ(outcome.reason, c.reason) << c.what;
        EXPECT_EQ(out.Bytes(), "") << c.what;
    }
}

// The payload's bytes are the same on any number of threads; and a payload
// changed anywhere (in a later batch, where other threads are at work) is
// refused with what was done to it, on one thread and on three.
TEST(Age, PayloadOnThreads)
{
    zanfo::SecretBytes key(32);
    randombytes_buf(key.data(), key.size());
    std::string plain(5 * 1024 * 1024 + 77, '\0');
    randombytes_buf(plain.data(), plain.size());
    std::string sealed;
    for (const unsigned threads : {1u, 2u, 3u, 7u}) {
        zanfo::MemorySource in(plain);
        zanfo::MemorySink out;
        age::SealPayload(key, in, out, OnThreads(threads));
        if (sealed.empty()) sealed = out.Bytes();
        EXPECT_TRUE(out.Bytes() == sealed) << threads << " threads";
    }
    const std::size_t chunk = age::kSealedChunk, batch = 16 * chunk;
    const auto swapped = [&](std::size_t a, std::size_t b) {
        std::string file = sealed;
        std::swap_ranges(file.begin() + a * chunk, file.begin() + (a + 1) * chunk, file.begin() + b * chunk);
        return file;
    };
    std::string flipped = sealed;
    flipped[3 * batch + 100] ^= 1;
    // The same plain text sealed whole on one side of a batch's edge, ending there.
    std::string exact;
    {
        const std::string two(2 * 16 * age::kChunk, 'x');
        zanfo::MemorySource in(two);
        zanfo::MemorySink out;
        age::SealPayload(key, in, out);
        exact = out.Bytes();
    }
    struct Case {
        const char* what;
        std::string file;
        const char* reason;
    };
    const Case cases[] = {
        {"a byte changed in the fourth batch", flipped, "a chunk's tag does not hold"},
        {"two chunks swapped", swapped(20, 21), "a chunk's tag does not hold"},
        {"cut at a batch's edge", exact.substr(0, batch), "the payload has no final chunk (it was cut short)"},
        {"cut at a chunk's edge", sealed.substr(0, 40 * chunk), "the payload has no final chunk (it was cut short)"},
        {"bytes after the final chunk", sealed + "z", "a chunk's tag does not hold"},
        {"a final chunk and another after it", exact + exact.substr(2 * batch - chunk), "data after the final chunk"},
        {"nothing at all", "", "the payload has no chunk"},
        {"less than a tag", sealed.substr(0, 5), "a chunk shorter than its tag"},
    };
    for (const Case& c : cases)
        for (const unsigned threads : {1u, 3u}) {
            zanfo::MemorySource in(c.file);
            zanfo::MemorySink out;
            try {
                age::OpenPayload(key, in, out, OnThreads(threads));
                ADD_FAILURE() << c.what << " opened";
            } catch (const age::BrokenPayload& broken) {
                EXPECT_EQ(broken.reason, c.reason) << c.what << ", " << threads << " threads";
            }
        }
}

// The key derivation against RFC 5869's own cases (SHA-256): with a salt and
// an info, and with neither; the first 32 bytes of each output.
TEST(Age, HkdfAsTheRfcComputesIt)
{
    struct Case {
        std::string ikm, salt, info, okm;
    };
    const Case cases[] = {
        {std::string(22, '\x0b'), FromHex("000102030405060708090a0b0c"), FromHex("f0f1f2f3f4f5f6f7f8f9"),
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf"},
        {std::string(22, '\x0b'), "", "", "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d"},
    };
    for (const Case& c : cases) {
        std::uint8_t out[32];
        age::HkdfSha256(reinterpret_cast<const std::uint8_t*>(c.ikm.data()), c.ikm.size(),
                        reinterpret_cast<const std::uint8_t*>(c.salt.data()), c.salt.size(), c.info, out);
        EXPECT_EQ(ToHex(std::string(reinterpret_cast<const char*>(out), 32)), c.okm);
    }
}

namespace {

// A file's bytes in the armor, after `blank` (leading blank space).
std::string Armored(const std::string& file, const std::string& blank)
{
    std::string text = blank + "-----BEGIN AGE ENCRYPTED FILE-----\n";
    std::string base64(sodium_base64_encoded_len(file.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(base64.data(), base64.size(), reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    base64.resize(base64.size() - 1);
    for (std::size_t at = 0; at < base64.size(); at += 64) text += base64.substr(at, 64) + "\n";
    return text + "-----END AGE ENCRYPTED FILE-----\n";
}

// A source over bytes in memory that counts what it gave.
class Counted final : public zanfo::ByteSource {
public:
    explicit Counted(const std::string& bytes) : bytes_(bytes) {}
    std::size_t Read(std::uint8_t* into, std::size_t count) override
    {
        const std::size_t n = std::min(count, bytes_.size() - at_);
        std::memcpy(into, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }
    std::size_t Given() const { return at_; }

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
};

// A sink that notes how much of a source had been read at its first write.
class FirstWrite final : public zanfo::ByteSink {
public:
    explicit FirstWrite(const Counted& source) : source_(source) {}
    std::size_t Write(const std::uint8_t* data, std::size_t count) override
    {
        if (!seen_) seen_ = source_.Given();
        bytes_.append(reinterpret_cast<const char*>(data), count);
        return count;
    }
    std::size_t ReadAtFirstWrite() const { return seen_; }
    const std::string& Bytes() const { return bytes_; }

private:
    const Counted& source_;
    std::size_t seen_ = 0;
    std::string bytes_;
};

}  // namespace

// The armor is read as a stream: a file of any length opens (here more than
// 64 MiB of payload), its plain text comes out while the rest is still to be
// read, and blank space of any length before it is taken, by the format's
// detection as by the reader.
TEST(Age, ArmorOfAnyLengthIsReadAsAStream)
{
    std::string plain(70 * 1024 * 1024 + 3, '\0');
    randombytes_buf(plain.data(), plain.size());
    zanfo::MemorySource in(plain);
    zanfo::MemorySink sealed;
    age::Encrypt("pw", in, sealed, 10);
    const std::string text = Armored(sealed.Bytes(), std::string(200, ' ') + "\r\n\t\n");
    EXPECT_TRUE(age::LooksLikeAge(std::string_view(text).substr(0, 64)));
    Counted source(text);
    FirstWrite out(source);
    const age::Outcome outcome = age::Decrypt("pw", source, out);
    EXPECT_EQ(outcome.failure, age::Failure::None) << outcome.reason;
    EXPECT_TRUE(out.Bytes() == plain);
    EXPECT_LT(out.ReadAtFirstWrite(), std::size_t(8 << 20)) << "the armor was read whole before the payload";
}

// What the format's detection takes for a modern file by its first bytes (as
// many as 64), and what it leaves to the classic format.
TEST(Age, TheDetectionByTheFirstBytes)
{
    const std::string begin = "-----BEGIN AGE ENCRYPTED FILE-----\n";
    const Vector outside = Load(std::filesystem::path(ZANFO_AGE_VECTORS) / "armor_whitespace_outside");
    struct Case {
        const char* what;
        std::string head;
        bool age;
    } cases[] = {
        {"a binary file", "age-encryption.org/v1\n-> scrypt", true},
        {"a later version", "age-encryption.org/v2\n", true},
        {"the armor", begin + "YWdl", true},
        {"the published vector with blank space before its armor", outside.file.substr(0, 64), true},
        {"blank space as far as the look goes", std::string(64, ' '), true},
        {"blank space, then the armor's first line cut by the look", std::string(40, '\n') + begin.substr(0, 24), true},
        {"a short file of blank space", std::string(10, ' '), false},
        {"a classic file", std::string(64, '\x8f'), false},
        {"blank space, then something else", std::string(30, ' ') + "-----BEGIN PGP MESSAGE-----", false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(age::LooksLikeAge(c.head), c.age) << c.what;
}

// Check reads the whole file as Decrypt does: a file whose last chunk was
// changed is damaged, not "opened".
TEST(Age, CheckReadsTheWholePayload)
{
    std::string plain(200000, 'p');
    zanfo::MemorySource in(plain);
    zanfo::MemorySink sealed;
    age::Encrypt("pw", in, sealed, 10);
    std::string file = sealed.Bytes();
    file[file.size() - 3] ^= 1;
    zanfo::MemorySource damaged(file);
    const age::Outcome outcome = age::Check("pw", damaged);
    EXPECT_EQ(outcome.failure, age::Failure::Payload);
    EXPECT_EQ(outcome.reason, "a chunk's tag does not hold");
}

// The key derivation is where a run can be stopped: a Cancel or a Ctrl-C that
// comes as it starts, or while it runs, ends the run with Cancelled, a wrong
// password too (it is not lost); a work factor of 22 is read (its 4 GiB never
// taken here: the run is cancelled as the derivation starts), 23 refused
// before any derivation.
TEST(Age, TheKeyDerivationIsWhereARunStops)
{
    const auto header = [](int factor) {
        const std::string file = "age-encryption.org/v1\n-> scrypt AAAAAAAAAAAAAAAAAAAAAA " + std::to_string(factor) +
                                 "\nAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n--- " + std::string(43, 'A') + "\n";
        return file + std::string(40, 'x');
    };
    struct Case {
        const char* what;
        int factor;
        bool cancelAsItStarts, cancelWhileItRuns, cancelByTheWindow;
    } cases[] = {
        {"work factor 22, cancelled as it starts", 22, true, false, false},
        {"a wrong password, cancelled while it runs", 12, false, true, false},
        // A window's Cancel comes through its progress, which it tells all along.
        {"work factor 18, the window's Cancel while it runs", 18, false, false, true},
    };
    for (const Case& c : cases) {
        zanfo::cancelRequested = false;
        const std::string file = header(c.factor);
        zanfo::MemorySource in(file);
        zanfo::MemorySink out;
        zanfo::RunOptions options;
        int told = 0;
        options.deriving = [&](bool started) {
            told += started ? 1 : -1;
            if (started && c.cancelAsItStarts) zanfo::cancelRequested = true;
        };
        options.startThread = [&](std::function<void()> body) {
            std::thread thread(std::move(body));
            if (c.cancelWhileItRuns) zanfo::cancelRequested = true;
            return thread;
        };
        if (c.cancelByTheWindow)
            options.progress = [](std::uint64_t) {
                zanfo::cancelRequested = true;  // the derivation left behind sees it, and ends
                throw zanfo::Cancelled();
            };
        EXPECT_THROW(age::Decrypt("not the password", in, out, options), zanfo::Cancelled) << c.what;
        EXPECT_EQ(told, 0) << c.what << ": the host hears the derivation's end";
        EXPECT_EQ(out.Bytes(), "");
    }
    zanfo::cancelRequested = false;
    const std::string above = header(23);
    zanfo::MemorySource in(above);
    zanfo::MemorySink out;
    zanfo::RunOptions options;
    options.deriving = [](bool) { ADD_FAILURE() << "a derivation for work factor 23"; };
    const age::Outcome outcome = age::Decrypt("pw", in, out, options);
    EXPECT_EQ(outcome.failure, age::Failure::Header);
    EXPECT_EQ(outcome.reason, "a work factor above 22, which Zanfo does not take");
}
