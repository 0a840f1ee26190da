#pragma once

#include <string>

// One call of the export: encodes the text and writes the symbol as a BMP file.
class CQrBitmapWriter
{
public:
    CQrBitmapWriter(std::string path, std::string text, int scale, int red, int green, int blue);
    virtual ~CQrBitmapWriter();
    CQrBitmapWriter(const CQrBitmapWriter &) = delete;
    CQrBitmapWriter &operator=(const CQrBitmapWriter &) = delete;

    // 1 when the file has been written, else 0; never throws.
    int Write() const noexcept;

private:
    std::string m_path;
    std::string m_text;
    int m_scale;
    int m_red; // only the low byte is used, as for green and blue
    int m_green;
    int m_blue;
};
