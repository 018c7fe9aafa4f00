#include "crypto/SecretBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#endif

using zanfo::SecretBytes;

// A wipe reaches every byte ever written, wherever it lies and however little
// of the storage was used: no owner says how far it wrote. Storage comes
// zeroed, and moves without a copy.
TEST(SecretBytes, AWipeReachesEveryByteWritten)
{
    const std::size_t size = 1024 * 1024 + 100;
    for (const std::size_t at : {std::size_t(0), std::size_t(5000), std::size_t(700000), size - 1}) {
        SecretBytes secret(size);
        EXPECT_TRUE(std::all_of(secret.data(), secret.data() + size, [](std::uint8_t b) { return b == 0; }));
        std::memset(secret.data() + at, 0xA5, 1);
        secret.Wipe();
        EXPECT_TRUE(std::all_of(secret.data(), secret.data() + size, [](std::uint8_t b) { return b == 0; })) << at;
    }
    SecretBytes a(32);
    a[0] = 7;
    const std::uint8_t* where = a.data();
    SecretBytes b = std::move(a);
    EXPECT_EQ(b.data(), where);
    EXPECT_EQ(b[0], 7);
    EXPECT_TRUE(a.empty());
    b.Release();
    EXPECT_TRUE(b.empty());
}

#ifndef _WIN32
// The wipe of a large buffer costs the pages that were used: one page written
// in a megabyte leaves every other page untouched (not brought into memory).
TEST(SecretBytes, AWipeTouchesOnlyThePagesUsed)
{
    // A size of its own: no earlier buffer's mapping, with pages of its own in memory, is handed back.
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE)), pages = 251;
    SecretBytes secret(pages * page);
    secret[3 * page + 1] = 1;
    secret.Wipe();
    unsigned char resident[pages];
    ASSERT_EQ(::mincore(secret.data(), pages * page, resident), 0);
    EXPECT_EQ(std::count_if(resident, resident + pages, [](unsigned char r) { return r & 1; }), 1);
    EXPECT_EQ(secret[3 * page + 1], 0);
}

// Secret storage is marked to stay out of core dumps once the program guards
// its secrets, and the process is then not dumpable.
TEST(SecretBytes, GuardedStorageStaysOutOfDumps)
{
    const auto flagsOf = [](const void* address) {
        std::ifstream maps("/proc/self/smaps");
        std::string line;
        bool inside = false;
        while (std::getline(maps, line)) {
            unsigned long from = 0, to = 0;
            // A mapping's first line: its range; the fields that follow start with a name.
            if (std::isxdigit(static_cast<unsigned char>(line[0])) && std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2)
                inside = reinterpret_cast<unsigned long>(address) >= from && reinterpret_cast<unsigned long>(address) < to;
            if (inside && line.rfind("VmFlags:", 0) == 0) return line;
        }
        return std::string();
    };
    zanfo::GuardSecrets(false);
    EXPECT_TRUE(zanfo::SecretsGuarded());
    SecretBytes secret((3 << 20) + 1);  // a size of its own: a fresh mapping
    EXPECT_NE(flagsOf(secret.data()).find(" dd"), std::string::npos) << flagsOf(secret.data());
}
#endif
