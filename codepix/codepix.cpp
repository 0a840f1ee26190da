// The library's one export. Everything else is hidden by the version script and
// -fvisibility=hidden.

#include "codepix.h"

#include "qrbitmapwriter.h"

extern "C" __attribute__((visibility("default"))) int MakeQrBitmap(const char* text, int red,
                                                                   int green, int blue, int scale,
                                                                   const char* path)
{
    try {
        // Null pointers count as empty: an empty text is refused by the encoder, an empty path
        // cannot be created.
        const CQrBitmapWriter writer(path ? path : "", text ? text : "", scale, red, green, blue);
        return writer.Write();
    } catch (...) {  // copying the texts may run out of memory; nothing may cross the C boundary
        return 0;
    }
}
