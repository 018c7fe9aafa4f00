// Writes a file in the modern format at a chosen work factor, so that a
// benchmark of the payload alone can open it with almost no key derivation
// (both Zanfo and age take the work factor the file names).
//   make_age WORK_FACTOR PASSPHRASE < plain > file.age
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "format/age/Age.h"

namespace {

class StdinSource final : public zanfo::ByteSource {
public:
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override { return std::fread(buffer, 1, count, stdin); }
};

class StdoutSink final : public zanfo::ByteSink {
public:
    std::size_t Write(const std::uint8_t* data, std::size_t count) override
    {
        return std::fwrite(data, 1, count, stdout);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: make_age WORK_FACTOR PASSPHRASE < plain > file.age\n", stderr);
        return 2;
    }
    try {
        StdinSource in;
        StdoutSink out;
        zanfo::age::Encrypt(argv[2], in, out, std::atoi(argv[1]));
        return std::fflush(stdout) == 0 && !std::ferror(stdin) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_age: %s\n", e.what());
        return 1;
    }
}
