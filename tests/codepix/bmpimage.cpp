/*
 * Loads a 24-bit BMP file into memory, checks its header against the file's own size, and writes
 * the pixels out as a grey PGM inside a white border. ReadWholeFile feeds ParseBmp, which fills
 * the BmpImage's bytes only when every check passes. Row and Pixel index into those kept file
 * bytes past the fixed 54-byte header, and WritePgmWithMargin reads each pixel through Pixel.
 */
#include "bmpimage.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

const unsigned char *BmpImage::Row(int y) const
{
    // Rows are taken in stored order with no flip, each rowBytes long after the 54-byte header.
    return bytes.data() + 54 + std::size_t(y) * rowBytes;
}

const unsigned char *BmpImage::Pixel(int x, int y) const
{
    return Row(y) + 3 * std::size_t(x);
}

std::vector<unsigned char> ReadWholeFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // An unopened stream yields an empty range, and so an empty vector, which ParseBmp rejects as
    // too short.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t LittleU32(const std::vector<unsigned char> &bytes, std::size_t at)
{
    // Byte `at` is the lowest, so 36 00 00 00 reads as 54.
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16
           | std::uint32_t(bytes[at + 3]) << 24;
}

std::uint16_t LittleU16(const std::vector<unsigned char> &bytes, std::size_t at)
{
    return std::uint16_t(bytes[at] | bytes[at + 1] << 8);
}

bool ParseBmp(std::vector<unsigned char> bytes, BmpImage &image, std::string &why)
{
    // The size check comes first so that every later header read, up to offset 29, stays inside
    // the vector.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') {
        why = "no BMP header";
        return false;
    }
    if (LittleU32(bytes, 2) != bytes.size() || LittleU32(bytes, 10) != 54 || LittleU32(bytes, 14) != 40
        || LittleU16(bytes, 28) != 24) {
        why = "header sizes or bit count do not match the file";
        return false;
    }
    image.width = std::int32_t(LittleU32(bytes, 18));
    image.height = std::int32_t(LittleU32(bytes, 22));
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded up to 16.
    image.rowBytes = (3 * std::size_t(image.width) + 3) / 4 * 4;
    const std::size_t rows = std::size_t(std::abs(image.height));
    // For example, width 5 and height -2 need exactly 54 + 2 * 16 = 86 bytes. Width, height and
    // rowBytes are already written when this check fails.
    if (image.width < 0 || bytes.size() != 54 + rows * image.rowBytes) {
        why = "pixel data size does not match width and height";
        return false;
    }
    image.bytes = std::move(bytes);
    return true;
}

bool WritePgmWithMargin(const BmpImage &image, int margin, const std::string &path)
{
    const int side = image.width + 2 * margin;
    const int rows = std::abs(image.height);
    // Starting at 255 leaves the margin white.
    std::vector<unsigned char> grey(std::size_t(side) * std::size_t(rows + 2 * margin), 255);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned char *p = image.Pixel(x, y);
            // Pixel bytes are blue, green, red, weighted per thousand: pure red (0, 0, 255) gives
            // 299 * 255 / 1000 = 76.
            grey[std::size_t(y + margin) * side + std::size_t(x + margin)] =
                static_cast<unsigned char>((114 * p[0] + 587 * p[1] + 299 * p[2]) / 1000);
        }
    }
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << side << ' ' << rows + 2 * margin << "\n255\n";
    out.write(reinterpret_cast<const char *>(grey.data()), std::streamsize(grey.size()));
    // False when opening or writing the file failed.
    return bool(out.flush());
}
