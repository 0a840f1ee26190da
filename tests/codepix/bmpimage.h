#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A 24-bit BMP as the tests read it back, checked against nothing but its own header.
struct BmpImage
{
    std::vector<unsigned char> bytes; // the whole file
    std::int32_t width = 0;
    std::int32_t height = 0; // as stored: negative for top-down rows
    std::size_t rowBytes = 0;

    // Blue, green, red of pixel (x, y), y counted from the top of a top-down image.
    const unsigned char *Pixel(int x, int y) const;
    const unsigned char *Row(int y) const;
};

std::vector<unsigned char> ReadWholeFile(const std::string &path);
std::uint32_t LittleU32(const std::vector<unsigned char> &bytes, std::size_t at);
std::uint16_t LittleU16(const std::vector<unsigned char> &bytes, std::size_t at);

// Parses a 24-bit BMP with a 54-byte header; false (with a reason) when the layout is not that.
bool ParseBmp(std::vector<unsigned char> bytes, BmpImage &image, std::string &why);

// Writes the image as a binary PGM (luminance) inside a white margin of `margin` pixels, the quiet
// zone that a decoder needs and the bitmap leaves out.
bool WritePgmWithMargin(const BmpImage &image, int margin, const std::string &path);
