#pragma once

#include "CheckoutScreenFixture.h"
#include "support/WaitUntil.h"

#include "access/AccessMode.h"
#include "core/widgets/ScreenWidgets.h"
#include "app/AccessHooks.h"
#include "core/settings/AccessSettings.h"
#include "ordering/setmenu/SetMenuHandler.h"

#include <QTest>
#include <QTimer>
#include <functional>

// Presses keypad keys the way a customer does: one key at a time, each once the one before it
// has been handled, also while a dialog runs its own loop (every key goes out from a timer of
// its own). A step may wait until the screen in front is of a given class, or press Down until
// the focused control's name starts with a given text (as a listener waits for the item).
class KeyDriver : public QObject
{
public:
    struct Step
    {
        int key = 0;                  // the key to press, after the waits below
        const char *window = nullptr; // class of the window in front first
        QString seek;                 // press Down until the focused control's name starts with this
        std::function<bool()> when;   // and this holds (what was said so far, a device's state)
        std::function<void()> act;    // in place of a key: what the world does (a note put in)
    };
    explicit KeyDriver(QList<Step> steps)
        : m_steps(std::move(steps))
    {
    }
    void start() { schedule(); }
    // A listener who hears the voice waits for it before the next key: this holds once it is
    // silent (unset: the lines are only recorded). What the world does (a note put in) does not
    // wait for it.
    std::function<bool()> heardAll;
    bool done() const { return m_at >= m_steps.size(); }
    int presses() const { return m_presses; } // every key pressed so far, moves included
    QString stuck() const
    {
        if (done())
            return {};
        const Step &s = m_steps[m_at];
        QWidget *f = accessMode().focused();
        return QStringLiteral("step %1 (window %2, seek \"%3\", key %4) in %5; focus on \"%6\", screen %7, voice %8")
            .arg(m_at)
            .arg(QString::fromLatin1(s.window ? s.window : "-"), s.seek)
            .arg(s.key)
            .arg(QString::fromLatin1(
                     accessMode().currentWindow() ? accessMode().currentWindow()->metaObject()->className() : "none"),
                 f ? AccessMode::nameOf(f) : QStringLiteral("nothing"),
                 accessMode().settled() ? QStringLiteral("laid out") : QStringLiteral("still being laid out"),
                 !heardAll || heardAll() ? QStringLiteral("silent") : QStringLiteral("speaking"));
    }

private:
    void schedule()
    {
        QTimer::singleShot(15, this, [this] { tick(); });
    }
    void tick()
    {
        if (done())
            return;
        QWidget *window = accessMode().currentWindow();
        Step &s = m_steps[m_at];
        // a listener waits for the screen in front to be said (what it drew laid out and said
        // too) before the next key
        if (!window || (s.window && !window->inherits(s.window))
            || (accessMode().on() && (!window->property("accessAnnounced").toBool() || !accessMode().settled()))
            || (heardAll && !s.act && !heardAll()) || (s.when && !s.when())) {
            schedule();
            return;
        }
        if (!s.seek.isEmpty()) {
            // the listener waits until the control is on the screen (the next step's choices)
            bool there = false;
            for (QWidget *c : accessMode().controls(window))
                there = there || AccessMode::nameOf(c).startsWith(s.seek);
            if (!there) {
                schedule();
                return;
            }
            QWidget *f = accessMode().focused();
            if (!f || !AccessMode::nameOf(f).startsWith(s.seek)) {
                if (++m_seekPresses > 60) { // the control is not in the chain: stop here
                    schedule();
                    return;
                }
                schedule();
                // the shorter way round the controls, as a listener who heard the screen goes
                const QList<QWidget *> list = accessMode().controls(window);
                const qsizetype at = list.indexOf(f);
                qsizetype to = -1;
                for (qsizetype i = 0; i < list.size() && to < 0; ++i)
                    if (AccessMode::nameOf(list[i]).startsWith(s.seek))
                        to = i;
                const bool up =
                    at >= 0 && to >= 0 && (at - to + list.size()) % list.size() < (to - at + list.size()) % list.size();
                ++m_presses;
                QTest::keyClick(window, up ? Qt::Key_Up : Qt::Key_Down);
                return;
            }
        }
        m_seekPresses = 0;
        ++m_at;
        schedule(); // before the key: a dialog it opens runs the next steps in its own loop
        if (s.act)
            s.act();
        else if (s.key) {
            ++m_presses;
            QTest::keyClick(window, Qt::Key(s.key));
        }
    }

    QList<Step> m_steps;
    qsizetype m_at = 0;
    int m_seekPresses = 0;
    int m_presses = 0;
};

inline KeyDriver::Step key(int k, const char *window = nullptr)
{
    return {k, window, {}};
}
inline KeyDriver::Step pick(const QString &name, const char *window = nullptr)
{
    return {Qt::Key_Return, window, name};
}
// Something that happens without a key, once the window is in front and `when` holds.
inline KeyDriver::Step happen(const char *window, std::function<bool()> when, std::function<void()> act)
{
    return {0, window, {}, std::move(when), std::move(act)};
}
