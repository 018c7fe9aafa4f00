// An input that waits on another process (a pipe, a FIFO nobody has opened
// yet) is never waited on past an interrupt, even one that lands just before
// the wait begins: where the signal handler's flag is looked at first and the
// wait comes after, that interrupt would go unseen until the writer came.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <thread>
#include <utility>

#include "base/IoError.h"
#include "files/Input.h"
#include "format/Cancel.h"
#include "support/Faults.h"
#include "support/TempDir.h"

namespace {

using namespace zanfo;

// Should the wait go on regardless, a writer is let come (or go) after a
// while, so that the wait ends and the test fails rather than hanging the suite.
class Rescue {
public:
    explicit Rescue(std::function<void()> release) : thread_([this, release] {
        std::unique_lock lock(mutex_);
        if (done_.wait_for(lock, std::chrono::seconds(20), [this] { return finished_; })) return;
        release();
        acted_ = true;
    })
    {
    }
    ~Rescue() { Stop(); }
    // True when the wait had to be ended for it.
    bool Needed()
    {
        Stop();
        return acted_;
    }

private:
    void Stop()
    {
        {
            const std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false, acted_ = false;
    std::thread thread_;
};

// What a read of the input ends in: "cancelled", or the bytes it gave.
std::string ReadUntilCancelled(InputFile& input)
{
    std::uint8_t buffer[64];
    try {
        const std::size_t n = input.Source().Read(buffer, sizeof buffer);
        return std::string(reinterpret_cast<const char*>(buffer), n);
    } catch (const Cancelled&) {
        return "cancelled";
    }
}

struct CancelledAfterwards {
    ~CancelledAfterwards()
    {
        sys::faults = nullptr;
        cancelRequested = false;
    }
};

}  // namespace

TEST(WaitingInput, AnInterruptJustBeforeTheWaitForAWriterIsSeen)
{
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const CancelledAfterwards reset;
    // The interrupt comes as the FIFO is opened, before any writer has.
    OnCall interrupt(sys::Call::Open, 1, [] { cancelRequested = true; });
    sys::faults = &interrupt;
    Rescue rescue([&] { ::close(::open(fifo.c_str(), O_RDWR)); });
    InputFile input;
    ASSERT_EQ(input.Open(fifo, InputKind::AnyStream), 0);
    sys::faults = nullptr;
    EXPECT_EQ(ReadUntilCancelled(input), "cancelled");
    EXPECT_FALSE(rescue.Needed()) << "waited for a writer past the interrupt";
}

TEST(WaitingInput, AnInterruptJustBeforeAReadFromAPipeIsSeen)
{
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int writer = ::open(fifo.c_str(), O_RDWR);  // a writer that stays and writes no more
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "start", 5), 5);
    InputFile input;
    ASSERT_EQ(input.Open(fifo, InputKind::AnyStream), 0);
    const CancelledAfterwards reset;
    // The interrupt comes during the read that takes "start"; the next read
    // would wait for more.
    OnCall interrupt(sys::Call::Read, 1, [] { cancelRequested = true; });
    sys::faults = &interrupt;
    {
        Rescue rescue([&] { ::close(std::exchange(writer, -1)); });
        EXPECT_EQ(ReadUntilCancelled(input), "cancelled");
        EXPECT_FALSE(rescue.Needed()) << "waited for more past the interrupt";
    }
    if (writer >= 0) ::close(writer);
}

TEST(WaitingInput, AFifoIsReadOnceItsWriterComesAndEndsWhenItGoes)
{
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);  // waits for the reader
        EXPECT_EQ(::write(fd, "late bytes", 10), 10);
        ::close(fd);
    });
    // No writer yet is not the end of the file: the read waits for one.
    InputFile input;
    ASSERT_EQ(input.Open(fifo, InputKind::AnyStream), 0);
    EXPECT_EQ(ReadUntilCancelled(input), "late bytes");
    writer.join();
    std::uint8_t more[8];
    EXPECT_EQ(input.Source().Read(more, sizeof more), 0u);
}
