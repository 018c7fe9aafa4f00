// Runs spread over threads: the bytes one thread gives, and every thread
// stopped and every key burned, whatever ends the run.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "format/Cancel.h"
#include "base/IoError.h"
#include "format/ProtectedFile.h"
#include "crypto/Blowfish.h"
#include "support/Faults.h"
#include "support/ForwardingCipher.h"
#include "support/Hex.h"

using namespace zanfo;

namespace {

// Blowfish behind a cipher that tells how many of its kind were made, and how
// many went without being burned.
class CountedCipher final : public ForwardingCipher {
public:
    CountedCipher() { ++made; }
    ~CountedCipher() override
    {
        if (inner.Initialized()) ++unburned;
    }
    static inline std::atomic<int> made = 0, unburned = 0;
};

RunOptions Spread(unsigned threads)
{
    RunOptions options;
    options.threads = threads;
    options.makeCipher = [] { return std::make_unique<CountedCipher>(); };
    return options;
}

// A source whose `failAt`-th read (from 1) fails as a broken disk does.
class FailingSource final : public ByteSource {
public:
    FailingSource(const std::string& bytes, int failAt) : inner_(bytes), failAt_(failAt) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override
    {
        if (++reads_ == failAt_) throw IoError::FromErrno(EIO);
        return inner_.Read(buffer, count);
    }

private:
    MemorySource inner_;
    int failAt_, reads_ = 0;
};

}  // namespace

// Lengths around the chunk and buffer boundaries, and more buffers than a run
// keeps at once; one to seven threads.
TEST(SpreadRun, EveryNumberOfThreadsGivesTheBytesOfOne)
{
    const std::size_t B = BufferSize;
    for (std::size_t n : {std::size_t(0), std::size_t(1), ChunkSize - 1, ChunkSize, ChunkSize + 3, B - 1, B, B + 1,
                          B + ChunkSize + 3, 2 * B - 3, 2 * B, 3 * B + 7, 9 * B + 4099}) {
        const std::string plain = Pattern(n, unsigned(n));
        // The body as one cipher call over all of it gives it.
        TDCP_blowfish reference;
        KeyBlock key = DeriveKeyBlock("pw");
        reference.Init(key.data(), 256, nullptr);
        std::string body = plain;
        reference.EncryptCBC(body.data(), body.data(), int32_t(n));

        for (unsigned threads : {1u, 2u, 3u, 4u, 7u}) {
            const RunOptions options = Spread(threads);
            TDCP_blowfish cipher;
            MemorySource source(plain);
            MemorySink encoded;
            EncodeFile(cipher, "pw", source, encoded, options);
            ASSERT_EQ(encoded.Bytes().size(), n + 32) << n << " bytes, " << threads << " threads";
            EXPECT_TRUE(encoded.Bytes().substr(32) == body) << n << " bytes, " << threads << " threads";

            MemorySource protectedSource(encoded.Bytes());
            MemorySink decoded;
            ASSERT_EQ(DecodeFile(cipher, "pw", protectedSource, decoded, options), DecodeResult::Accepted);
            EXPECT_TRUE(decoded.Bytes() == plain) << n << " bytes, " << threads << " threads";
        }
    }
    EXPECT_EQ(CountedCipher::unburned, 0);
}

// A failed read, a full disk, Cancel and the cancel flag of a signal, at the
// first buffers and later ones: the run raises what happened, no thread it
// started is left, and no key schedule is left unburned.
TEST(SpreadRun, AnErrorOrACancelStopsEveryThreadAndBurnsEveryKey)
{
    const std::string plain = Pattern(5 * BufferSize + 11);
    TDCP_blowfish encoder;
    MemorySource plainSource(plain);
    MemorySink protectedFile;
    EncodeFile(encoder, "pw", plainSource, protectedFile);

    enum Fault { ReadFails, DiskFull, CancelPressed, CancelFlag };
    const struct {
        Fault fault;
        const char* raised;
    } cases[] = {{ReadFails, "Input/output error"}, {DiskFull, "Disk full"}, {CancelPressed, "Cancelled"},
                 {CancelFlag, "Cancelled"}};
    const int threadsBefore = RunningThreads();  // once: a count that settles takes a while
    for (const auto& c : cases)
        for (const bool decode : {false, true})
            for (const int at : {1, 2, 4})
                for (const unsigned threads : {1u, 2u, 4u}) {
                    const std::string what = "fault " + std::to_string(c.fault) + (decode ? ", decode" : ", encode") +
                                             " at buffer " + std::to_string(at) + ", " + std::to_string(threads) +
                                             " threads";
                    CountedCipher::made = CountedCipher::unburned = 0;
                    RunOptions options = Spread(threads);
                    options.progress = [&](std::uint64_t done) {
                        if (done < std::uint64_t(at) * BufferSize) return;
                        if (c.fault == CancelPressed) throw Cancelled();
                        if (c.fault == CancelFlag) cancelRequested = true;
                    };
                    const std::string& input = decode ? protectedFile.Bytes() : plain;
                    // A read counts the key check's as the first one when decoding.
                    FailingSource source(input, c.fault == ReadFails ? at + decode : 0);
                    MemorySink target(c.fault == DiskFull ? 32 + at * BufferSize - 5 : SIZE_MAX);
                    TDCP_blowfish cipher;
                    std::string raised;
                    try {
                        if (decode)
                            DecodeFile(cipher, "pw", source, target, options);
                        else
                            EncodeFile(cipher, "pw", source, target, options);
                    } catch (const Error& e) {
                        raised = e.what();
                    }
                    cancelRequested = false;
                    EXPECT_NE(raised.find(c.raised), std::string::npos) << what << ": " << raised;
                    EXPECT_EQ(RunningThreads(threadsBefore), threadsBefore) << what;
                    EXPECT_FALSE(cipher.Initialized()) << what;
                    EXPECT_EQ(CountedCipher::unburned, 0) << what;
                    EXPECT_LE(CountedCipher::made, decode ? int(threads) - 1 : 0) << what;
                }
}

// A worker that fails (out of memory, say) ends the run with its error: no
// output is taken for complete when a buffer was never decrypted.
TEST(SpreadRun, AnErrorInADecryptingWorkerEndsTheRun)
{
    class FailingCipher final : public ForwardingCipher {
    public:
        void DecryptCBC(const void*, void*, int32_t) override { throw Error("a worker failed"); }
    };
    const std::string plain = Pattern(6 * BufferSize + 5);
    TDCP_blowfish encoder;
    MemorySource plainSource(plain);
    MemorySink protectedFile;
    EncodeFile(encoder, "pw", plainSource, protectedFile);
    for (const unsigned threads : {2u, 3u, 4u}) {
        RunOptions options;
        options.threads = threads;
        options.makeCipher = [] { return std::make_unique<FailingCipher>(); };
        const int threadsBefore = RunningThreads();
        TDCP_blowfish cipher;
        MemorySource source(protectedFile.Bytes());
        MemorySink target;
        std::string raised;
        try {
            DecodeFile(cipher, "pw", source, target, options);
        } catch (const Error& e) {
            raised = e.what();
        }
        EXPECT_EQ(raised, "a worker failed") << threads << " threads";
        EXPECT_EQ(RunningThreads(threadsBefore), threadsBefore);
        EXPECT_FALSE(cipher.Initialized());
    }
}
