#include "ProtectedFile.h"

#include <algorithm>

#include "Chunks.h"
#include "RunKey.h"
#include "WorkerCiphers.h"
#include "base/IoError.h"
#include "crypto/Sha1.h"

namespace zanfo {
namespace {

// Burns a cipher however the run ends.
class BurnGuard {
public:
    explicit BurnGuard(TDCP_blockcipher& cipher) : cipher_(cipher) {}
    ~BurnGuard() { cipher_.Burn(); }
    BurnGuard(const BurnGuard&) = delete;
    BurnGuard& operator=(const BurnGuard&) = delete;

private:
    TDCP_blockcipher& cipher_;
};

// The KeyCheck, then the body through `cipher`, keyed with the run's key and
// its chaining value at the IV.
void Encode(TDCP_blockcipher& cipher, const RunKey& key, ByteSource& source, ByteSink& target,
            const RunOptions& options)
{
    WriteAll(target, key.Check().data(), key.Check().size());
    // One chain: one worker, the buffers in turn.
    StreamBody(source, target, options, 0, 1, [&](unsigned, std::uint8_t* data, std::size_t size, const std::uint8_t*) {
        EncryptChunks(cipher, data, size);
    });
}

// Reads the stored key check and compares it with the password's.
DecodeResult CompareKeyCheck(ByteSource& source, const RunKey& key)
{
    KeyCheck stored;
    if (source.Read(stored.data(), stored.size()) != stored.size()) throw IoError::EndOfFile();
    std::uint8_t difference = 0;
    for (std::size_t i = 0; i < stored.size(); ++i) difference |= stored[i] ^ key.Check()[i];
    return difference ? DecodeResult::Refused : DecodeResult::Accepted;
}

DecodeResult Decode(TDCP_blockcipher& cipher, const RunKey& key, ByteSource& source, ByteSink& target,
                    const RunOptions& options)
{
    if (CompareKeyCheck(source, key) == DecodeResult::Refused) return DecodeResult::Refused;
    // Decrypting a buffer needs only the encrypted block before it: the
    // buffers go to several workers at once, each with a cipher of its own.
    WorkerCiphers ciphers(cipher, key, options);
    StreamBody(source, target, options, sizeof(KeyCheck), ciphers.Count(),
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

}  // namespace

void DeriveKeyBlock(std::string_view password, std::span<std::uint8_t, sizeof(KeyBlock)> block)
{
    std::fill(block.begin(), block.end(), std::uint8_t(0xFF));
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

// With a password, the cipher is keyed here and burned with the key when the
// run ends; with a RunKey, it takes the run's key and is burned alone.

void EncodeFile(TDCP_blockcipher& cipher, std::string_view password, ByteSource& source, ByteSink& target,
                const RunOptions& options)
{
    const RunKey key(cipher, password);
    Encode(cipher, key, source, target, options);
}

void EncodeFile(TDCP_blockcipher& cipher, const RunKey& key, ByteSource& source, ByteSink& target,
                const RunOptions& options)
{
    const BurnGuard guard(cipher);
    key.Give(cipher);
    Encode(cipher, key, source, target, options);
}

DecodeResult DecodeFile(TDCP_blockcipher& cipher, std::string_view password, ByteSource& source, ByteSink& target,
                        const RunOptions& options)
{
    const RunKey key(cipher, password);
    return Decode(cipher, key, source, target, options);
}

DecodeResult DecodeFile(TDCP_blockcipher& cipher, const RunKey& key, ByteSource& source, ByteSink& target,
                        const RunOptions& options)
{
    const BurnGuard guard(cipher);
    key.Give(cipher);
    return Decode(cipher, key, source, target, options);
}

DecodeResult CheckKey(TDCP_blockcipher& cipher, std::string_view password, ByteSource& source)
{
    const RunKey key(cipher, password);
    return CompareKeyCheck(source, key);
}

DecodeResult CheckKey(const RunKey& key, ByteSource& source) { return CompareKeyCheck(source, key); }

}  // namespace zanfo
