#include "access/Speaker.h"

#include "core/runtime/Log.h"

#include <QLocale>
#include <QMetaObject>
#include <QMutex>
#include <QTextToSpeech>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>

namespace {

// Milliseconds on a clock that only goes forward (never 0: 0 is "not in a command").
qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + 1;
}

// A line sent that the engine never began (speech-dispatcher dropped it) counts as said after
// this long, so the next one goes out.
constexpr int kBeginMs = 3000;
// How often the voice looks at an engine that gives no news (a line that never began).
constexpr int kPollMs = 100;
// A line cut: the next one goes out once the engine told of the cut, or after this long where
// it tells nothing (the line had not begun). Its news of the line cut must not be taken for
// news of the next line.
constexpr int kCutSettleMs = 200;

class QtSpeechEngine final : public SpeechEngine
{
public:
    ~QtSpeechEngine() override { delete m_tts; }
    bool start(const std::function<void()> &changed) override
    {
        const QStringList engines = QTextToSpeech::availableEngines();
        const QString engine = engines.contains(QStringLiteral("speechd")) ? QStringLiteral("speechd") : QString();
        m_tts = new QTextToSpeech(engine);
        if (m_tts->state() == QTextToSpeech::Error) {
            // speech-dispatcher's plugin gives up when it has no voice for the process's locale
            // (a kiosk started in the C locale): one of ours is taken instead, and the plugin's
            // error stands only until its first line begins
            const QString why = m_tts->errorString();
            auto take = [this](QLocale::Language language, QLocale::Territory territory) {
                m_tts->setLocale(QLocale(language, territory));
                return m_tts->locale().language() == language; // the voice it has now
            };
            m_language = take(QLocale::Korean, QLocale::SouthKorea)      ? 0
                         : take(QLocale::English, QLocale::UnitedStates) ? 1
                                                                         : -1;
            if (m_language < 0) {
                m_failure = QStringLiteral("%1: %2").arg(engines.join(QLatin1Char(',')), why);
                return false;
            }
            m_startError = true;
        }
        QObject::connect(m_tts, &QTextToSpeech::stateChanged, m_tts, [this, changed](QTextToSpeech::State s) {
            if (s != QTextToSpeech::Error)
                m_startError = false;
            changed();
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
    State state() const override
    {
        switch (m_tts->state()) {
        case QTextToSpeech::Ready: return State::Ready;
        case QTextToSpeech::Error: return m_startError ? State::Ready : State::Broken;
        default: return State::Speaking;
        }
    }
    void setRate(double rate) override { m_tts->setRate(rate); }
    void setVolume(double volume) override { m_tts->setVolume(volume); }
    QString failure() const override { return m_failure; }

private:
    QTextToSpeech *m_tts = nullptr;
    QString m_failure;
    int m_language = -1;       // 0 Korean, 1 English: the locale set last
    bool m_startError = false; // the plugin's error at its start, with a voice of ours set since
};

} // namespace

std::unique_ptr<SpeechEngine> makeTtsEngine()
{
    return std::make_unique<QtSpeechEngine>();
}

// Lives on the voice's thread: the engine and the line it says. The queue is shared with the
// screens' thread, which puts lines in and cuts those of a kind it puts out of date.
class SpeechWorker final : public QObject
{
public:
    struct Line
    {
        QString text;
        bool english = false;
        SpeechKind kind = SpeechKind::Notice;
    };

    SpeechWorker(TtsSpeaker::EngineFactory factory, int retryMs)
        : m_factory(std::move(factory))
        , m_retryMs(retryMs)
    {
        m_poll = new QTimer(this); // moves to the voice's thread with its worker
        m_poll->setSingleShot(true);
        QObject::connect(m_poll, &QTimer::timeout, this, [this] { pump(); });
    }

    // Shared with the screens' thread, under `mutex`.
    mutable QMutex mutex;
    QList<Line> queue;
    bool playing = false;             // a line is with the engine
    SpeechKind playingKind{};         // and of this kind
    bool cutPlaying = false;          // a newer line put it out of date
    std::atomic<qint64> busySince{0}; // since when the engine has been inside a command (0: not)
    std::atomic<bool> wakeQueued{false};

    void wake()
    {
        wakeQueued = false;
        pump();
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
    void finish()
    {
        m_poll->stop();
        m_engine.reset();
    }

private:
    template <typename F> void call(F f)
    {
        busySince = nowMs();
        f();
        busySince = 0;
    }

    // The next step: an engine made where there is none, a line that ended let go, a line cut,
    // the next line sent.
    void pump()
    {
        if (!ensureEngine())
            return;
        bool cut = false;
        {
            QMutexLocker lock(&mutex);
            cut = std::exchange(cutPlaying, false) && playing;
        }
        if (cut) {
            call([&] { m_engine->stop(); });
            m_cutting = true;
            m_cutNews = false;
            m_cutAt = nowMs();
        }
        const SpeechEngine::State state = m_engine->state();
        if (state == SpeechEngine::State::Broken) {
            missing(QStringLiteral("it failed"));
            m_engine.reset();
            m_failedAt = nowMs();
            letGo();
            m_poll->start(m_retryMs);
            return;
        }
        if (state == SpeechEngine::State::Speaking) {
            m_spoke = true;
            if (std::exchange(m_toldMissing, false))
                SetErrorLog(QStringLiteral("voice: the speech engine answers again"));
            m_poll->start(kPollMs); // its end comes as news; the poll only guards a lost one
            return;
        }
        // the engine is ready: the line with it ended, was cut, or never began
        if (m_playing && m_cutting && !m_cutNews && nowMs() - m_cutAt < kCutSettleMs) {
            m_poll->start(kPollMs);
            return;
        }
        if (m_playing && !m_spoke && !m_cutting && !m_news && nowMs() - m_sentAt < kBeginMs) {
            m_poll->start(kPollMs);
            return;
        }
        if (m_playing)
            letGo();
        Line line;
        {
            QMutexLocker lock(&mutex);
            if (queue.isEmpty())
                return;
            line = queue.takeFirst();
            playing = true;
            playingKind = line.kind;
        }
        m_playing = true;
        m_spoke = m_cutting = m_news = false;
        m_sentAt = nowMs();
        call([&] { m_engine->say(line.text, line.english); });
        m_poll->start(kPollMs);
    }

    // No engine, or one that failed: told once, until a line is heard again (an engine that
    // starts and fails at each line is no engine either).
    void missing(const QString &why)
    {
        if (std::exchange(m_toldMissing, true))
            return;
        SetErrorLog(QStringLiteral("voice: no speech engine (%1); it is tried again every %2 s, and the log says "
                                   "when it answers")
                        .arg(why.isEmpty() ? QStringLiteral("none made") : why)
                        .arg(m_retryMs / 1000.0));
    }

    void letGo()
    {
        m_playing = m_spoke = m_cutting = false;
        QMutexLocker lock(&mutex);
        playing = cutPlaying = false;
    }

    // An engine to speak with; without one (none yet, or it failed less than retryMs ago) the
    // lines that can wait stay, the others are dropped, and it is tried again later.
    bool ensureEngine()
    {
        if (m_engine)
            return true;
        if (m_failedAt == 0 || nowMs() - m_failedAt >= m_retryMs) {
            std::unique_ptr<SpeechEngine> engine = m_factory();
            bool started = false;
            call([&] {
                started = engine->start([this] {
                    m_news = true;
                    m_cutNews = m_cutting;
                    pump();
                });
            });
            if (started) {
                m_failedAt = 0;
                m_engine = std::move(engine);
                call([&] {
                    m_engine->setRate(m_rate);
                    m_engine->setVolume(m_volume);
                });
                return true;
            }
            missing(engine->failure());
            m_failedAt = nowMs();
        }
        bool waiting = false;
        {
            QMutexLocker lock(&mutex);
            for (qsizetype i = 0; i < queue.size();) {
                if (keptWhenStuck(queue[i].kind)) {
                    ++i;
                    continue;
                }
                SetErrorLog(QStringLiteral("voice (not spoken): ") + queue[i].text);
                queue.removeAt(i);
            }
            waiting = !queue.isEmpty();
        }
        if (waiting)
            m_poll->start(qMax<qint64>(1, m_retryMs - (nowMs() - m_failedAt)));
        return false;
    }

    TtsSpeaker::EngineFactory m_factory;
    int m_retryMs;
    std::unique_ptr<SpeechEngine> m_engine;
    qint64 m_failedAt = 0;      // when the engine last could not be made (0: it could)
    bool m_toldMissing = false; // the log says no engine is there, and no line was heard since
    QTimer *m_poll = nullptr;
    // the line with the engine: whether it was seen speaking, is being cut, or the engine gave any
    // news since it was sent (its begin and end may both have passed before a look)
    bool m_playing = false, m_spoke = false, m_cutting = false, m_news = false;
    bool m_cutNews = false; // the engine gave news since the line was cut
    qint64 m_cutAt = 0;
    qint64 m_sentAt = 0;
    double m_rate = 0, m_volume = 0.8;
};

namespace {

// How long the voice's end waits for its engine to come back.
constexpr int kEndMs = 2000;

// The threads of voices whose engine had not come back when their speaker went. Each ends once
// its engine answers (its worker goes with it); those that have ended by the process's exit are
// deleted then, and one whose engine never answers is left to the end of the process.
class LeftThreads
{
public:
    static void add(QThread *thread)
    {
        static LeftThreads left;
        QMutexLocker lock(&left.m_mutex);
        left.m_threads << thread;
    }
    ~LeftThreads()
    {
        for (QThread *thread : std::as_const(m_threads))
            if (thread->wait(kEndMs))
                delete thread;
    }

private:
    QMutex m_mutex;
    QList<QThread *> m_threads;
};

} // namespace

TtsSpeaker::TtsSpeaker(EngineFactory factory, int stuckMs, int retryMs)
    : m_stuckMs(stuckMs)
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("voice"));
    m_worker = new SpeechWorker(std::move(factory), retryMs);
    m_worker->moveToThread(m_thread);
    // the worker goes on its own thread as that ends, whenever it does (~TtsSpeaker)
    QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

TtsSpeaker::~TtsSpeaker()
{
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker] { w->finish(); }, Qt::QueuedConnection);
    m_thread->quit();
    if (m_thread->wait(kEndMs)) {
        delete m_thread; // its worker went as it ended
        return;
    }
    // the engine never came back: the thread ends when it does, or with the process
    SetErrorLog(QStringLiteral("voice: the speech engine did not stop"));
    LeftThreads::add(m_thread);
}

