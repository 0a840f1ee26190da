#pragma once

#include <QString>
#include <memory>

class QPainter;
class QPrinter;

// The label printer's six calls. Texts are the label's text; results 0 mean success.
class ILabelPrinter
{
public:
    virtual ~ILabelPrinter() = default;
    virtual int LK_OpenPrinter(const QString &printerName) = 0;
    virtual int LK_SetupPrinter(const QString &width, const QString &height, int rotate, const QString &gap,
                                const QString &gapMode, int density, int speed, int copies) = 0;
    virtual void LK_StartPage() = 0;
    virtual void LK_PrintWindowsFont(int x, int y, int rotate, int height, int emphasis, int underline, int strikeout,
                                     const QString &face, const QString &text) = 0;
    virtual void LK_EndPage() = 0;
    virtual void LK_ClosePrinter() = 0;
};

// The label printer through the system's printing: one page per label of the set-up size in
// mm, positions and heights in dots at 8 per mm. The printer is opened by its name or
// description (installedPrinters()). "굴림체" draws with NanumGothic, "명조체" with
// NanumMyeongjo.
class QtLabelPrinter final : public ILabelPrinter
{
public:
    QtLabelPrinter();
    ~QtLabelPrinter() override;

    int LK_OpenPrinter(const QString &printerName) override;
    int LK_SetupPrinter(const QString &width, const QString &height, int rotate, const QString &gap,
                        const QString &gapMode, int density, int speed, int copies) override;
    void LK_StartPage() override;
    void LK_PrintWindowsFont(int x, int y, int rotate, int height, int emphasis, int underline, int strikeout,
                             const QString &face, const QString &text) override;
    void LK_EndPage() override;
    void LK_ClosePrinter() override;

    // Label size used when no set-up came (mm).
    static constexpr double kDefaultWidthMm = 60.0, kDefaultHeightMm = 40.0;

private:
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    double m_widthMm = kDefaultWidthMm, m_heightMm = kDefaultHeightMm;
    bool m_opened = false;
    bool m_failed = false;
};

// Font family for a face name of the label layouts.
QString labelFontFamily(const QString &face);
