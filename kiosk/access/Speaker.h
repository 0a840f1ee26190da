#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

// The voice of the barrier-free mode. say() queues a line; interrupt drops what is queued or
// being spoken first (a focus move cuts the line before it).
class Speaker
{
public:
    virtual ~Speaker() = default;
    virtual void say(const QString &line, bool english, bool interrupt) = 0;
    virtual void setRate(double rate) = 0;     // -1 .. 1, 0 the voice's own
    virtual void setVolume(double volume) = 0; // 0 .. 1
};

// Keeps the spoken lines in order instead of speaking them (tests, screen renders).
class RecordingSpeaker final : public Speaker
{
public:
    void say(const QString &line, bool, bool) override { lines << line; }
    void setRate(double r) override { rate = r; }
    void setVolume(double v) override { volume = v; }
    QStringList lines;
    double rate = 0;
    double volume = 0;
};

// What speaks: made, used and deleted on the voice's own thread. say() starts a line; the
// engine calls ready() when it is free for the next one.
class SpeechEngine
{
public:
    virtual ~SpeechEngine() = default;
    virtual bool start(const std::function<void()> &ready) = 0; // false: no engine on this machine
    virtual void say(const QString &line, bool english) = 0;
    virtual void stop() = 0;
    virtual bool idle() const = 0;
    virtual void setRate(double rate) = 0;
    virtual void setVolume(double volume) = 0;
};

// Qt TextToSpeech over speech-dispatcher (espeak-ng voices).
std::unique_ptr<SpeechEngine> makeTtsEngine();

class SpeechWorker;
class QThread;

// The voice, on a thread of its own: speech-dispatcher answers each command before the call
// returns, and one that never answers (an audio device gone) must leave the screens and the
// payment going. A line comes to the engine in order; while the engine has not come back from a
// command for kStuckMs, lines are dropped (and logged once) instead of piling up. The engine is
// made at the first line; without one the lines are logged and dropped.
class TtsSpeaker final : public Speaker
{
public:
    using EngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;
    explicit TtsSpeaker(EngineFactory factory = makeTtsEngine, int stuckMs = kStuckMs);
    ~TtsSpeaker() override;
    void say(const QString &line, bool english, bool interrupt) override;
    void setRate(double rate) override;
    void setVolume(double volume) override;

    static constexpr int kStuckMs = 4000;

private:
    bool stuck();
    QThread *m_thread = nullptr;
    SpeechWorker *m_worker = nullptr;
    int m_stuckMs;
    bool m_toldStuck = false;
};
