/*
 * Backs the stream interfaces with a short-write check and memory-held streams.
 */
#include "Stream.h"

#include <algorithm>
#include <cstring>

#include "base/IoError.h"

namespace zanfo {

void WriteAll(ByteSink& target, const std::uint8_t* data, std::size_t count)
{
    if (target.Write(data, count) != count) throw IoError::DiskFull();
}

std::size_t MemorySource::Read(std::uint8_t* buffer, std::size_t count)
{
    // position_ never passes bytes_.size(), so this never wraps; at the end it returns 0.
    const std::size_t n = std::min(count, bytes_.size() - position_);
    if (n) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

std::size_t MemorySink::Write(const std::uint8_t* data, std::size_t count)
{
    // A full sink takes 0 bytes, which WriteAll turns into Disk full.
    const std::size_t n = std::min(count, capacity_ - bytes_.size());
    bytes_.append(reinterpret_cast<const char*>(data), n);
    return n;
}

}  // namespace zanfo
