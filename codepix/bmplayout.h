#pragma once

#include <cstddef>
#include <cstdint>

namespace codepix {

constexpr std::size_t kBmpHeaderBytes = 54; // 14-byte file header + 40-byte info header

// Sizes of a square 24-bit top-down BMP.
struct BmpLayout
{
    std::uint32_t width = 0;     // W = modules x scale, pixels per side
    std::size_t rowBytes = 0;    // R = 3W raised to a multiple of 4
    std::size_t pixelBytes = 0;  // P = W x R
    std::uint32_t fileBytes = 0; // 54 + P
};

// Layout of an image of `modules` modules per side at `scale` pixels per module.
// False when scale or modules is negative, or when 54 + P does not fit the 32-bit size field.
bool ComputeBmpLayout(int modules, int scale, BmpLayout &layout);

// Writes the file header and the info header, little-endian, into header.
void FillBmpHeaders(const BmpLayout &layout, unsigned char (&header)[kBmpHeaderBytes]);

} // namespace codepix
