// Plain text read from a file never stays in memory given back: every block
// freed while a test watches is looked into first. The file layer's buffers
// come from new[], so new[] and delete[] are this program's own here.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <malloc.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "base/IoError.h"
#include "files/posix/FileIo.h"
#include "support/Faults.h"
#include "support/TempDir.h"

// ThreadSanitizer keeps new[] and delete[] to itself: there the test is left
// to the other builds.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZANFO_OWN_ALLOCATOR 1
#endif
#endif

namespace {

std::atomic<bool> watching{false};
const char kSecret[] = "the plain text of a secret file";
std::atomic<int> freedWithSecret{0};

}  // namespace

#ifndef ZANFO_OWN_ALLOCATOR
static void Look(void* block)
{
    if (block && watching && ::memmem(block, ::malloc_usable_size(block), kSecret, sizeof kSecret - 1))
        ++freedWithSecret;
}

void* operator new[](std::size_t n)
{
    if (void* block = std::malloc(n ? n : 1)) return block;
    throw std::bad_alloc();
}
void operator delete[](void* block) noexcept
{
    Look(block);
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    Look(block);
    std::free(block);
}
#endif

// A read that fails half-way through filling the buffer (the first call
// brings half, the second fails) may have left file contents anywhere in it:
// all of it is wiped.
TEST(FreedBuffers, AReadThatFailsLeavesNothingInTheBuffer)
{
    class HalfThenFail final : public zanfo::sys::Faults {
    public:
        int Next(zanfo::sys::Call call) override
        {
            if (call != zanfo::sys::Call::Read) return 0;
            return ++reads_ == 1 ? zanfo::sys::Short : EIO;
        }

    private:
        int reads_ = 0;
    };
#ifdef ZANFO_OWN_ALLOCATOR
    GTEST_SKIP() << "ThreadSanitizer's allocator cannot be looked into";
#endif
    TempDir dir;
    std::string contents;
    while (contents.size() < 2 * zanfo::files::FileBufferSize) contents += kSecret;
    WriteFile(dir / "secret", contents);
    const int fd = ::open((dir / "secret").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    HalfThenFail faults;
    freedWithSecret = 0;
    watching = true;
    {
        const FaultScope scope(faults);
        zanfo::files::FileSource source(fd, true);
        std::uint8_t small[100];
        EXPECT_THROW(source.Read(small, sizeof small), zanfo::IoError);
    }
    watching = false;
    ::close(fd);
    EXPECT_EQ(freedWithSecret, 0) << "a freed buffer held the file's plain text";
}
