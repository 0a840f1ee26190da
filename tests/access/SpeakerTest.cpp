#include "HeardVoice.h"

#include "access/Speaker.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <QMutex>
#include <atomic>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// What the engine did, as a listener hears it: "start X" when a line begins, "end X" when it
// was said whole, "cut X" when it was stopped.
struct Heard
{
    QMutex mutex;
    QStringList events;
    QSemaphore answer;
    int made = 0;     // engines made
    QStringList slow; // lines said for 1.5 s (the test says the next one while they are heard)
    void add(const QString &e)
    {
        QMutexLocker lock(&mutex);
        events << e;
    }
    QStringList copy()
    {
        QMutexLocker lock(&mutex);
        return events;
    }
    // The lines said whole, in order.
    QStringList whole()
    {
        QStringList out;
        for (const QString &e : copy())
            if (e.startsWith(QLatin1String("end ")))
                out << e.mid(4);
        return out;
    }
};

// An engine that speaks each line for 10 ms a character (the slow ones longer), tells its state changes later as
// speech-dispatcher does, and does not come back from "no answer" until the test lets it (an
// audio device gone). With failStarts it cannot be made that many times first.
class TimedEngine final : public SpeechEngine
{
public:
    explicit TimedEngine(Heard &heard)
        : m_heard(heard)
    {
    }
    ~TimedEngine() override
    {
        delete m_timer;
        m_heard.add(QStringLiteral("engine deleted"));
    }
    bool start(const std::function<void()> &changed) override
    {
        m_changed = changed;
        m_timer = new QTimer;
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] {
            m_heard.add(QStringLiteral("end ") + m_line);
            news(State::Ready);
        });
        return true;
    }
    void say(const QString &line, bool) override
    {
        if (line == QLatin1String("no answer")) {
            m_heard.add(QStringLiteral("asked ") + line);
            m_heard.answer.acquire();
        }
        if (line == QLatin1String("break")) {
            news(State::Broken);
            return;
        }
        m_line = line;
        m_heard.add(QStringLiteral("start ") + line);
        news(State::Speaking);
        QMutexLocker lock(&m_heard.mutex);
        m_timer->start(m_heard.slow.contains(line) ? 1500 : int(line.size()) * 10);
    }
    void stop() override
    {
        if (!m_timer->isActive())
            return;
        m_timer->stop();
        m_heard.add(QStringLiteral("cut ") + m_line);
        news(State::Ready);
    }
    State state() const override { return m_state; }
    void setRate(double) override {}
    void setVolume(double) override {}

private:
    void news(State s)
    {
        QTimer::singleShot(5, m_timer, [this, s] {
            m_state = s;
            m_changed();
        });
    }
    Heard &m_heard;
    std::function<void()> m_changed;
    QTimer *m_timer = nullptr;
    QString m_line;
    State m_state = State::Ready;
};

using K = SpeechKind;

