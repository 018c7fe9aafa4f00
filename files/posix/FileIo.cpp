#include "FileIo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cerrno>
#include <cstring>

#include "SysCall.h"
#include "base/IoError.h"

namespace zanfo::files {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

UniqueFd::~UniqueFd() { Close(); }

int UniqueFd::Release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

int UniqueFd::Close()
{
    if (fd_ < 0) return 0;
    const int result = sys::Close(Release());
    return result == 0 ? 0 : errno;
}

UniqueFd OpenInput(const std::string& path, int& error, InputKind kind, InputState* state)
{
    error = 0;
    // O_NONBLOCK: opening a FIFO must not wait for a writer (an interrupt that
    // came just before the open would go unseen until one came); the first read
    // waits for the writer instead, where a Ctrl-C is looked for. Once open,
    // reads block again.
    const int flags = O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    UniqueFd fd(sys::OpenAt(AT_FDCWD, path.c_str(), flags));
    if (!fd.Valid()) {
        error = errno;
        return fd;
    }
    struct stat st;
    if (sys::Fstat(fd.Get(), &st) != 0) {
        error = errno;
        return UniqueFd();
    }
    if (S_ISDIR(st.st_mode) || (kind == InputKind::RegularOnly && !S_ISREG(st.st_mode))) {
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return UniqueFd();
    }
    // A regular file's reads never wait for O_NONBLOCK's sake.
    if (!S_ISREG(st.st_mode)) ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    if (state) *state = StateOf(st);
    return fd;
}

UniqueFd OpenInput(const Found& found, int& error, InputState* state)
{
    error = 0;
    const int flags = O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
    // No link anywhere on the way; where the kernel cannot say so in one
    // call, no link at the end, and the file must be the one found.
    int opened = sys::OpenWithoutLinks(found.path.c_str(), flags);
    if (opened < 0 && errno == ENOSYS) opened = sys::OpenAt(AT_FDCWD, found.path.c_str(), flags);
    UniqueFd fd(opened);
    if (!fd.Valid()) {
        error = errno;
        return fd;
    }
    struct stat st;
    if (sys::Fstat(fd.Get(), &st) != 0) {
        error = errno;
        return UniqueFd();
    }
    if (!S_ISREG(st.st_mode)) error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if (IdOf(st) != found.id) error = ELOOP;
    if (error) return UniqueFd();
    if (state) *state = StateOf(st);
    return fd;
}

InputState StateOf(int fd)
{
    struct stat st;
    if (sys::Fstat(fd, &st) != 0) return {};
    return StateOf(st);
}

InputState StateOf(const struct stat& st)
{
    InputState state;
    state.id = IdOf(st);
    state.regular = S_ISREG(st.st_mode);
    state.size = std::uint64_t(st.st_size);
    state.modifiedSeconds = st.st_mtim.tv_sec;
    state.modifiedNanoseconds = st.st_mtim.tv_nsec;
    state.changedSeconds = st.st_ctim.tv_sec;
    state.changedNanoseconds = st.st_ctim.tv_nsec;
    return state;
}

int StampAt(int dir, const char* name, FileStamp& stamp)
{
    stamp = FileStamp();
    struct statx st;
    if (sys::Statx(dir, name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return errno;
    stamp.id = {std::uint64_t(makedev(st.stx_dev_major, st.stx_dev_minor)), st.stx_ino};
    stamp.changedSeconds = st.stx_ctime.tv_sec;
    stamp.changedNanoseconds = st.stx_ctime.tv_nsec;
    if (st.stx_mask & STATX_BTIME) {
        stamp.bornSeconds = st.stx_btime.tv_sec;
        stamp.bornNanoseconds = st.stx_btime.tv_nsec;
    }
    // The generation needs the file open; where it cannot be opened (another
    // user's file, a file system without generations) it stays 0, the same
    // each time it is asked.
    if (S_ISREG(st.stx_mode)) {
        const int fd = sys::OpenAt(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            struct stat opened;
            if (sys::Fstat(fd, &opened) == 0 && opened.st_ino == st.stx_ino && sys::Generation(fd, stamp.generation) != 0)
                stamp.generation = 0;
            sys::Close(fd);
        }
    }
    return 0;
}

bool ChangedSince(const InputState& before, int fd, std::uint64_t bytesRead)
{
    if (!before.regular) return false;  // a pipe or a terminal has no size to hold to
    const InputState now = StateOf(fd);
    return now.size != before.size || now.modifiedSeconds != before.modifiedSeconds ||
           now.modifiedNanoseconds != before.modifiedNanoseconds || now.changedSeconds != before.changedSeconds ||
           now.changedNanoseconds != before.changedNanoseconds || bytesRead != before.size;
}

std::string PathOf(int fd)
{
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = sys::ReadLinkAt(AT_FDCWD, link.c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, std::size_t(n)) : std::string();
}

FileId IdOf(const struct stat& st) { return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)}; }

std::uint64_t FileSize(int fd)
{
    struct stat st;
    if (sys::Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return std::uint64_t(st.st_size);
}

namespace {

// Only a regular file is sure never to keep a read or a write waiting on
// another process.
bool MayWaitOnOthers(int fd)
{
    struct stat st;
    return sys::Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
}

// Waits in short steps until fd has bytes to read or its writers are gone: an
// interrupt that lands just before a read would otherwise leave that read
// waiting on a pipe no one writes to any more.
void WaitReadable(int fd)
{
    for (;;) {
        if (cancelRequested.load(std::memory_order_relaxed)) throw Cancelled();
        pollfd ready{fd, POLLIN, 0};
        const int n = ::poll(&ready, 1, 100);
        if (n > 0 || (n < 0 && errno != EINTR)) return;  // ready, or the read says what is wrong
    }
}

// The same for writes: a pipe nobody reads would keep a write waiting past
// Ctrl-C, on whatever thread it is made (a helper thread takes no signal
// that would cut its write short). Returns how much may be written without
// waiting: the room left in a pipe, or a page where that cannot be told.
std::size_t WaitWritable(int fd)
{
    for (;;) {
        if (cancelRequested.load(std::memory_order_relaxed)) throw Cancelled();
        pollfd ready{fd, POLLOUT, 0};
        const int n = ::poll(&ready, 1, 100);
        if (n < 0 && errno != EINTR) return SIZE_MAX;  // the write says what is wrong
        if (n <= 0) continue;
        int queued = 0;
        const int size = ::fcntl(fd, F_GETPIPE_SZ);
        if (size > 0 && sys::QueuedBytes(fd, queued) == 0 && queued < size) return std::size_t(size - queued);
        return PIPE_BUF;  // POLLOUT promises this much
    }
}

}  // namespace

FileSource::FileSource(int fd) : fd_(fd), mayWait_(MayWaitOnOthers(fd)) {}

FileSource::FileSource(int fd, bool regular) : fd_(fd), mayWait_(!regular) {}

std::size_t FileSource::ReadFully(std::uint8_t* into, std::size_t count)
{
    std::size_t done = 0;
    while (done < count && !atEnd_) {
        if (mayWait_) WaitReadable(fd_);
        const ssize_t n = sys::Read(fd_, into + done, count - done);
        if (n > 0) {
            done += std::size_t(n);
        } else if (n == 0) {
            atEnd_ = true;
        } else if (errno != EINTR) {
            throw IoError::FromErrno(errno);
        } else if (cancelRequested.load(std::memory_order_relaxed)) {
            throw Cancelled();
        }
    }
    return done;
}

std::size_t FileSource::Read(std::uint8_t* buffer, std::size_t count)
{
    if (cancelRequested.load(std::memory_order_relaxed)) throw Cancelled();
    std::size_t done = 0;
    while (done < count) {
        if (begin_ == end_) {
            if (atEnd_) break;
            if (count - done >= FileBufferSize) {  // large: no copy through the buffer
                done += ReadFully(buffer + done, count - done);
                break;
            }
            begin_ = 0;
            end_ = ReadFully(buffer_.Get(), FileBufferSize);
            if (end_ == 0) break;
        }
        const std::size_t n = std::min(count - done, end_ - begin_);
        std::memcpy(buffer + done, buffer_.Get() + begin_, n);
        begin_ += n;
        done += n;
    }
    consumed_ += done;
    return done;
}

// Whatever is still buffered when the sink goes was not flushed: it belongs to a
// run that failed, and its temporary file is removed anyway.
FileSink::FileSink(int fd) : fd_(fd), mayWait_(MayWaitOnOthers(fd)) {}

FileSink::FileSink(int fd, bool regular) : fd_(fd), mayWait_(!regular) {}

std::size_t FileSink::Write(const std::uint8_t* data, std::size_t count)
{
    if (count >= FileBufferSize) {  // large: no copy through the buffer
        if (!Drain()) return 0;
        return WriteFully(data, count);
    }
    std::size_t done = 0;
    while (done < count) {
        if (used_ == FileBufferSize && !Drain()) break;
        const std::size_t n = std::min(count - done, FileBufferSize - used_);
        std::memcpy(buffer_.Get() + used_, data + done, n);
        used_ += n;
        done += n;
    }
    return done;
}

void FileSink::Flush()
{
    if (!Drain()) throw IoError::DiskFull();
}

// Asks the kernel to start writing what this sink has written since the last
// call, so that the fsync before the commit finds little left to do.
void FileSink::StartWriteBack()
{
#ifdef SYNC_FILE_RANGE_WRITE
    if (written_ > handedBack_ && !mayWait_)
        ::sync_file_range(fd_, off64_t(handedBack_), off64_t(written_ - handedBack_), SYNC_FILE_RANGE_WRITE);
#endif
    handedBack_ = written_;
}

std::size_t FileSink::WriteFully(const std::uint8_t* data, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const std::size_t room = mayWait_ ? WaitWritable(fd_) : SIZE_MAX;
        const ssize_t n = sys::Write(fd_, data + done, std::min(count - done, room));
        if (n > 0) {
            done += std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n == 0 || errno == ENOSPC || errno == EDQUOT) {
            break;  // the medium is full: the codec reports it
        } else {
            throw IoError::FromErrno(errno);
        }
    }
    written_ += done;
    return done;
}

bool FileSink::Drain()
{
    if (used_ == 0) return true;
    const std::size_t done = WriteFully(buffer_.Get(), used_);
    if (done < used_) {
        std::memmove(buffer_.Get(), buffer_.Get() + done, used_ - done);
        used_ -= done;
        return false;
    }
    used_ = 0;
    return true;
}

}  // namespace zanfo::files

namespace zanfo {

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    if (sys::Stat(AT_FDCWD, a.c_str(), &sa, 0) != 0 || sys::Stat(AT_FDCWD, b.c_str(), &sb, 0) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool Readable(const std::string& path, int& error)
{
    error = sys::AccessAt(AT_FDCWD, path.c_str(), R_OK, 0) == 0 ? 0 : errno;
    return error == 0;
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path)
{
    struct stat st;
    const int known = path == "-" ? sys::Fstat(STDIN_FILENO, &st) : sys::Stat(AT_FDCWD, path.c_str(), &st, 0);
    if (known != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return std::uint64_t(st.st_size);
}

bool IsExistingFile(const std::string& path)
{
    struct stat st;
    return sys::Stat(AT_FDCWD, path.c_str(), &st, 0) == 0 && !S_ISDIR(st.st_mode);
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return sys::Stat(AT_FDCWD, path.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace zanfo
