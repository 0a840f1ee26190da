/*
 * Tests the prompt-name table, the sound player, the voice script and the inactivity watchdog with
 * its timers. soundFileName maps a prompt number and a SoundConfig to a file name, and SoundPlayer
 * plays that name only if the file exists. The pure InactivityWatchdog gets one tick per second
 * and returns a WatchdogDecision. InactivityTimer feeds it from an IWatchdogScreens and carries
 * out each decision on those screens. HighlightTimer is checked on its own.
 */
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include "core/devices/InactivityWatchdog.h"
#include "core/devices/SoundPlayer.h"

#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

// Prompts 219 and 220 depend on the cash, Vorla and ticket flags, and every other number depends
// only on the number and the language. An empty want means no file, for example 234 in English, or
// any prompt in language 2.
TEST(SoundPlayer, PromptFileNames)
{
    struct Case
    {
        int n;
        int lang;
        bool cash;
        bool vorla;
        int ticket;
        const char *want;
    };
    // clang-format off
    const Case cases[] = {
        {201, 0, false, false, 0, "카드넣기.wav"},
        {201, 1, false, false, 0, "insertcard.wav"},
        {203, 1, false, false, 0, "applovalcomplete.WAV"},
        {211, 1, false, false, 0, "takechange.WAV"},
        {205, 1, false, false, 0, "카드결재확인.wav"}, // English uses the Korean file
        {224, 1, false, false, 0, "차량번호4자리.wav"},
        {230, 1, false, false, 0, "en신용출력완료.wav"},
        {233, 0, false, false, 0, "bn출력완료.wav"},
        {234, 0, false, false, 0, "BarcodeOK.wav"},
        {234, 1, false, false, 0, ""},
        {235, 1, false, false, 0, ""},
        {207, 0, false, false, 0, ""},
        {229, 1, false, false, 0, ""},
        {200, 0, false, false, 0, ""},
        {236, 0, false, false, 0, ""},
        {201, 2, false, false, 0, ""},
        {219, 0, true, true, 0, "결제요청-현금카드Vorla.wav"},
        {219, 1, true, true, 0, "paycashcardvorla.wav"},
        {219, 0, true, false, 0, "결제요청-현금카드.wav"},
        {219, 1, true, false, 0, "paycashcredit.wav"},
        {219, 0, false, true, 0, "결제요청-카드Vorla.wav"},
        {219, 1, false, true, 0, "paycardvorla.wav"},
        {219, 0, false, false, 0, "결제요청-카드.wav"},
        {219, 1, false, false, 0, "paycard.wav"},
        {220, 0, false, false, 1, "티켓.wav"},
        {220, 1, false, false, 1, "ticket.wav"},
        {220, 0, false, false, 2, "메뉴.wav"},
        {220, 1, false, false, 0, "menu.wav"},
    };
    // clang-format on
    for (const Case &c : cases) {
        // A fresh SoundConfig for each row means no flag from the previous row carries over.
        SoundConfig cfg;
        cfg.CURRENT_LANGUAGE = c.lang;
        cfg.useCASH_MACHINE = c.cash;
        cfg.useVorla = c.vorla;
        cfg.TICKET_OPTION = c.ticket;
        // The number and language are streamed so that a failure names its row.
        EXPECT_EQ(soundFileName(c.n, cfg), QString::fromUtf8(c.want)) << c.n << " lang " << c.lang;
    }
    // 31 plain prompts (54 names, shared ones once), 8 for 219, 4 for 220.
    EXPECT_EQ(allSoundFileNames().size(), 66);
}

TEST(SoundPlayer, PlaysExistingFilesOnlyAndNothingInDebug)
{
    // TestProgramFolder is a temporary program folder, and paths given to write and file are
    // relative to it. The WAV file holds only four bytes because the test checks only the source
    // that is set.
    TestProgramFolder folder;
    folder.write("wav/insertcard.wav", QByteArray("RIFF"));
    SoundConfig cfg;
    // The lambda captures cfg by reference, so each later change to cfg is seen by the next
    // SoundPlay.
    SoundPlayer player([&] { return cfg; });

    player.SoundPlay(201); // Korean file missing: silent
    EXPECT_TRUE(player.nrWave1.source().isEmpty());
    // The table maps 207 in Korean to an empty name, so the source is not touched.
    player.SoundPlay(207);
    EXPECT_TRUE(player.nrWave1.source().isEmpty());

    cfg.CURRENT_LANGUAGE = 1;
    // bDebug is a string, and "1" silences playback even though the English file now exists.
    cfg.bDebug = "1";
    player.SoundPlay(201);
    EXPECT_TRUE(player.nrWave1.source().isEmpty());

    cfg.bDebug = "0";
    player.SoundPlay(201);
    // The source is a local-file URL of the full path inside the program folder.
    EXPECT_EQ(player.nrWave1.source(), QUrl::fromLocalFile(folder.file("wav/insertcard.wav")));
}

