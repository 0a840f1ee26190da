#pragma once

#include <QObject>

class WaitClock;

// After a screen closed by itself, the screen that follows (the next customer's first
// question) comes up under a finger that meant the closed one (the completion screen's "닫기"
// lies over the next order's "포장"): for a few seconds every touch is dropped, press and
// release, so a touch meant for the closed screen answers nothing. Keys are not touches: the
// keypad goes on.
class LateTouchGuard : public QObject
{
public:
    // Drops every touch for `ms` from now, in place of any guard before.
    static void arm(int ms);
    // True while touches are dropped.
    static bool armed();
    // The clock the moment is counted on; nullptr (the default) is the real one. Not owned.
    static void setClock(WaitClock *clock);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
