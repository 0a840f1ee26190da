#include "bitmapfile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace codepix {

namespace {

bool WriteAll(int fd, iovec* parts, int count)
{
    while (count > 0) {
        if (parts->iov_len == 0) {
            ++parts;
            --count;
            continue;
        }
        const ssize_t done = ::writev(fd, parts, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        auto left = static_cast<std::size_t>(done);
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char*>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
    return true;
}

// Opens for writing without truncating yet: a file that someone else holds locked is refused
// untouched. O_NONBLOCK only keeps a FIFO without reader from hanging the open.
int OpenLocked(const char* path)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0)
        return -1;
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    const bool ready = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0
                       && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0
                       && (!S_ISREG(st.st_mode) || ::ftruncate(fd, 0) == 0);
    if (!ready) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool WriteBitmapFile(const char* path, const unsigned char* header, std::size_t headerBytes,
                     const unsigned char* pixels, std::size_t pixelBytes)
{
    const int fd = OpenLocked(path);
    if (fd < 0)
        return false;
    iovec parts[2] = {{const_cast<unsigned char*>(header), headerBytes},
                      {const_cast<unsigned char*>(pixels), pixelBytes}};
    bool ok = WriteAll(fd, parts, 2);
    // The lock goes with the descriptor; close reports late write errors.
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

}  // namespace codepix
