// The start-up's own screen while the store does not answer, seen in process.
#include "app/Startup.h"
#include "core/store/DataModule.h"
#include "payment/cash/HeldNoteCounts.h"
#include "core/widgets/TfmLoad.h"
#include "support/TempDir.h"
#include "support/Visibility.h"

#include <gtest/gtest.h>

#include <QApplication>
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

} // namespace

// While it waits, the screen in front says in words that the store is being reached and which
// attempt this is; after the last attempt the box, and start-up gives up.
TEST(StartupScreenTest, WaitScreenSaysTheStoreIsBeingReachedWithItsAttempt)
{
    TestProgramFolder folder;
    folder.write(QStringLiteral("Servers.ini"),
                 QStringLiteral("[POS]\r\nAddress=127.0.0.1/%1\r\nDBPATH=%2database/\r\n")
                     .arg(closedPort())
                     .arg(folder.path())
                     .toUtf8());
    TDM dm;
    TKioskStartup startup(dm);
    startup.storeWaitMs = 3000;
    startup.storeRetryMs = 300;
    startup.storeBoxWaitMs = 500;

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
    folder.write(QStringLiteral("Servers.ini"),
                 QStringLiteral("[POS]\r\nAddress=127.0.0.1/%1\r\nDBPATH=%2database/\r\n")
                     .arg(closedPort())
                     .arg(folder.path())
                     .toUtf8());
    CashLogRow notes;
    notes.ORDNO = QStringLiteral("20240315123400");
    notes.INPUTDT = QStringLiteral("20240315123410");
    notes.INPUT_10000 = 1;
    ASSERT_TRUE(HeldNoteCounts(folder.file(QStringLiteral("held-note-counts"))).holdCount(notes, 8));
    TDM dm;
    TKioskStartup startup(dm);
    startup.storeWaitMs = 1500;
    startup.storeRetryMs = 300;
    startup.storeBoxWaitMs = 500;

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
