/*
 * Pure rules of the idle cycle, used by the idle dialogs and the main screen: the slideshow tick,
 * the list of picture files, where the movie goes, the receipt-printer notice and what idle entry
 * asks. None of them touch widgets.
 */
#include "ordering/IdleRules.h"
#include "core/settings/Language.h"

#include "core/settings/KioskSettings.h"
#include "core/settings/Settings.h"
#include "ordering/OrderingState.h"

#include <QDir>

namespace idle {

SlideClock::Tick SlideClock::tick()
{
    Tick t;
    // m_hint runs 1, 2, 3, 1…; starting from 0, the very first tick shows the hint.
    m_hint = m_hint + 1 == 4 ? 1 : m_hint + 1;
    t.hintVisible = m_hint == 1;
    ++m_slide;
    // Trace with 2 pictures: slide 1 loads 0 and slide 11 loads 1. Slide 21 exceeds 20 and resets
    // to 0 with no load, so picture 1 stays 11 ticks. With 0 pictures the slide resets every tick
    // and nothing loads.
    if (m_slide > m_count * 10)
        m_slide = 0;
    if (m_slide % 10 == 1)
        t.load = m_slide / 10;
    return t;
}

QStringList pictureList(const QString &folder)
{
    QStringList out;
    const QDir dir(folder);
    // Files only, in directory order, not sorted.
    const QStringList names = dir.entryList(QDir::Files, QDir::NoSort);
    for (const QString &name : names) {
        const QString ext = name.section(QLatin1Char('.'), -1).toLower();
        // The dot check matters: for a name without one, section returns the whole name, so a file
        // named "jpg" would pass.
        if (name.contains(QLatin1Char('.'))
            && (ext == QLatin1String("jpg") || ext == QLatin1String("png") || ext == QLatin1String("gif")
                || ext == QLatin1String("bmp")))
            out << dir.filePath(name);
    }
    return out;
}

QRect movieRect(int x, int y, int w, int h)
{
    // Example: x 0 and w 1024 give 540 − 512 = 28. A real left edge of 0 cannot be asked for.
    const int left = x != 0 ? x : screen::kWidth / 2 - w / 2;
    const int top = y != 0 ? y : screen::kHeight / 2 - h / 2;
    return {left, top, w, h};
}

QString receiptPrinterNotice(const TSettings &s, const TKioskSettings &k, const ReceiptPrinterState &p)
{
    // Only the first fault found, in the order paper, head, jam, cutter, is reported.
    if (!s.useRecPrn || !k.useRecTrace || k.TICKET_OPTION != 1)
        return {};
    // in the language on view: the customer reads it
    const bool en = Words::customer().english();
    // The tail begins with '\r'; TfmMain's idle entry turns it into a space.
    const QString tail = en ? QStringLiteral("\rPlease ask the staff.") : QStringLiteral("\r관리자에 문의해주세요");
    if (p.NO_PAPER)
        return (en ? QStringLiteral("The receipt paper has run out.") : QStringLiteral("영수증용지없음")) + tail;
    if (p.HEAD)
        return (en ? QStringLiteral("The receipt printer reports an error.") : QStringLiteral("영수증 프린터 오류감지"))
               + tail;
    if (p.JAM)
        return (en ? QStringLiteral("The receipt paper is jammed.") : QStringLiteral("영수증 용지 잼 감지")) + tail;
    if (p.CUT)
        return (en ? QStringLiteral("The receipt printer's cutter failed.")
                   : QStringLiteral("영수증 프린터 커터오류 감지"))
               + tail;
    return {};
}

EntryPlan planEntry(const TKioskSettings &k)
{
    EntryPlan e;
    e.screen = k.useWaitDisplayType == 1 ? Screen::Movie : k.useWaitDisplayType == 2 ? Screen::Pictures : Screen::None;
    e.askTakeout = k.TAKEOUT_OPTION == 3 || k.TAKEOUT_OPTION == 4;
    e.askTable = k.useTableNoSel;
    // Any wait display type above 0 counts here, not only 1 and 2.
    e.voice220 = k.useWaitDisplayType > 0 || e.askTakeout || e.askTable;
    e.groupHours = k.useMenuGroupOpenTime == 1;
    return e;
}

} // namespace idle
