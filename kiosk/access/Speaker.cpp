#include "access/Speaker.h"

#include "core/runtime/Log.h"

#include <QLocale>
#include <QMetaObject>
#include <QTextToSpeech>
#include <QThread>
#include <atomic>
#include <chrono>

namespace {

// Milliseconds on a clock that only goes forward (never 0: 0 is "not in a command").
qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + 1;
}

class QtSpeechEngine final : public SpeechEngine
{
public:
    ~QtSpeechEngine() override { delete m_tts; }
    bool start(const std::function<void()> &ready) override
    {
        const QStringList engines = QTextToSpeech::availableEngines();
        const QString engine = engines.contains(QStringLiteral("speechd")) ? QStringLiteral("speechd") : QString();
        m_tts = new QTextToSpeech(engine);
        if (m_tts->state() == QTextToSpeech::Error) {
            SetErrorLog(QStringLiteral("voice: no speech engine (%1)").arg(engines.join(QLatin1Char(','))));
            return false;
        }
        QObject::connect(m_tts, &QTextToSpeech::stateChanged, m_tts, [ready](QTextToSpeech::State s) {
            if (s == QTextToSpeech::Ready)
                ready();
        });
        return true;
    }
    void say(const QString &line, bool english) override
    {
        if (m_language != int(english)) {
            m_tts->setLocale(english ? QLocale(QLocale::English, QLocale::UnitedStates)
                                     : QLocale(QLocale::Korean, QLocale::SouthKorea));
            m_language = int(english);
        }
        m_tts->say(line);
    }
    void stop() override { m_tts->stop(); }
    bool idle() const override { return m_tts->state() == QTextToSpeech::Ready; }
    void setRate(double rate) override { m_tts->setRate(rate); }
    void setVolume(double volume) override { m_tts->setVolume(volume); }

private:
    QTextToSpeech *m_tts = nullptr;
    int m_language = -1; // 0 Korean, 1 English: the locale set last
};

} // namespace

std::unique_ptr<SpeechEngine> makeTtsEngine()
{
    return std::make_unique<QtSpeechEngine>();
}

// Lives on the voice's thread: the queue of lines and the engine.
class SpeechWorker final : public QObject
{
public:
    explicit SpeechWorker(TtsSpeaker::EngineFactory factory)
        : m_factory(std::move(factory))
    {
    }

    // Since when the engine has been inside a command (0: it is not).
    std::atomic<qint64> busySince{0};

    void say(const QString &line, bool english, bool interrupt)
    {
        if (!ensureEngine()) {
            SetErrorLog(QStringLiteral("voice (not spoken): ") + line);
            return;
        }
        if (interrupt) {
            m_queue.clear();
            call([&] { m_engine->stop(); });
        }
        m_queue.append({line, english});
        if (m_engine->idle())
            next();
    }
    void setRate(double rate)
    {
        m_rate = rate;
        if (m_engine)
            call([&] { m_engine->setRate(rate); });
    }
    void setVolume(double volume)
    {
        m_volume = volume;
        if (m_engine)
            call([&] { m_engine->setVolume(volume); });
    }
    void finish() { m_engine.reset(); }

private:
    template <typename F> void call(F f)
    {
        busySince = nowMs();
        f();
        busySince = 0;
    }
    bool ensureEngine()
    {
        if (m_engine || m_failed)
            return m_engine != nullptr;
        std::unique_ptr<SpeechEngine> engine = m_factory();
        bool started = false;
        call([&] { started = engine->start([this] { next(); }); });
        if (!started) {
            m_failed = true;
            return false;
        }
        m_engine = std::move(engine);
        call([&] {
            m_engine->setRate(m_rate);
            m_engine->setVolume(m_volume);
        });
        return true;
    }
    void next()
    {
        if (m_queue.isEmpty() || !m_engine)
            return;
        const auto [line, english] = m_queue.takeFirst();
        call([&] { m_engine->say(line, english); });
    }

private:
    TtsSpeaker::EngineFactory m_factory;
    std::unique_ptr<SpeechEngine> m_engine;
    bool m_failed = false;
    QList<std::pair<QString, bool>> m_queue;
    double m_rate = 0, m_volume = 0.8;
};

TtsSpeaker::TtsSpeaker(EngineFactory factory, int stuckMs)
    : m_stuckMs(stuckMs)
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("voice"));
    m_worker = new SpeechWorker(std::move(factory));
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

TtsSpeaker::~TtsSpeaker()
{
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker] { w->finish(); }, Qt::QueuedConnection);
    m_thread->quit();
    if (m_thread->wait(2000)) {
        delete m_worker;
        delete m_thread;
        return;
    }
    // the engine never came back: the thread is left to the end of the process
    SetErrorLog(QStringLiteral("voice: the speech engine did not stop"));
}

bool TtsSpeaker::stuck()
{
    const qint64 since = m_worker->busySince;
    const bool isStuck = since > 0 && nowMs() - since > m_stuckMs;
    if (isStuck && !m_toldStuck)
        SetErrorLog(QStringLiteral("voice: the speech engine does not answer; lines are dropped until it does"));
    if (!isStuck && m_toldStuck)
        SetErrorLog(QStringLiteral("voice: the speech engine answers again"));
    m_toldStuck = isStuck;
    return isStuck;
}

void TtsSpeaker::say(const QString &line, bool english, bool interrupt)
{
    if (stuck())
        return;
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, line, english, interrupt] { w->say(line, english, interrupt); }, Qt::QueuedConnection);
}

void TtsSpeaker::setRate(double rate)
{
    rate = qBound(-1.0, rate, 1.0);
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, rate] { w->setRate(rate); }, Qt::QueuedConnection);
}

void TtsSpeaker::setVolume(double volume)
{
    volume = qBound(0.0, volume, 1.0);
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, volume] { w->setVolume(volume); }, Qt::QueuedConnection);
}
