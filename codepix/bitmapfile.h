#pragma once

#include <cstddef>

#include <sys/uio.h>

namespace codepix {

// Creates or replaces the file at path, held with an exclusive lock while it is written, and
// writes the parts in order with one gathering write (more only past the system's limit of
// parts per write, or after a short write). False when the file cannot be created or locked,
// or a write or the close fails; a file that was opened is closed and keeps what was written.
// The parts are used up.
bool WriteBitmapFile(const char *path, iovec *parts, std::size_t count);

} // namespace codepix
