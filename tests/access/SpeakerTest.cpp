#include "access/Speaker.h"
#include "support/WaitUntil.h"

#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__)
// While one lives, what this thread allocates is no leak to LeakSanitizer.
using LeftOnPurpose = __lsan::ScopedDisabler;
#else
struct LeftOnPurpose
{
};
#endif

// An engine that takes each line at once, except "no answer", on which it does not come back
// until the test lets it (speech-dispatcher waiting on an audio device that is gone).
struct Heard
{
    QMutex mutex;
    QStringList lines;
    QSemaphore answer;
    QStringList copy()
    {
        QMutexLocker lock(&mutex);
        return lines;
    }
};

class HangingEngine final : public SpeechEngine
{
public:
    explicit HangingEngine(Heard &heard)
        : m_heard(heard)
    {
    }
    bool start(const std::function<void()> &) override { return true; }
    void say(const QString &line, bool) override
    {
        {
            QMutexLocker lock(&m_heard.mutex);
            m_heard.lines << line;
        }
        if (line == QLatin1String("no answer"))
            m_heard.answer.acquire();
    }
    void stop() override {}
    bool idle() const override { return true; }
    void setRate(double) override {}
    void setVolume(double) override {}

private:
    Heard &m_heard;
};

// The voice never holds up the screens: a line said while the engine hangs returns at once;
// once the engine has not answered for a while lines are dropped rather than piled up, and it
// speaks again once the engine answers.
TEST(Speaker, AnEngineThatDoesNotAnswerNeverHoldsUpTheScreens)
{
    Heard heard;
    TtsSpeaker speaker([&] { return std::make_unique<HangingEngine>(heard); }, 200);
    speaker.say(QStringLiteral("one"), false, true);
    ASSERT_TRUE(waitUntil([&] { return heard.copy().size() == 1; }));
    speaker.say(QStringLiteral("no answer"), false, true);
    ASSERT_TRUE(waitUntil([&] { return heard.copy().size() == 2; }));
    QThread::msleep(400);        // the engine has been silent longer than the voice waits for it
    for (int i = 0; i < 50; ++i) // each returns: this test would hang otherwise
        speaker.say(QStringLiteral("dropped"), false, false);
    heard.answer.release();
    ASSERT_TRUE(waitUntil([&] {
        speaker.say(QStringLiteral("two"), false, true);
        return heard.copy().contains(QStringLiteral("two"));
    }));
    const QStringList lines = heard.copy();
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"one", "no answer", "two"}));
    EXPECT_FALSE(lines.contains(QStringLiteral("dropped")));
}

// A voice whose engine never answers still lets the kiosk end.
// The speaker then leaves its thread and worker behind on purpose (they cannot be deleted while
// the engine may still come back into them), and with them what they hold: LeakSanitizer is told
// to take what the speaker makes here as known, not as a leak.
TEST(Speaker, EndsWhileTheEngineHangs)
{
    auto heard = std::make_shared<Heard>(); // the hung thread outlives the test
    {
        std::unique_ptr<TtsSpeaker> speaker;
        {
            [[maybe_unused]] const LeftOnPurpose leftOnPurpose;
            speaker = std::make_unique<TtsSpeaker>([heard] { return std::make_unique<HangingEngine>(*heard); }, 200);
        }
        speaker->say(QStringLiteral("no answer"), false, true);
        ASSERT_TRUE(waitUntil([&] { return heard->copy().size() == 1; }));
    }
    heard->answer.release(); // the leftover thread ends with the process
}

} // namespace
