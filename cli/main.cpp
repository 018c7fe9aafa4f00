// zanfo-cli: protects and restores files from a terminal or a script, in the
// same format as the Zanfo window.
#include "Cli.h"
#include "crypto/SecretBytes.h"

#ifdef _WIN32
#include <windows.h>

#include <string>
#include <vector>

// Windows hands the arguments over in UTF-16; zanfo-cli works in UTF-8, as
// on Linux, and the file layer turns names back into UTF-16.
int wmain(int argc, wchar_t** argv)
{
    zanfo::GuardSecretsUnlessDebugging();
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        const int n = ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(std::size_t(n > 0 ? n - 1 : 0), '\0');
        if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, arg.data(), n, nullptr, nullptr);
        args.push_back(std::move(arg));
    }
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    return zanfo::cli::Main(argc, pointers.data());
}
#else
int main(int argc, char** argv)
{
    zanfo::GuardSecretsUnlessDebugging();
    return zanfo::cli::Main(argc, argv);
}
#endif