// The kiosk's own next line never cuts what is being said: the cash dialog's words, then the
// focus on its cancel key and the notes counted are all heard whole, in order (each line cut
// the one before it, so "결제금액 만 칠천 원" was lost and the counts never came through). A
// key's line is cut by a newer one it puts out of date, and one still waiting is dropped for it.
TEST(Speaker, EachLineIsHeardWholeUnlessANewerOnePutsItOutOfDate)
{
    Heard heard;
    TtsSpeaker speaker([&] { return std::make_unique<TimedEngine>(heard); });
    speaker.say(QStringLiteral("현금 결제. 결제금액 만 칠천 원. 투입금액 영 원. 남은금액 만 칠천 원"), false,
                K::Notice);
    speaker.say(QStringLiteral("취소, 버튼, 한 개 중 첫 번째"), false, K::Focus);
    speaker.say(QStringLiteral("투입금액 만 원, 남은금액 칠천 원"), false, K::Kept);
    speaker.say(QStringLiteral("투입금액 이만 원, 거스름돈 삼천 원"), false, K::Kept);
    speaker.say(QStringLiteral("장바구니, 콜라 한 개"), false, K::Cart);
    speaker.say(QStringLiteral("장바구니, 콜라 두 개"), false, K::Cart); // the one before it waits yet: dropped
    ASSERT_TRUE(waitUntil([&] { return speaker.quiet(); }));
    EXPECT_EQ(heard.whole(), (QStringList{"현금 결제. 결제금액 만 칠천 원. 투입금액 영 원. 남은금액 만 칠천 원",
                                          "취소, 버튼, 한 개 중 첫 번째", "투입금액 만 원, 남은금액 칠천 원",
                                          "투입금액 이만 원, 거스름돈 삼천 원", "장바구니, 콜라 두 개"}))
        << heard.copy().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(heard.copy().filter(QStringLiteral("cut ")).isEmpty());

    // a focus line being said is cut by the next key's focus line, the help by the focus of the
    // key after it; the order's end being said is not
    heard.slow = QStringList{"김치찌개 팔천 원, 버튼, 열세 개 중 다섯 번째", "주문 완료. 신용카드, 교환권을 가져가세요",
                             "주문 화면. 장바구니가 비었습니다. 위아래 화살표 키로 움직이고"};
    speaker.say(QStringLiteral("주문 화면. 장바구니가 비었습니다. 위아래 화살표 키로 움직이고"), false, K::Key);
    ASSERT_TRUE(waitUntil([&] { return heard.copy().last().startsWith(QStringLiteral("start 주문 화면")); }));
    speaker.say(QStringLiteral("김치찌개 팔천 원, 버튼, 열세 개 중 다섯 번째"), false, K::Focus);
    ASSERT_TRUE(waitUntil([&] { return heard.copy().last().startsWith(QStringLiteral("start 김치찌개")); }))
        << heard.copy().join(QLatin1Char('\n')).toStdString();
    speaker.say(QStringLiteral("콜라 이천 원, 버튼, 열세 개 중 여섯 번째"), false, K::Focus);
    speaker.say(QStringLiteral("주문 완료. 신용카드, 교환권을 가져가세요"), false, K::Kept);
    ASSERT_TRUE(waitUntil([&] { return heard.copy().last().startsWith(QStringLiteral("start 주문 완료")); }))
        << heard.copy().join(QLatin1Char('\n')).toStdString();
    speaker.say(QStringLiteral("쉬운 주문을 마칩니다."), false, K::Kept);
    speaker.say(QStringLiteral("한국어, 버튼, 열세 개 중 첫 번째"), false, K::Focus);
    ASSERT_TRUE(waitUntil([&] { return speaker.quiet(); }));
    EXPECT_EQ(
        heard.copy().mid(heard.copy().indexOf(
            QStringLiteral("start 주문 화면. 장바구니가 비었습니다. 위아래 화살표 키로 움직이고"))),
        (QStringList{"start 주문 화면. 장바구니가 비었습니다. 위아래 화살표 키로 움직이고",
                     "cut 주문 화면. 장바구니가 비었습니다. 위아래 화살표 키로 움직이고",
                     "start 김치찌개 팔천 원, 버튼, 열세 개 중 다섯 번째",
                     "cut 김치찌개 팔천 원, 버튼, 열세 개 중 다섯 번째",
                     "start 콜라 이천 원, 버튼, 열세 개 중 여섯 번째", "end 콜라 이천 원, 버튼, 열세 개 중 여섯 번째",
                     "start 주문 완료. 신용카드, 교환권을 가져가세요", "end 주문 완료. 신용카드, 교환권을 가져가세요",
                     "start 쉬운 주문을 마칩니다.", "end 쉬운 주문을 마칩니다.",
                     "start 한국어, 버튼, 열세 개 중 첫 번째", "end 한국어, 버튼, 열세 개 중 첫 번째"}))
        << heard.copy().join(QLatin1Char('\n')).toStdString();
}

// The voice never holds up the screens: a line said while the engine hangs returns at once;
// once the engine has not answered for a while lines are dropped rather than piled up, save
// the kept ones (the order's end, the mode's end), which are said once it answers.
TEST(Speaker, AnEngineThatDoesNotAnswerNeverHoldsUpTheScreensAndTheKeptLinesComeAfter)
{
    Heard heard;
    TtsSpeaker speaker([&] { return std::make_unique<TimedEngine>(heard); }, 200);
    speaker.say(QStringLiteral("one"), true, K::Notice);
    speaker.say(QStringLiteral("no answer"), true, K::Notice);
    // the voice is inside its command to the engine: from then on, however busy the machine,
    // the sleep makes the engine silent longer than the voice waits for it
    ASSERT_TRUE(waitUntil([&] { return heard.copy().contains(QStringLiteral("asked no answer")); }));
    QThread::msleep(400);
    for (int i = 0; i < 50; ++i) // each returns: this test would hang otherwise
        speaker.say(QStringLiteral("dropped"), true, i % 2 ? K::Focus : K::Notice);
    speaker.say(QStringLiteral("Order complete. Please take your card and your order voucher"), true, K::Kept);
    speaker.say(QStringLiteral("Easy order is off."), true, K::Kept);
    EXPECT_FALSE(speaker.quiet());
    heard.answer.release();
    ASSERT_TRUE(waitUntil([&] { return speaker.quiet(); }));
    speaker.say(QStringLiteral("two"), true, K::Focus);
    ASSERT_TRUE(waitUntil([&] { return speaker.quiet(); }));
    EXPECT_EQ(heard.whole(),
              (QStringList{"one", "no answer", "Order complete. Please take your card and your order voucher",
                           "Easy order is off.", "two"}))
        << heard.copy().join(QLatin1Char('\n')).toStdString();
}

