#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class WaitClock;

// What the barrier-free mode says while the kiosk waits for its store. Each line the order
// screen shows of it (the pause, the cover's words, staff called, ordering back) is said; the
// lines of one moment go out as one breath, each sentence once, and a sentence the cover said
// already is not said again when its words grow. While the kiosk still waits, what it waits
// with is said again kSayAgainMs after the last words or key: a listener is never left long
// without a word.
class StoreWaitVoice : public QObject
{
public:
    // `waiting` says what the screen waits with now (empty: it does not wait).
    explicit StoreWaitVoice(QObject *parent, std::function<QString()> waiting);
    ~StoreWaitVoice() override;

    static constexpr int kSayAgainMs = 15000;

    // The clock the words are said again on (tests hand theirs; nullptr: the real one).
    void setClock(WaitClock *clock);
    // A line of the screen's, said in the next breath (`kept`: a payment's outcome).
    void tell(const QString &line, bool kept = false);
    // The cover's words now (empty: none); their sentences not said yet are told before what
    // the screen under the cover still had to say (a dialog that closed, the cart): that goes.
    void cover(const QString &words);
    // A key of the mode was handled, or the mode began: the time to the next words starts again
    // (when the screen waits).
    void restartCount();

private:
    void breathe();
    void sayAgain();
    WaitClock &clock();

    std::function<QString()> m_waiting;
    WaitClock *m_clock = nullptr;
    std::unique_ptr<WaitClock> m_systemClock;
    QStringList m_breath;
    bool m_kept = false;
    bool m_urgent = false;    // the breath holds the cover's words
    bool m_breathing = false; // the breath is set for the next turn of the event loop
    QString m_coverSaid;
};
