#include "qrbitmapwriter.h"

#include "bitmapfile.h"
#include "bmplayout.h"

#include <qrencode.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace {

struct SymbolFree {
    void operator()(QRcode* symbol) const { QRcode_free(symbol); }
};

struct BufferFree {
    void operator()(unsigned char* buffer) const { std::free(buffer); }
};

// Paints the whole buffer: white (FF, padding included), dark modules in blue, green, red order.
// Each module row is drawn once into the first pixel row of its band and copied to the rest,
// so every byte is written about once.
void PaintModules(const QRcode& symbol, int scale, const codepix::BmpLayout& layout,
                  const unsigned char (&bgr)[3], unsigned char* pixels)
{
    if (layout.pixelBytes == 0)
        return;
    const std::size_t n = std::size_t(symbol.width);
    const std::size_t s = std::size_t(scale);
    const std::size_t rowBytes = layout.rowBytes;
    for (std::size_t y = 0; y < n; ++y) {
        unsigned char* band = pixels + y * s * rowBytes;
        std::memset(band, 0xFF, rowBytes);
        const unsigned char* modules = symbol.data + y * n;
        for (std::size_t x = 0; x < n;) {
            if (!(modules[x] & 1)) {  // bit 0: dark module
                ++x;
                continue;
            }
            std::size_t end = x + 1;
            while (end < n && (modules[end] & 1))
                ++end;
            unsigned char* stop = band + end * s * 3;
            for (unsigned char* px = band + x * s * 3; px < stop; px += 3) {
                px[0] = bgr[0];
                px[1] = bgr[1];
                px[2] = bgr[2];
            }
            x = end;
        }
        for (std::size_t k = 1; k < s; ++k)
            std::memcpy(band + k * rowBytes, band, rowBytes);
    }
}

}  // namespace

CQrBitmapWriter::CQrBitmapWriter(std::string path, std::string text, int scale, int red, int green,
                                 int blue)
    : m_path(std::move(path))
    , m_text(std::move(text))
    , m_scale(scale)
    , m_red(red)
    , m_green(green)
    , m_blue(blue)
{
}

CQrBitmapWriter::~CQrBitmapWriter() = default;

int CQrBitmapWriter::Write() const noexcept
{
    if (m_scale < 0)
        return 0;
    // Smallest version, level H, 8-bit hint (no Kanji mode), case kept; an empty or too long
    // text gives no symbol.
    const std::unique_ptr<QRcode, SymbolFree> symbol(
        QRcode_encodeString(m_text.c_str(), 0, QR_ECLEVEL_H, QR_MODE_8, 1));
    if (!symbol)
        return 0;

    codepix::BmpLayout layout;
    if (!codepix::ComputeBmpLayout(symbol->width, m_scale, layout))
        return 0;
    // malloc(0) may give null; scale 0 still writes its headers.
    const std::unique_ptr<unsigned char, BufferFree> pixels(
        static_cast<unsigned char*>(std::malloc(layout.pixelBytes ? layout.pixelBytes : 1)));
    if (!pixels)
        return 0;

    const unsigned char bgr[3] = {static_cast<unsigned char>(m_blue),
                                  static_cast<unsigned char>(m_green),
                                  static_cast<unsigned char>(m_red)};
    PaintModules(*symbol, m_scale, layout, bgr, pixels.get());

    unsigned char header[codepix::kBmpHeaderBytes];
    codepix::FillBmpHeaders(layout, header);
    return codepix::WriteBitmapFile(m_path.c_str(), header, sizeof header, pixels.get(),
                                    layout.pixelBytes)
               ? 1
               : 0;
}
