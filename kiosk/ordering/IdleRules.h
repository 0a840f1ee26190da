#pragma once

#include "core/devices/ReceiptPrinterState.h"

#include <QRect>
#include <QString>
#include <QStringList>

struct TKioskSettings;
struct TSettings;

// Decisions of the idle cycle, without widgets.
namespace idle {

// The slideshow's one-second tick: the hint blinks one second in three, each picture stays
// ten seconds (the last eleven), then the show starts again.
class SlideClock
{
public:
    explicit SlideClock(int pictureCount)
        : m_count(pictureCount)
    {
    }
    struct Tick
    {
        bool hintVisible = false;
        int load = -1; // picture index to load now, -1 = none
    };
    Tick tick();

private:
    int m_count = 0;
    int m_hint = 0;
    int m_slide = 0;
};

// Pictures directly in the folder with the extensions .jpg .png .gif .bmp in any case.
QStringList pictureList(const QString &folder);

// Movie area: 0 for x or y means centred on the 1080x1920 screen.
QRect movieRect(int x, int y, int w, int h);

// The receipt-printer notice shown at idle entry in meal-ticket mode; empty for none.
QString receiptPrinterNotice(const TSettings &s, const TKioskSettings &k, const ReceiptPrinterState &p);

enum class Screen { None, Movie, Pictures };
struct EntryPlan
{
    Screen screen = Screen::None;
    bool askTakeout = false;
    bool askTable = false;
    bool voice220 = false;
    bool groupHours = false;
};
EntryPlan planEntry(const TKioskSettings &k);

} // namespace idle
