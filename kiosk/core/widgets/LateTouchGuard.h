#pragma once

#include <QList>
#include <QObject>
#include <QRect>

class WaitClock;

// After a screen closed by itself, the screen under it may have a key exactly where a finger
// was about to touch (the completion screen's "닫기" lies over the next order's "포장"): for a
// moment a touch on the places of the closed screen's keys is dropped, press and release, so
// a touch meant for the closed screen picks nothing. Touches elsewhere go through.
class LateTouchGuard : public QObject
{
public:
    static constexpr int kGuardMs = 700;

    // Drops touches on `areas` (global screen coordinates) for `ms` from now, in place of any
    // guard before.
    static void arm(const QList<QRect> &areas, int ms = kGuardMs);
    // The global places of the shown keys among `keys`, for arm().
    static QList<QRect> placesOf(const QList<const QWidget *> &keys);
    // True while touches are dropped.
    static bool armed();
    // The clock the moment is counted on; nullptr (the default) is the real one. Not owned.
    static void setClock(WaitClock *clock);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
