#pragma once
// The end of reading a key file, the same on both systems: its `size` bytes
// (as the system told them) read whole into storage that is wiped, and handed
// on in storage of exactly what was read.
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

#include "crypto/SecretBytes.h"

namespace zanfo::files {

// `read(to, room, error)` returns how many bytes it put at `to` (0 at the
// file's end), or -1 with `error` set. One byte more than `size` is asked for:
// a file that grew while it was read is refused (EAGAIN, with `refusal`).
template <typename Read>
int ReadWhole(std::size_t size, Read&& read, SecretBytes& into, const char*& refusal)
{
    SecretBytes bytes(size + 1);
    std::size_t got = 0;
    for (;;) {
        int error = 0;
        const long n = read(bytes.data() + got, bytes.size() - got, error);
        if (n < 0) return error;
        if (n == 0) break;
        got += std::size_t(n);
        if (got == bytes.size()) {
            refusal = "it changed while it was read";
            return EAGAIN;
        }
    }
    SecretBytes exact(got);
    std::memcpy(exact.data(), bytes.data(), got);
    into = std::move(exact);
    return 0;
}

}  // namespace zanfo::files
