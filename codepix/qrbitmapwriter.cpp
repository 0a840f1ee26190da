#include "qrbitmapwriter.h"

#include "bitmapfile.h"
#include "bmplayout.h"

#include <qrencode.h>

#include <sys/uio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace {

struct SymbolFree
{
    void operator()(QRcode *symbol) const { QRcode_free(symbol); }
};

struct BufferFree
{
    void operator()(void *buffer) const { std::free(buffer); }
};

// Copies of a fixed width, made in place of one of the exact cell width: the copy of a cell
// runs over into the next cell, which the next copy writes again, and past the row into the
// slack of the buffer.
constexpr std::size_t kCopyWidths[] = {16, 32, 64};
constexpr std::size_t kSlack = 64;

template <std::size_t Copy>
void PaintRowFixed(const unsigned char *modules, std::size_t n, std::size_t cell, const unsigned char *light,
                   const unsigned char *dark, unsigned char *row)
{
    for (std::size_t x = 0; x < n; ++x, row += cell)
        std::memcpy(row, (modules[x] & 1) ? dark : light, Copy); // bit 0: dark module
}

void PaintRowExact(const unsigned char *modules, std::size_t n, std::size_t cell, const unsigned char *light,
                   const unsigned char *dark, unsigned char *row)
{
    for (std::size_t x = 0; x < n; ++x, row += cell)
        std::memcpy(row, (modules[x] & 1) ? dark : light, cell);
}

// The pixel row of every module row, built once: N rows of R bytes, row y for module row y,
// white (FF, padding included) and dark modules in blue, green, red order. `rows` holds
// N x R + kSlack bytes; `cells` holds two cells of max(3 x scale, kSlack) bytes.
void PaintModuleRows(const QRcode &symbol, std::size_t scale, const codepix::BmpLayout &layout,
                     const unsigned char (&bgr)[3], unsigned char *cells, unsigned char *rows)
{
    const std::size_t n = std::size_t(symbol.width);
    const std::size_t cell = 3 * scale;
    const std::size_t cellBytes = std::max(cell, kSlack);
    unsigned char *light = cells;
    unsigned char *dark = cells + cellBytes;
    std::memset(light, 0xFF, cellBytes);
    for (std::size_t i = 0; i < cellBytes; ++i) // every cell starts on a pixel
        dark[i] = bgr[i % 3];
    auto paint = &PaintRowExact;
    for (const std::size_t copy : kCopyWidths)
        if (cell <= copy) {
            paint = copy == 16 ? &PaintRowFixed<16> : copy == 32 ? &PaintRowFixed<32> : &PaintRowFixed<64>;
            break;
        }
    const std::size_t pixelsBytes = n * cell; // 3W
    for (std::size_t y = 0; y < n; ++y) {
        unsigned char *row = rows + y * layout.rowBytes;
        paint(symbol.data + y * n, n, cell, light, dark, row);
        std::memset(row + pixelsBytes, 0xFF, layout.rowBytes - pixelsBytes);
    }
}

} // namespace

CQrBitmapWriter::CQrBitmapWriter(std::string path, std::string text, int scale, int red, int green, int blue)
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
    // Every pixel row of one module row is the same: each is built once, and the file's W rows
    // are W references to those N rows, gathered into one write. Nothing is painted twice.
    const std::size_t n = std::size_t(symbol->width);
    const std::size_t scale = std::size_t(m_scale);
    const std::size_t cellBytes = std::max(3 * scale, kSlack);
    const std::size_t rowsBytes = n * layout.rowBytes + kSlack;
    const std::unique_ptr<void, BufferFree> buffer(std::malloc(2 * cellBytes + rowsBytes));
    const std::size_t parts = 1 + std::size_t(layout.width);
    const std::unique_ptr<void, BufferFree> partsBuffer(std::malloc(parts * sizeof(iovec)));
    if (!buffer || !partsBuffer)
        return 0;
    unsigned char *cells = static_cast<unsigned char *>(buffer.get());
    unsigned char *rows = cells + 2 * cellBytes;

    const unsigned char bgr[3] = {static_cast<unsigned char>(m_blue), static_cast<unsigned char>(m_green),
                                  static_cast<unsigned char>(m_red)};
    PaintModuleRows(*symbol, scale, layout, bgr, cells, rows);

    unsigned char header[codepix::kBmpHeaderBytes];
    codepix::FillBmpHeaders(layout, header);
    iovec *part = static_cast<iovec *>(partsBuffer.get());
    part[0] = {header, sizeof header};
    for (std::size_t y = 0; y < layout.width; ++y)
        part[1 + y] = {rows + (y / scale) * layout.rowBytes, layout.rowBytes};
    return codepix::WriteBitmapFile(m_path.c_str(), part, parts) ? 1 : 0;
}
