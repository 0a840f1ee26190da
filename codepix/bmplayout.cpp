#include "bmplayout.h"

#include <cstring>

namespace codepix {

namespace {

void PutU16(unsigned char *at, std::uint16_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void PutU32(unsigned char *at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

bool ComputeBmpLayout(int modules, int scale, BmpLayout &layout)
{
    if (modules < 0 || scale < 0)
        return false;
    const std::uint64_t width = std::uint64_t(modules) * std::uint64_t(scale); // < 2^63
    // Any wider image already needs more than 2^32 bytes; the bound keeps W x R inside 64 bits.
    if (width > 0xFFFF)
        return false;
    const std::uint64_t rowBytes = (3 * width + 3) & ~std::uint64_t(3);
    const std::uint64_t pixelBytes = width * rowBytes;
    const std::uint64_t fileBytes = kBmpHeaderBytes + pixelBytes;
    if (fileBytes > 0xFFFFFFFFu)
        return false;
    layout.width = static_cast<std::uint32_t>(width);
    layout.rowBytes = static_cast<std::size_t>(rowBytes);
    layout.pixelBytes = static_cast<std::size_t>(pixelBytes);
    layout.fileBytes = static_cast<std::uint32_t>(fileBytes);
    return true;
}

void FillBmpHeaders(const BmpLayout &layout, unsigned char (&header)[kBmpHeaderBytes])
{
    std::memset(header, 0, sizeof header); // reserved fields, compression, image size, resolution, palette
    // BITMAPFILEHEADER
    header[0] = 'B';
    header[1] = 'M';
    PutU32(header + 2, layout.fileBytes);
    PutU32(header + 10, kBmpHeaderBytes);
    // BITMAPINFOHEADER; a negative height makes the rows run from the top down.
    PutU32(header + 14, 40);
    PutU32(header + 18, layout.width);
    PutU32(header + 22, 0u - layout.width);
    PutU16(header + 26, 1);
    PutU16(header + 28, 24);
}

} // namespace codepix