TEST(SoundPlayer, MakeVoicesScriptCoversEveryPrompt)
{
    // The script is read as UTF-8 because several prompt names are Korean.
    QFile script(sourceFile(QStringLiteral("scripts/make-voices")));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(script.readAll());
    // A name counts only at the start of a line with '|' right after it, so a name found only
    // inside another entry fails.
    for (const QString &name : allSoundFileNames())
        EXPECT_TRUE(text.contains(QLatin1Char('\n') + name + QLatin1Char('|'))) << name.toStdString();
}

namespace {
struct Tick
{
    WatchdogScreen active;
    qint64 total;
    WatchdogDecision want;
};

// Builds an expected WatchdogDecision with its fields set in the order of the arguments.
WatchdogDecision decision(bool prompt, bool stop, WatchdogScreen post, WatchdogScreen label, bool visible, int secs)
{
    WatchdogDecision d;
    d.playPaymentRequest = prompt;
    d.stopTimer = stop;
    d.resetScreen = post;
    d.countdown = label;
    d.countdownVisible = visible;
    d.countdownSeconds = secs;
    return d;
}

// Runs ticks up to `count` on one screen and returns the decision at each count listed.
std::map<int, WatchdogDecision> run(InactivityWatchdog &w, WatchdogScreen screen, int timeout, int upTo,
                                    qint64 total = 1000)
{
    // Each result is keyed by w.count() after the tick, not by the loop index. While the count
    // stands still, later results overwrite the same key.
    std::map<int, WatchdogDecision> out;
    for (int i = 0; i < upTo; ++i) {
        // Every tick reports that the main window exists, with the given order total and timeout.
        const WatchdogDecision d = w.tick({screen, true, total, timeout});
        out[w.count()] = d;
    }
    return out;
}
} // namespace

// With a timeout of 180, the countdown shows only in the last 60 seconds as timeout minus count.
// At 121 it shows 180 - 121 = 59, and at 179 it shows 1. At 180 the timer stops and the screen is
// reset. Tick 10 plays only the payment reminder and leaves the countdown field None.
TEST(InactivityWatchdog, CountdownPromptAndTimeout)
{
    using S = WatchdogScreen;
    const auto hidden = [](S s) { return decision(false, false, S::None, s, false, 0); };
    const auto shown = [](S s, int n) { return decision(false, false, S::None, s, true, n); };
    {
        InactivityWatchdog w;
        auto d = run(w, S::Main, 180, 180);
        EXPECT_EQ(d[1], hidden(S::Main));
        EXPECT_EQ(d[10], decision(true, false, S::None, S::None, false, 0)); // the payment reminder only
        EXPECT_EQ(d[120], hidden(S::Main));
        EXPECT_EQ(d[121], shown(S::Main, 59));
        EXPECT_EQ(d[179], shown(S::Main, 1));
        EXPECT_EQ(d[180], decision(false, true, S::Main, S::None, false, 0));
    }
    {
        // Timeout 10: the tenth second only prompts; the reset follows at the eleventh.
        InactivityWatchdog w;
        auto d = run(w, S::Main, 10, 11);
        EXPECT_EQ(d[9], shown(S::Main, 1));
        EXPECT_EQ(d[10], decision(true, false, S::None, S::None, false, 0));
        EXPECT_EQ(d[11], decision(false, true, S::Main, S::None, false, 0));
        // No total on the main window: no prompt.
        InactivityWatchdog empty;
        // An order total of 0 suppresses the tenth-second prompt.
        EXPECT_FALSE(run(empty, S::Main, 10, 10, 0)[10].playPaymentRequest);
    }
    for (S dialog : {S::SetMenuSelect, S::SetMenu321}) {
        // Set-menu dialogs: exactly at the timeout, no prompt at the tenth second.
        InactivityWatchdog w;
        auto d = run(w, dialog, 10, 10);
        EXPECT_EQ(d[9], shown(dialog, 1));
        EXPECT_EQ(d[10], decision(false, true, dialog, S::None, false, 0));
        InactivityWatchdog longer;
        auto l = run(longer, dialog, 180, 180);
        EXPECT_EQ(l[10], hidden(dialog));
        EXPECT_EQ(l[121], shown(dialog, 59));
        EXPECT_EQ(l[180].resetScreen, dialog);
    }
    {
        // Another screen active: the count stands still and the main countdown hides.
        InactivityWatchdog w;
        // Count 150 is reached on Main. A tick with no screen active keeps the count and hides the
        // Main label, and a tick without a main window returns a default decision.
        run(w, S::Main, 180, 150);
        const WatchdogDecision d = w.tick({S::None, true, 0, 180});
        EXPECT_EQ(w.count(), 150);
        EXPECT_EQ(d, hidden(S::Main));
        EXPECT_EQ(w.tick({S::None, false, 0, 180}), WatchdogDecision{});
        // A touch at second 150 hides the countdown at the next tick.
        run(w, S::Main, 180, 10);
        EXPECT_TRUE(w.tick({S::Main, true, 0, 180}).countdownVisible);
        w.reset();
        EXPECT_EQ(w.tick({S::Main, true, 0, 180}), hidden(S::Main));
    }
}

