#pragma once

#include <QObject>
#include <QStringList>

class QTextToSpeech;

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

// Qt TextToSpeech over speech-dispatcher (espeak-ng voices). The engine is made at the first
// line; without one (no speech-dispatcher) the lines are logged and dropped.
class TtsSpeaker final
    : public QObject
    , public Speaker
{
    Q_OBJECT
public:
    TtsSpeaker();
    ~TtsSpeaker() override;
    void say(const QString &line, bool english, bool interrupt) override;
    void setRate(double rate) override;
    void setVolume(double volume) override;

private:
    void next();
    bool ensureEngine();

    QTextToSpeech *m_tts = nullptr;
    bool m_failed = false;
    QList<std::pair<QString, bool>> m_queue;
    double m_rate = 0, m_volume = 0.8;
    int m_language = -1; // 0 Korean, 1 English: the locale set last
};
