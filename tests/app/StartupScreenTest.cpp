// The start-up's own screen while the store does not answer, seen in process.
#include "app/Startup.h"
#include "support/TestCustomer.h"
#include "../access/HeardVoice.h"
#include "access/AccessMode.h"
#include "core/settings/KioskSettings.h"
#include "core/store/HeldScreen.h"
#include "core/store/DataModule.h"
#include "payment/cash/HeldNoteCounts.h"
#include "core/widgets/TfmLoad.h"
#include "support/TempDir.h"
#include "support/Visibility.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTcpServer>
#include <QTimer>

namespace {

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The program folder names a store on a port nobody listens on.
void pointAtClosedStore(TestProgramFolder &folder)
{
    folder.write(QStringLiteral("Servers.ini"),
                 QStringLiteral("[POS]\r\nAddress=127.0.0.1/%1\r\nDBPATH=%2database/\r\n")
                     .arg(closedPort())
                     .arg(folder.path())
                     .toUtf8());
}

// A customer paid 10,000 by one note before the kiosk was killed: the count is on the kiosk's disk.
bool holdOneTenThousandNote(TestProgramFolder &folder)
{
    CashLogRow notes;
    notes.ORDNO = QStringLiteral("20240315123400");
    notes.INPUTDT = QStringLiteral("20240315123410");
    notes.INPUT_10000 = 1;
    return HeldNoteCounts(folder.file(QStringLiteral("held-note-counts"))).holdCount(notes, 8);
}

// The start-up tries the store every 300 ms and gives up after waitMs.
void shortenWaits(TKioskStartup &startup, int waitMs)
{
    startup.storeWaitMs = waitMs;
    startup.storeRetryMs = 300;
    startup.storeBoxWaitMs = 500;
}

} // namespace

// While it waits, the screen in front says in words that the store is being reached and which
// attempt this is; after the last attempt the box, and start-up gives up.
TEST(StartupScreenTest, WaitScreenSaysTheStoreIsBeingReachedWithItsAttempt)
{
    TestProgramFolder folder;
    pointAtClosedStore(folder);
    TDM dm;
    TKioskStartup startup(dm);
    shortenWaits(startup, 3000);

    QStringList seen;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *screen = qobject_cast<TfmLoad *>(w);
            if (!screen || !screen->isVisible() || !customerSees(screen->lmsg))
                continue;
            if (seen.isEmpty() || seen.last() != screen->lmsg->text())
                seen << screen->lmsg->text();
        }
    });
    look.start();
    EXPECT_FALSE(startup.DataModuleCreate());
    look.stop();

    EXPECT_TRUE(dm.AppClosing);
    ASSERT_GE(seen.size(), 2) << seen.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(seen[0], QStringLiteral("매장 데이터베이스에 연결하고 있습니다... (2번째 시도)"));
    EXPECT_EQ(seen[1], QStringLiteral("매장 데이터베이스에 연결하고 있습니다... (3번째 시도)"));
    const QString log = folder.todaysLog();
    EXPECT_GT(log.indexOf(QStringLiteral("데이버베이스 접속실패확인 후 재시작하십시요")),
              log.lastIndexOf(QStringLiteral("store database not answering: attempt")))
        << log.toStdString();
    // nothing of the wait is left on screen
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TfmLoad *>(w) && w->isVisible());
}

// A customer who paid before the kiosk was killed reads the whole of the wait screen's words:
// the attempt and, under it, that the payment was received and the order is being saved.
TEST(StartupScreenTest, APaidCustomerReadsTheWholeWaitScreen)
{
    TestProgramFolder folder;
    pointAtClosedStore(folder);
    ASSERT_TRUE(holdOneTenThousandNote(folder));
    TDM dm;
    TKioskStartup startup(dm);
    shortenWaits(startup, 1500);

    QStringList paid, cut;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *screen = qobject_cast<TfmLoad *>(w);
            if (!screen || !screen->isVisible() || !screen->lmsg->text().contains(QStringLiteral("10,000원")))
                continue;
            paid << screen->lmsg->text();
            if (const auto read = customerReads(screen->lmsg); !read)
                cut << QString::fromStdString(read.message());
        }
    });
    look.start();
    EXPECT_FALSE(startup.DataModuleCreate());
    look.stop();

    EXPECT_FALSE(paid.isEmpty());
    EXPECT_TRUE(cut.isEmpty()) << cut.first().toStdString();
}

