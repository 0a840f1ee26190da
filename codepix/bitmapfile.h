#pragma once

#include <cstddef>

namespace codepix {

// Creates or replaces the file at path, held with an exclusive lock while it is written, and
// writes header then pixels in one go. False when the file cannot be created or locked, or a
// write or the close fails; a file that was opened is closed and keeps what was written.
bool WriteBitmapFile(const char* path, const unsigned char* header, std::size_t headerBytes,
                     const unsigned char* pixels, std::size_t pixelBytes);

}  // namespace codepix
