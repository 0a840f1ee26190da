#pragma once

// libcodepix: writes a text as a QR Code picture, an uncompressed 24-bit top-down BMP file.

#ifdef __cplusplus
extern "C" {
#endif

// Encodes text (NUL-terminated bytes taken as they stand; null counts as empty; from 1 byte up to
// what version 40 holds at level H: 1,273 bytes of 8-bit data, more where the encoder can use
// numeric or alphanumeric runs; more than 7,089 bytes, what no symbol holds, is refused after reading
// 7,090) in the smallest version that holds it, and writes the symbol to path
// as a 24-bit top-down BMP: white background, no quiet zone, each dark module scale x scale pixels
// of the colour made of the low bytes of red, green and blue.
// scale: 0..S, where S is the largest scale whose file size 54 + W x R still fits 32 bits
// (W = modules x scale, R = 3W raised to a multiple of 4); scale 0 writes the 54 header bytes alone.
// Returns 1 when the file has been written, 0 on any failure (empty or too long text, negative or
// too large scale, null or unwritable path, locked file, failed write); no other report.
int MakeQrBitmap(const char *text, int red, int green, int blue, int scale, const char *path);

#ifdef __cplusplus
}
#endif