// A kiosk killed while an English customer paid in the barrier-free mode starts again with the
// store away: its wait screen tells the payment and then the staff call in English, and they are
// heard in English, again while it waits. The kiosk has no way to the kitchen: the call is told as
// one that went nowhere. A payment held without the customer's screen beside it
// (held by a kiosk before it kept one) reads Korean and is not said.
TEST(StartupScreenTest, APaidCustomerIsToldAsTheirScreenDid)
{
    const struct
    {
        const char *name;
        bool screenKept;
        const char *saving, *called, *language; // `called`: the words once the call was made
    } cases[] = {
        {"English in the mode", true, "Your payment of 10,000 won was received. Saving your order... Please wait.",
         "Your payment of 10,000 won was received. Saving your order... Staff could not be called. Please ask at the "
         "counter.",
         "en"},
        {"no screen kept", false, "결제가 완료되었습니다 (10,000원). 주문을 저장하고 있습니다. 잠시만 기다려 주세요.",
         "결제가 완료되었습니다 (10,000원). 주문을 저장하고 있습니다. 직원을 호출하지 못했습니다. 카운터에 "
         "문의해주세요.",
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestProgramFolder folder;
        pointAtClosedStore(folder);
        HeardVoice voice;
        if (const QString why = voice.start(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        accessMode().setSpeaker(std::make_unique<TtsSpeaker>());
        // the customer's screen as the payment was held: English, the barrier-free mode on
        testCustomer().choose(1);
        heldscreen::setSpoken(true);
        const QString held = folder.file(QStringLiteral("held-note-counts"));
        ASSERT_TRUE(holdOneTenThousandNote(folder));
        // the kiosk starts again as any start does: Korean, the mode off
        testCustomer().choose(0);
        heldscreen::setSpoken(false);
        if (!c.screenKept)
            for (const QString &f : QDir(held).entryList({QStringLiteral("*.screen")}))
                ASSERT_TRUE(QFile::remove(held + QLatin1Char('/') + f));

        TDM dm;
        TKioskStartup startup(dm);
        shortenWaits(startup, 4000);
        startup.storeSayAgainMs = 300;
        QStringList seen;
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *screen = qobject_cast<TfmLoad *>(w);
                    screen && screen->isVisible() && !seen.contains(screen->lmsg->text()))
                    seen << screen->lmsg->text();
        });
        look.start();
        EXPECT_FALSE(startup.DataModuleCreate());
        look.stop();

        const auto shown = [&](const char *words) {
            return std::any_of(seen.cbegin(), seen.cend(), [&](const QString &t) {
                return t.endsWith(QLatin1Char('\n') + QString::fromUtf8(words));
            });
        };
        EXPECT_TRUE(shown(c.saving)) << seen.join(QLatin1Char('|')).toStdString();
        // the words once staff are called stand under the box, as the log says
        EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("start-up screen: "))
                    && folder.todaysLog().contains(QStringLiteral("\\n") + QString::fromUtf8(c.called)))
            << folder.todaysLog().right(2000).toStdString();
        if (!c.language) {
            EXPECT_TRUE(accessMode().speaker()->quiet());
            EXPECT_EQ(voice.lines().size(), 0) << voice.transcript().toStdString();
        } else {
            // heard whole, in the customer's language: the payment more than once while it waited,
            // then the staff call
            EXPECT_TRUE(waitUntil([&] { return accessMode().speaker()->quiet() && voice.quiet(); }));
            const QList<HeardVoice::Line> lines = voice.lines();
            QStringList texts;
            for (const HeardVoice::Line &l : lines) {
                texts << l.text;
                EXPECT_TRUE(l.whole()) << l.text.toStdString();
                EXPECT_EQ(l.language, QString::fromLatin1(c.language)) << l.text.toStdString();
            }
            EXPECT_GE(texts.count(QString::fromUtf8(c.saving)), 2) << voice.transcript().toStdString();
            EXPECT_GE(texts.count(QString::fromUtf8(c.called)), 1) << voice.transcript().toStdString();
            EXPECT_GT(texts.lastIndexOf(QString::fromUtf8(c.called)), texts.indexOf(QString::fromUtf8(c.saving)));
        }
        accessMode().setSpeaker(std::make_unique<RecordingSpeaker>()); // the real voice ends with its daemon
    }
}