// A voice that cannot be made, or that breaks, is made again: the kept lines wait for it, the
// others said meanwhile are dropped.
TEST(Speaker, AVoiceThatFailsIsTriedAgain)
{
    Heard heard;
    int fails = 1;
    TtsSpeaker speaker(
        [&]() -> std::unique_ptr<SpeechEngine> {
            struct NoEngine : SpeechEngine
            {
                bool start(const std::function<void()> &) override { return false; }
                void say(const QString &, bool) override {}
                void stop() override {}
                State state() const override { return State::Broken; }
                void setRate(double) override {}
                void setVolume(double) override {}
            };
            QMutexLocker lock(&heard.mutex);
            ++heard.made;
            if (fails-- > 0)
                return std::make_unique<NoEngine>();
            return std::make_unique<TimedEngine>(heard);
        },
        TtsSpeaker::kStuckMs, 200);
    speaker.say(QStringLiteral("쉬운 주문을 시작합니다."), false, K::Notice);
    speaker.say(QStringLiteral("투입금액 이만 원, 거스름돈 삼천 원"), false, K::Kept);
    ASSERT_TRUE(waitUntil([&] { return speaker.quiet(); }));
    EXPECT_EQ(heard.whole(), QStringList{"투입금액 이만 원, 거스름돈 삼천 원"});
    speaker.say(QStringLiteral("break"), false, K::Notice); // the engine fails under this line
    speaker.say(QStringLiteral("주문 완료"), false, K::Kept);
    ASSERT_TRUE(waitUntil([&] { return speaker.quiet(); }));
    speaker.say(QStringLiteral("주문 화면"), false, K::Notice);
    ASSERT_TRUE(waitUntil([&] { return speaker.quiet(); }));
    EXPECT_EQ(heard.whole(), (QStringList{"투입금액 이만 원, 거스름돈 삼천 원", "주문 완료", "주문 화면"}))
        << heard.copy().join(QLatin1Char('\n')).toStdString();
    QMutexLocker lock(&heard.mutex);
    EXPECT_EQ(heard.made, 3);
}

// A voice whose engine never answers still lets the kiosk end. The speaker leaves its thread
// behind (the engine may still come back into it); once the engine answers, that thread ends
// and takes its worker and engine with it, and the process's exit deletes the thread (under
// the sanitizer a leftover would be a leak).
TEST(Speaker, EndsWhileTheEngineHangs)
{
    auto heard = std::make_shared<Heard>(); // the hung thread outlives the speaker
    {
        TtsSpeaker speaker([heard] { return std::make_unique<TimedEngine>(*heard); }, 200);
        speaker.say(QStringLiteral("no answer"), false, K::Notice);
        ASSERT_TRUE(waitUntil([&] { return heard->copy().contains(QStringLiteral("asked no answer")); }));
    }
    EXPECT_FALSE(heard->copy().contains(QStringLiteral("engine deleted")));
    heard->answer.release();
    EXPECT_TRUE(waitUntil([&] { return heard->copy().contains(QStringLiteral("engine deleted")); }));
}

