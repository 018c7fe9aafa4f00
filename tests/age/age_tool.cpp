// The modern format from a shell, for the tests that meet the age command:
// age_tool encrypt|decrypt PASSPHRASE IN OUT. Exit status 0, or 1 with the
// failure on standard error.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "format/age/Age.h"

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: age_tool encrypt|decrypt PASSPHRASE IN OUT\n");
        return 2;
    }
    std::ifstream file(argv[3], std::ios::binary);
    const std::string in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    zanfo::MemorySource source(in);
    zanfo::MemorySink sink;
    const std::string command = argv[1];
    if (command == "encrypt") {
        zanfo::age::Encrypt(argv[2], source, sink);
    } else {
        const zanfo::age::Outcome outcome = zanfo::age::Decrypt(argv[2], source, sink);
        if (outcome.failure != zanfo::age::Failure::None) {
            std::fprintf(stderr, "age_tool: failure %d: %s\n", int(outcome.failure), outcome.reason.c_str());
            return 1;
        }
    }
    std::ofstream(argv[4], std::ios::binary) << sink.Bytes();
    return 0;
}