bool TtsSpeaker::stuck()
{
    const qint64 since = m_worker->busySince;
    const bool isStuck = since > 0 && nowMs() - since > m_stuckMs;
    if (isStuck && !m_toldStuck)
        SetErrorLog(QStringLiteral("voice: the speech engine does not answer; lines are dropped until it does, "
                                   "save those that must be heard"));
    if (!isStuck && m_toldStuck)
        SetErrorLog(QStringLiteral("voice: the speech engine answers again"));
    m_toldStuck = isStuck;
    return isStuck;
}

void TtsSpeaker::wake()
{
    if (m_worker->wakeQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker] { w->wake(); }, Qt::QueuedConnection);
}

void TtsSpeaker::say(const QString &line, bool english, SpeechKind kind)
{
    if (stuck() && !keptWhenStuck(kind))
        return;
    {
        QMutexLocker lock(&m_worker->mutex);
        QList<SpeechWorker::Line> &queue = m_worker->queue;
        queue.removeIf([kind](const SpeechWorker::Line &l) { return cuts(kind, l.kind); });
        if (m_worker->playing && cuts(kind, m_worker->playingKind))
            m_worker->cutPlaying = true;
        queue.append({line, english, kind});
        // an engine that does not answer leaves the oldest behind, those that can go first
        while (queue.size() > kMaxWaiting) {
            qsizetype drop = 0;
            for (qsizetype i = 0; i < queue.size(); ++i)
                if (!keptWhenStuck(queue[i].kind)) {
                    drop = i;
                    break;
                }
            queue.removeAt(drop);
        }
    }
    wake();
}

bool TtsSpeaker::quiet() const
{
    QMutexLocker lock(&m_worker->mutex);
    return m_worker->queue.isEmpty() && !m_worker->playing;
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
