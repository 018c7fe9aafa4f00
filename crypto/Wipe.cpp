#include "Wipe.h"

#include <cstring>

namespace zanfo {

void SecureFill(void* data, std::size_t n, unsigned char value)
{
    std::memset(data, value, n);
    // The compiler must assume the assembly reads the memory behind `data`,
    // so the fill is kept even for storage that dies right after it.
    asm volatile("" : : "r"(data) : "memory");
}

}  // namespace zanfo