// The kiosk's voice as it runs: Qt TextToSpeech over a speech-dispatcher whose module writes
// each line with its start and end. The cash dialog's words, the focus on its key and the
// notes counted come one after another and are each heard whole, in both languages; a focus
// line cut by the next one shows as cut.
TEST(Speaker, SpeechDispatcherHearsEachLineWhole)
{
    HeardVoice voice;
    if (const QString why = voice.start(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TtsSpeaker speaker;
    speaker.say(QStringLiteral("현금 결제. 결제금액 만 칠천 원"), false, K::Notice);
    speaker.say(QStringLiteral("취소, 버튼, 한 개 중 첫 번째"), false, K::Focus);
    speaker.say(QStringLiteral("투입금액 만 원, 남은금액 칠천 원"), false, K::Kept);
    speaker.say(QStringLiteral("Inserted 20,000 won, change 3,000 won"), true, K::Kept);
    ASSERT_TRUE(waitUntil([&] { return speaker.quiet() && voice.lines().size() == 4 && voice.quiet(); }))
        << voice.transcript().toStdString();
    EXPECT_EQ(voice.texts(),
              (QStringList{"현금 결제. 결제금액 만 칠천 원", "취소, 버튼, 한 개 중 첫 번째",
                           "투입금액 만 원, 남은금액 칠천 원", "Inserted 20,000 won, change 3,000 won"}));
    EXPECT_EQ(voice.cut(), QStringList()) << voice.transcript().toStdString();
    QStringList languages;
    for (const HeardVoice::Line &l : voice.lines())
        languages << l.language;
    EXPECT_EQ(languages, (QStringList{"ko", "ko", "ko", "en"}));
}

// speech-dispatcher stalls for longer than the voice waits for it, in the middle of an order's
// end: the screens go on, what the kiosk said meanwhile is dropped, save the completion words
// and the mode's end, which are heard once it answers again.
TEST(Speaker, LinesThatMatterAreHeardAfterSpeechDispatcherStalls)
{
    HeardVoice voice;
    if (const QString why = voice.start(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TtsSpeaker speaker(makeTtsEngine, 300);
    speaker.say(QStringLiteral("Card payment. Amount. 17,000 won"), true, K::Notice);
    ASSERT_TRUE(waitUntil([&] { return speaker.quiet() && voice.lines().size() == 1 && voice.quiet(); }))
        << voice.transcript().toStdString();
    voice.stall();
    speaker.say(QStringLiteral("Payment in progress"), true, K::Notice); // the voice waits on this one
    QThread::msleep(600);
    speaker.say(QStringLiteral("Order complete. Please take your card and your order voucher"), true, K::Kept);
    speaker.say(QStringLiteral("Close, button, 1 of 1"), true, K::Focus);
    speaker.say(QStringLiteral("Easy order is off."), true, K::Kept);
    QThread::msleep(300);
    voice.answer();
    ASSERT_TRUE(waitUntil([&] { return speaker.quiet() && voice.silentFor(500); })) << voice.transcript().toStdString();
    EXPECT_EQ(voice.texts(),
              (QStringList{"Card payment. Amount. 17,000 won", "Payment in progress",
                           "Order complete. Please take your card and your order voucher", "Easy order is off."}))
        << voice.transcript().toStdString();
    EXPECT_EQ(voice.cut(), QStringList()) << voice.transcript().toStdString();
}

// With no engine at all (none can be made, or one is made and fails at each line, as Qt's
// plugin does without a speech-dispatcher) the log says so once, however often the voice
// tries again, and never that it answers; once a line is heard again it says so, once.
TEST(Speaker, TheLogSaysOnceThatNoEngineIsThereAndThatItAnswersOnlyWhenOneDid)
{
    struct Broken : SpeechEngine
    {
        explicit Broken(bool starts)
            : starts(starts)
        {
        }
        bool start(const std::function<void()> &) override { return starts; }
        void say(const QString &, bool) override { asked = true; }
        void stop() override {}
        State state() const override { return asked ? State::Broken : State::Ready; }
        void setRate(double) override {}
        void setVolume(double) override {}
        bool starts;
        bool asked = false;
    };
    for (const bool starts : {false, true}) {
        SCOPED_TRACE(starts ? "an engine that fails at each line" : "no engine can be made");
        TestProgramFolder folder;
        Heard heard;
        std::atomic<bool> works{false};
        TtsSpeaker speaker(
            [&]() -> std::unique_ptr<SpeechEngine> {
                QMutexLocker lock(&heard.mutex);
                ++heard.made;
                if (works)
                    return std::make_unique<TimedEngine>(heard);
                return std::make_unique<Broken>(starts);
            },
            TtsSpeaker::kStuckMs, 20);
        auto made = [&] {
            QMutexLocker lock(&heard.mutex);
            return heard.made;
        };
        // the lines that wait for an engine keep the voice trying
        for (int n = 1; n <= 6; ++n)
            speaker.say(QStringLiteral("투입금액 %1만 원").arg(n), false, K::Kept);
        ASSERT_TRUE(waitUntil([&] { return made() >= 6; }));
        const QString before = folder.todaysLog();
        EXPECT_EQ(before.count(QStringLiteral("no speech engine")), 1) << before.toStdString();
        EXPECT_EQ(before.count(QStringLiteral("answers again")), 0) << before.toStdString();
        works = true;
        speaker.say(QStringLiteral("주문 완료"), false, K::Kept);
        ASSERT_TRUE(waitUntil([&] { return heard.whole().contains(QStringLiteral("주문 완료")); }));
        const QString after = folder.todaysLog();
        EXPECT_EQ(after.count(QStringLiteral("no speech engine")), 1) << after.toStdString();
        EXPECT_EQ(after.count(QStringLiteral("answers again")), 1) << after.toStdString();
    }
}

} // namespace