namespace {
// Records each label update, each posted command and each message. windowFound decides what
// postMainScreenCommand reports, so the test can simulate a target window that cannot be found.
class FakeScreens : public IWatchdogScreens
{
public:
    WatchdogScreen activeScreen() const override { return active; }
    bool mainWindowExists() const override { return mainExists; }
    qint64 mainOrderTotal() const override { return total; }
    void setCountdown(WatchdogScreen s, bool visible, int seconds) override { labels.push_back({s, visible, seconds}); }
    bool postMainScreenCommand(WatchdogScreen target, int command) override
    {
        posts.push_back({target, command});
        return windowFound;
    }
    void showPlainMessage(const QString &text) override { messages << text; }

    WatchdogScreen active = WatchdogScreen::Main;
    bool mainExists = true;
    qint64 total = 5000;
    bool windowFound = true;
    std::vector<std::tuple<WatchdogScreen, bool, int>> labels;
    std::vector<std::pair<WatchdogScreen, int>> posts;
    QStringList messages;
};
} // namespace

// The timer is built with a timeout provider and a prompt callback, and starts at once with a
// one-second interval. Until setScreens is called, a tick does nothing and the count stays 0.
TEST(InactivityWatchdog, TimerCommandsTheScreens)
{
    std::vector<int> prompts;
    int timeout = 12;
    InactivityTimer timer([&] { return timeout; }, [&](int n) { prompts.push_back(n); });
    EXPECT_TRUE(timer.tTimeOut.isActive());
    EXPECT_EQ(timer.tTimeOut.interval(), 1000);
    timer.tTimeOutTimer(); // before the main window exists: nothing
    EXPECT_EQ(timer.watchdog().count(), 0);

    FakeScreens screens;
    timer.setScreens(&screens);
    for (int i = 0; i < 11; ++i)
        timer.tTimeOutTimer();
    // With a total of 5000 on Main, tick 10 requests prompt 219 exactly once.
    EXPECT_EQ(prompts, std::vector<int>{219});
    // The free function TimeOutReset sets this timer's watchdog count back to 0.
    TimeOutReset();
    EXPECT_EQ(timer.watchdog().count(), 0);
    for (int i = 0; i < 12; ++i)
        timer.tTimeOutTimer();
    // The twelfth tick reaches the timeout, posts command 104 to Main once and stops the QTimer.
    // No message is shown because the window was found.
    ASSERT_EQ(screens.posts.size(), 1u);
    EXPECT_EQ(screens.posts[0], std::make_pair(WatchdogScreen::Main, 104));
    EXPECT_FALSE(timer.tTimeOut.isActive());
    EXPECT_TRUE(screens.messages.isEmpty());

    // The set-menu window cannot be found at its timeout: "noShow".
    TimeOutReset();
    // The timeout stopped the timer, so it has to be started again before more ticks.
    timer.tTimeOut.start();
    screens.active = WatchdogScreen::SetMenu321;
    screens.windowFound = false;
    for (int i = 0; i < 12; ++i)
        timer.tTimeOutTimer();
    EXPECT_EQ(screens.posts.back(), std::make_pair(WatchdogScreen::SetMenu321, 104));
    // When the post to the set-menu window fails, the plain message "noShow" is shown. The last
    // label update was tick 11 with 1 second left.
    EXPECT_EQ(screens.messages, QStringList{"noShow"});
    EXPECT_EQ(screens.labels.back(), std::make_tuple(WatchdogScreen::SetMenu321, true, 1));
}

TEST(HighlightTimer, ClearsEverySecondWhileOn)
{
    int resets = 0;
    // The callback counts each time the timer clears.
    HighlightTimer t([&] { ++resets; });
    EXPECT_FALSE(t.Timer1.isActive());
    EXPECT_EQ(t.Timer1.interval(), 1000);
    // The timer starts inactive with a one-second interval, and only restart switches it on.
    t.restart();
    EXPECT_TRUE(t.Timer1.isActive());
    t.Timer1Timer();
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(t.Timer1.isActive()); // its own tick does not switch it off
}
