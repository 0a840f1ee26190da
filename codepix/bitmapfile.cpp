#include "bitmapfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace codepix {

namespace {

// Writes every part in order; `written` counts the bytes that reached the file.
bool WriteAll(int fd, iovec *parts, std::size_t count, std::size_t &written)
{
    const long limit = ::sysconf(_SC_IOV_MAX);
    const std::size_t most = limit > 0 ? std::size_t(limit) : std::size_t(_XOPEN_IOV_MAX);
    while (count > 0) {
        if (parts->iov_len == 0) {
            ++parts;
            --count;
            continue;
        }
        const ssize_t done = ::writev(fd, parts, int(std::min(count, most)));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        auto left = static_cast<std::size_t>(done);
        written += left;
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char *>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
    return true;
}

// Opens for writing without truncating: a file that someone else holds locked is refused
// untouched. O_NONBLOCK only keeps a FIFO without reader from hanging the open.
int OpenLocked(const char *path, bool &regular)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0)
        return -1;
    struct stat st
    {
    };
    const int flags = ::fcntl(fd, F_GETFL);
    const bool ready = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0
                       && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0;
    if (!ready) {
        ::close(fd);
        return -1;
    }
    regular = S_ISREG(st.st_mode);
    return fd;
}

} // namespace

bool WriteBitmapFile(const char *path, iovec *parts, std::size_t count)
{
    bool regular = false;
    const int fd = OpenLocked(path, regular);
    if (fd < 0)
        return false;
    // The new bytes go over the old ones and the file is cut to them afterwards. Cutting a
    // file to nothing first and filling it again makes ext4 and others push the data to the
    // disk at the close, which costs more than all the rest of the call.
    std::size_t written = 0;
    bool ok = WriteAll(fd, parts, count, written);
    // After a failed write too: the file keeps what was written and nothing of the old one.
    if (regular && ::ftruncate(fd, static_cast<off_t>(written)) != 0)
        ok = false;
    // The lock goes with the descriptor; close reports late write errors.
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

} // namespace codepix
