/*
 * Gathers the lines to speak into one breath, which is said on the next event-loop turn with
 * repeated sentences dropped. Each breath restarts a count on a WaitClock. When the count runs out
 * while the screen still waits, the waiting words are said again and the count restarts. cover()
 * keeps the last cover words so that only new sentences are told.
 */
#include "ordering/StoreWaitVoice.h"

#include "access/AccessMode.h"
#include "core/runtime/WaitClock.h"

#include <QRegularExpression>
#include <QTimer>

namespace {

QStringList sentencesOf(const QString &text)
{
    QStringList out;
    // Splits at a full stop followed by blanks or the end: "Wait. Staff called." gives "Wait" and
    // "Staff called"; "3.5" stays whole.
    for (const QString &s : text.split(QRegularExpression(QStringLiteral("\\.(\\s+|$)")), Qt::SkipEmptyParts))
        if (const QString t = s.simplified(); !t.isEmpty())
            out << t;
    return out;
}

} // namespace

StoreWaitVoice::StoreWaitVoice(QObject *parent, std::function<QString()> waiting)
    : QObject(parent)
    , m_waiting(std::move(waiting))
{
}

StoreWaitVoice::~StoreWaitVoice()
{
    // a clock handed in may be gone already; its wake dies with it
    if (m_systemClock)
        m_systemClock->cancelWake();
}

void StoreWaitVoice::setClock(WaitClock *clock)
{
    // The pending wake on the old clock is cancelled before the switch, so it never says anything.
    this->clock().cancelWake();
    m_clock = clock;
}

WaitClock &StoreWaitVoice::clock()
{
    if (m_clock)
        return *m_clock;
    if (!m_systemClock)
        m_systemClock = std::make_unique<SystemWaitClock>();
    return *m_systemClock;
}

void StoreWaitVoice::tell(const QString &line, bool kept)
{
    if (!accessMode().on() || line.trimmed().isEmpty())
        return;
    m_breath << line;
    m_kept = m_kept || kept;
    // Only the first tell in a turn schedules breathe; later lines join the same breath.
    if (std::exchange(m_breathing, true))
        return;
    QTimer::singleShot(0, this, [this] { breathe(); });
}

void StoreWaitVoice::cover(const QString &words)
{
    const QStringList said = sentencesOf(m_coverSaid);
    m_coverSaid = words;
    QStringList fresh;
    // After "Wait." a cover of "Wait. Staff called." tells only "Staff called.". m_coverSaid
    // changes even when the mode is off.
    for (const QString &s : sentencesOf(words))
        if (!said.contains(s))
            fresh << s;
    if (fresh.isEmpty() || !accessMode().on())
        return;
    m_urgent = true;
    tell(fresh.join(QStringLiteral(". ")) + QLatin1Char('.'), true);
}

void StoreWaitVoice::breathe()
{
    m_breathing = false;
    QStringList said;
    // The same sentence from several lines is said once.
    for (const QString &line : std::exchange(m_breath, {}))
        for (const QString &s : sentencesOf(line))
            if (!said.contains(s))
                said << s;
    // The flags clear even when nothing is said, so they never leak into the next breath.
    const bool kept = std::exchange(m_kept, false);
    const bool urgent = std::exchange(m_urgent, false);
    if (said.isEmpty() || !accessMode().on())
        return;
    // Urgent wins over kept, and kept wins over notice.
    accessMode().say(said.join(QStringLiteral(". ")) + QLatin1Char('.'), urgent ? SpeechKind::Urgent
                                                                         : kept ? SpeechKind::Kept
                                                                                : SpeechKind::Notice);
    restartCount();
}

void StoreWaitVoice::restartCount()
{
    if (!accessMode().on() || m_waiting().isEmpty()) {
        clock().cancelWake();
        return;
    }
    clock().wakeIn(kSayAgainMs, [this] { sayAgain(); });
}

void StoreWaitVoice::sayAgain()
{
    if (m_breathing)
        return; // words about to be said now start the count again
    const QString words = m_waiting();
    if (!accessMode().on() || words.isEmpty())
        return; // no longer waiting: nothing set again
    accessMode().say(words, SpeechKind::Notice);
    // Repeats chain every kSayAgainMs for as long as m_waiting returns words.
    restartCount();
}
