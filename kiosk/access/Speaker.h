#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

// What a line is decides what may cut it (cuts below). A key's own words go out of date at a
// newer line of the same sort (the control the focus left, a count pressed again, the cart
// before its next change); what the kiosk tells on its own (a screen, a message, an amount, the
// order's end) is never cut by its next line and waits for the line before it.
enum class SpeechKind {
    Focus,   // the control the keys are on
    Cart,    // the cart and its total after a change
    Changed, // what a key changed in a dialog (a count, a total, the next step's guide)
    Key,     // a key's own answer: help, repeat, volume, speed, "nothing to press"
    Notice,  // a screen's title and words, a dialog's message line, the reset warning, the start
    Kept,    // an amount counted, the change, a payment's result, the order's end, the mode's
             // end: also said once an engine that was stuck answers again
    Urgent,  // what the screen now stands on in place of what was there (the cover's words over a
             // dialog that closed): kept as Kept, and what waits or is being said of the screen
             // before goes, so it is heard next
};

// A line that waits for an engine that is stuck or missing, where others are dropped.
constexpr bool keptWhenStuck(SpeechKind kind)
{
    return kind == SpeechKind::Kept || kind == SpeechKind::Urgent;
}

// Whether a newer line puts an older one out of date: a line of a key's own goes at the next
// line of its kind, and the control the focus was on and a key's answer (the help, the volume)
// go at the next of either (the customer moved on, or asked for something else).
constexpr bool cuts(SpeechKind newer, SpeechKind older)
{
    // urgent words never cut the urgent words before them: each is what the screen said
    if (newer == SpeechKind::Urgent || older == SpeechKind::Urgent)
        return newer == SpeechKind::Urgent && older != SpeechKind::Urgent;
    auto keyOwn = [](SpeechKind k) { return k == SpeechKind::Focus || k == SpeechKind::Key; };
    if (newer == older)
        return newer != SpeechKind::Notice && newer != SpeechKind::Kept;
    return keyOwn(newer) && keyOwn(older);
}

// The voice of the barrier-free mode. say() queues a line after those before it, cutting only
// the lines that it puts out of date (cuts).
class Speaker
{
public:
    virtual ~Speaker() = default;
    virtual void say(const QString &line, bool english, SpeechKind kind) = 0;
    virtual void setRate(double rate) = 0;     // -1 .. 1, 0 the voice's own
    virtual void setVolume(double volume) = 0; // 0 .. 1
    // Nothing is being said or waits to be (a listener waits for it before the next key).
    virtual bool quiet() const { return true; }
};

// Keeps the spoken lines in order instead of speaking them (tests, screen renders).
class RecordingSpeaker final : public Speaker
{
public:
    void say(const QString &line, bool, SpeechKind kind) override
    {
        lines << line;
        kinds << kind;
    }
    void setRate(double r) override { rate = r; }
    void setVolume(double v) override { volume = v; }
    QStringList lines;
    QList<SpeechKind> kinds;
    double rate = 0;
    double volume = 0;
};

// What speaks: made, used and deleted on the voice's own thread. say() starts a line; the
// engine calls changed() whenever its state() changes.
class SpeechEngine
{
public:
    enum class State { Ready, Speaking, Broken };
    virtual ~SpeechEngine() = default;
    virtual bool start(const std::function<void()> &changed) = 0; // false: no engine on this machine
    virtual void say(const QString &line, bool english) = 0;
    virtual void stop() = 0;
    virtual State state() const = 0;
    virtual void setRate(double rate) = 0;
    virtual void setVolume(double volume) = 0;
    // Why start() found no engine, for the log.
    virtual QString failure() const { return {}; }
};

// Qt TextToSpeech over speech-dispatcher (espeak-ng voices).
std::unique_ptr<SpeechEngine> makeTtsEngine();

class SpeechWorker;
class QThread;

// The voice, on a thread of its own: speech-dispatcher answers each command before the call
// returns, and one that never answers (an audio device gone) must leave the screens and the
// payment going. Lines come to the engine one at a time, each once the one before it has
// ended (or was cut by a line of its kind). While the engine has not come back from a command
// for stuckMs, lines are dropped (logged once) instead of piling up, except the kept ones,
// which are said once it answers. The engine is made at the first line; one that cannot be
// made, or breaks, is made again retryMs later. The log tells once that no engine is there,
// and that it answers again only once a line was heard from it.
class TtsSpeaker final : public Speaker
{
public:
    using EngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;
    explicit TtsSpeaker(EngineFactory factory = makeTtsEngine, int stuckMs = kStuckMs, int retryMs = kRetryMs);
    ~TtsSpeaker() override;
    void say(const QString &line, bool english, SpeechKind kind) override;
    void setRate(double rate) override;
    void setVolume(double volume) override;
    bool quiet() const override;

    static constexpr int kStuckMs = 4000;
    static constexpr int kRetryMs = 3000;
    // Lines kept while the engine is stuck or missing, at most (the oldest go first).
    static constexpr int kMaxWaiting = 24;

private:
    bool stuck();
    void wake();
    QThread *m_thread = nullptr;
    SpeechWorker *m_worker = nullptr;
    int m_stuckMs;
    bool m_toldStuck = false;
};
