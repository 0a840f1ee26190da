/*
 * Drives the label printer through Qt printing. LK_OpenPrinter picks the installed printer, and
 * LK_SetupPrinter stores the label size in mm. The first LK_StartPage applies that size as a
 * margin-less page and begins the painter, scaled so that one unit is one dot at 8 per mm. Later
 * LK_StartPage calls only add a page. All labels therefore form one print job, which
 * LK_ClosePrinter ends. If the job fails to begin, m_failed stops later pages until the printer is
 * opened again.
 */
#include "printing/DriverPrinters.h"
#include "printing/LabelPrinter.h"

#include "core/runtime/Log.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace {
constexpr double kDotsPerMm = 8.0;
} // namespace

QString labelFontFamily(const QString &face)
{
    if (face == QStringLiteral("굴림체"))
        return QStringLiteral("NanumGothic");
    if (face == QStringLiteral("명조체"))
        return QStringLiteral("NanumMyeongjo");
    return face;
}

QtLabelPrinter::QtLabelPrinter() = default;

QtLabelPrinter::~QtLabelPrinter()
{
    LK_ClosePrinter();
}

int QtLabelPrinter::LK_OpenPrinter(const QString &printerName)
{
    const std::vector<InstalledPrinter> list = installedPrinters();
    const int i = findPrinterEqual(list, printerName, false); // the label's log has lines of its own
    if (i < 0)
        return 1;
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    aimPrinter(*m_printer, list[size_t(i)]);
    m_opened = true;
    m_failed = false;
    return 0;
}

int QtLabelPrinter::LK_SetupPrinter(const QString &width, const QString &height, int, const QString &, const QString &,
                                    int, int, int)
{
    bool okW = false, okH = false;
    const double w = width.toDouble(&okW), h = height.toDouble(&okH);
    // On failure it returns 1 and keeps the previous size, the 60×40 mm default when none was set.
    if (!m_opened || !okW || !okH || w <= 0 || h <= 0)
        return 1;
    m_widthMm = w;
    m_heightMm = h;
    return 0;
}

void QtLabelPrinter::LK_StartPage()
{
    if (!m_opened || m_failed)
        return;
    // The page layout is applied only on the job's first page, so a set-up after that first page
    // does not change the page size.
    if (m_painter && m_painter->isActive()) {
        m_printer->newPage();
        return;
    }
    m_printer->setFullPage(true);
    m_printer->setPageLayout(QPageLayout(QPageSize(QSizeF(m_widthMm, m_heightMm), QPageSize::Millimeter),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    m_painter = std::make_unique<QPainter>();
    if (!m_painter->begin(m_printer.get())) {
        SetErrorLog(QStringLiteral("label printer: print job could not start"));
        m_failed = true;
        return;
    }
    // One unit is one dot.
    const double scale = m_printer->resolution() / 25.4 / kDotsPerMm;
    m_painter->scale(scale, scale);
}

void QtLabelPrinter::LK_PrintWindowsFont(int x, int y, int, int height, int emphasis, int, int, const QString &face,
                                         const QString &text)
{
    if (!m_painter || !m_painter->isActive())
        return;
    QFont font(labelFontFamily(face));
    font.setPixelSize(qMax(1, height));
    font.setBold(emphasis != 0);
    m_painter->setFont(font);
    m_painter->setPen(Qt::black);
    const double pageWidthDots = m_widthMm * kDotsPerMm;
    // The text box runs from x to the label's right edge. Example: a 60 mm label is 480 dots wide,
    // so x 20 gives a width of 460. The box is 1.5 times the font height tall.
    m_painter->drawText(QRectF(x, y, qMax(1.0, pageWidthDots - x), height * 1.5), Qt::AlignLeft | Qt::AlignTop, text);
}

// Pages are finished by the next LK_StartPage's newPage or by LK_ClosePrinter.
void QtLabelPrinter::LK_EndPage() {}

// Also called by the destructor. Afterwards the object needs a new LK_OpenPrinter before it prints
// again.
void QtLabelPrinter::LK_ClosePrinter()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_painter.reset();
    m_printer.reset();
    m_opened = false;
}
