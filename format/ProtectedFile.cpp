#include "ProtectedFile.h"

#include "Chunks.h"
#include "base/IoError.h"
#include "WorkerCiphers.h"
#include "crypto/Sha1.h"
#include "crypto/Wipe.h"

namespace zanfo {
namespace {

// Burns the cipher and wipes working storage however the run ends.
class RunGuard {
public:
    RunGuard(TDCP_blockcipher& cipher, void* storage, std::size_t size)
        : cipher_(cipher), storage_(storage), size_(size)
    {
    }
    ~RunGuard()
    {
        cipher_.Burn();
        SecureZero(storage_, size_);
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

private:
    TDCP_blockcipher& cipher_;
    void* storage_;
    std::size_t size_;
};

// Everything one run keeps of the key, wiped together.
struct RunStorage {
    KeyBlock key;
    KeyCheck check;
    KeyCheck stored;
    int32_t keySize;
};

// Keys the cipher with the password's KeyBlock and returns the KeyCheck; the
// chaining value is back at the IV, ready for the body.
void Keying(TDCP_blockcipher& cipher, std::string_view password, RunStorage& run)
{
    DeriveKeyBlock(password, run.key);
    run.keySize = cipher.MaxKeySize() >= 256 ? 256 : cipher.MaxKeySize();
    cipher.Init(run.key.data(), run.keySize, nullptr);
    run.check = run.key;
    cipher.EncryptCBC(run.check.data(), run.check.data(), int32_t(run.check.size()));
    cipher.Reset();
}

// Reads the stored key check and compares it with the password's.
DecodeResult CompareKeyCheck(ByteSource& source, RunStorage& run)
{
    std::uint8_t* stored = run.stored.data();
    if (source.Read(stored, run.check.size()) != run.check.size()) throw IoError::EndOfFile();
    std::uint8_t difference = 0;
    for (std::size_t i = 0; i < run.check.size(); ++i) difference |= stored[i] ^ run.check[i];
    return difference ? DecodeResult::Refused : DecodeResult::Accepted;
}

}  // namespace

void DeriveKeyBlock(std::string_view password, KeyBlock& block)
{
    block.fill(0xFF);
    TDCP_sha1 hash(nullptr);
    hash.Init();
    hash.UpdateStr(password);
    hash.Final(block.data());  // writes bytes 0 to 19 only
}

KeyBlock DeriveKeyBlock(std::string_view password)
{
    KeyBlock block;
    DeriveKeyBlock(password, block);
    return block;
}

void EncodeFile(TDCP_blockcipher& cipher, std::string_view password, ByteSource& source,
                ByteSink& target, const RunOptions& options)
{
    RunStorage run;
    RunGuard guard(cipher, &run, sizeof run);
    Keying(cipher, password, run);
    WriteAll(target, run.check.data(), run.check.size());
    // One chain: one worker, the buffers in turn.
    StreamBody(source, target, options, 0, 1,
               [&](unsigned, std::uint8_t* data, std::size_t size, const std::uint8_t*) {
                   EncryptChunks(cipher, data, size);
               });
}

DecodeResult CheckKey(TDCP_blockcipher& cipher, std::string_view password, ByteSource& source)
{
    RunStorage run;
    RunGuard guard(cipher, &run, sizeof run);
    Keying(cipher, password, run);
    return CompareKeyCheck(source, run);
}

DecodeResult DecodeFile(TDCP_blockcipher& cipher, std::string_view password, ByteSource& source,
                        ByteSink& target, const RunOptions& options)
{
    RunStorage run;
    RunGuard guard(cipher, &run, sizeof run);
    Keying(cipher, password, run);
    if (CompareKeyCheck(source, run) == DecodeResult::Refused) return DecodeResult::Refused;

    // Decrypting a buffer needs only the encrypted block before it: the
    // buffers go to several workers at once, each with a cipher of its own.
    WorkerCiphers ciphers(cipher, run.key.data(), run.keySize, options);
    StreamBody(source, target, options, run.stored.size(), ciphers.Count(),
               [&](unsigned worker, std::uint8_t* data, std::size_t size, const std::uint8_t* before) {
                   TDCP_blockcipher& mine = ciphers.For(worker);
                   if (before)
                       ChainFrom(mine, before);
                   else
                       mine.Reset();
                   DecryptChunks(mine, data, size);
               });
    return DecodeResult::Accepted;
}

}  // namespace zanfo
