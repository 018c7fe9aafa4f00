// libFuzzer target: any bytes as a file of the modern format, binary or
// armored, opened with the file key of the published vectors (the header,
// the armor and the payload are all read; scrypt is not run on every input).
// Besides not crashing: a file that fails gives out nothing it had not
// verified (so a payload failure is the only one with plain text out), and
// the input protected and opened again is itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "format/age/Age.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file(reinterpret_cast<const char*>(data), size);
    const zanfo::age::FileKey key = {'Y', 'E', 'L', 'L', 'O', 'W', ' ', 'S', 'U', 'B', 'M', 'A', 'R', 'I', 'N', 'E'};
    {
        zanfo::MemorySource source(file);
        zanfo::MemorySink sink;
        const zanfo::age::Outcome outcome = zanfo::age::DecryptWithFileKey(key, source, sink);
        if (outcome.failure != zanfo::age::Failure::None && outcome.failure != zanfo::age::Failure::Payload &&
            !sink.Bytes().empty())
            std::abort();
    }
    zanfo::MemorySource plain(file);
    zanfo::MemorySink sealed;
    zanfo::age::Encrypt("pw", plain, sealed, 1);
    zanfo::MemorySource back(sealed.Bytes());
    zanfo::MemorySink opened;
    if (zanfo::age::Decrypt("pw", back, opened).failure != zanfo::age::Failure::None || opened.Bytes() != file)
        std::abort();
    return 0;
}
