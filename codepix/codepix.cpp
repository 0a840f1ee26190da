// The library's one export. Everything else is hidden by the version script and
// -fvisibility=hidden.

#include "codepix.h"

#include "qrbitmapwriter.h"

#include <cstring>

extern "C" __attribute__((visibility("default"))) int MakeQrBitmap(const char *text, int red, int green, int blue,
                                                                   int scale, const char *path)
{
    // No QR symbol holds more than 7,089 bytes (numerals, version 40, level L): a longer text is
    // refused without reading it further, before the encoder would work through all of it.
    constexpr std::size_t kMaxSymbolBytes = 7089;
    if (text && ::strnlen(text, kMaxSymbolBytes + 1) > kMaxSymbolBytes)
        return 0;
    try {
        // Null pointers count as empty: an empty text is refused by the encoder, an empty path
        // cannot be created.
        const CQrBitmapWriter writer(path ? path : "", text ? text : "", scale, red, green, blue);
        return writer.Write();
    } catch (...) { // copying the texts may run out of memory; nothing may cross the C boundary
        return 0;
    }
}
