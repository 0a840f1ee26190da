#include "PosixChannel.h"

#include "Frames.h"

#include <cerrno>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin {

PosixChannel::PosixChannel(const Session &session)
    : m_session(session)
    , m_socket(session.runtimeDir)
{
}

PosixChannel::~PosixChannel()
{
    CloseBlock();
}

MutexState PosixChannel::ProbeMutex()
{
    sem_t *mutex = sem_open(m_session.mutexName().c_str(), 0);
    if (mutex == SEM_FAILED)
        return errno == EACCES ? MutexState::Denied : MutexState::Missing;
    sem_close(mutex);

    // A semaphore outlives a crashed daemon; the lock on the file does not.
    const int fd = open(m_session.lockPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return MutexState::Missing;
    const bool free = flock(fd, LOCK_SH | LOCK_NB) == 0;
    close(fd); // also drops our probe lock
    return free ? MutexState::Missing : MutexState::Live;
}

std::uint8_t *PosixChannel::OpenBlock()
{
    CloseBlock();
    const int fd = shm_open(m_session.mappingName().c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
    if (fd < 0)
        return nullptr;
    struct stat st
    {
    };
    // Only a block of this user that no one else can touch, and big enough for the layout.
    const bool fits = fstat(fd, &st) == 0 && st.st_uid == getuid() && (st.st_mode & 077) == 0 && S_ISREG(st.st_mode)
                      && st.st_size >= off_t(kBlockSize);
    void *view = fits ? mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    close(fd);
    if (view == MAP_FAILED)
        return nullptr;
    m_block = static_cast<std::uint8_t *>(view);
    return m_block;
}

void PosixChannel::CloseBlock()
{
    if (m_block) {
        munmap(m_block, kBlockSize);
        m_block = nullptr;
    }
}

} // namespace tavrin
