/*
 * Tests the manager's calendar picker, the base manager form, the exit dialog and the process
 * helper, against a fixed clock and a temporary program folder. TestClock pins Clock's "now" for
 * as long as it lives, so every shown date and time can be predicted. The exit-dialog fixture
 * writes a Servers.ini whose session commands touch marker files, reads it, and starts one
 * companion process for each name in kCompanionPrograms. Its single test then walks the dialog
 * through the message-box answers set in KIOSK_TEST_MSGBOX and checks the companions, the markers
 * and the log.
 */
#include "support/Finger.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"
#include "support/Visibility.h"

#include "core/runtime/Clock.h"
#include "manager/TfmCalendar.h"
#include "manager/TfmMNG_STD.h"
#include "manager/Tfrexit.h"
#include "core/widgets/ScreenWidgets.h"
#include "platform/Processes.h"
#include "core/settings/Settings.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QFontMetrics>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTableView>
#include <QTest>

namespace {
// The labels checked below come from this instant, e.g. "2024/06/30" and "10:15:07".
const QDateTime kNow(QDate(2024, 6, 30), QTime(10, 15, 7));

struct TestClock
{
    TestClock() { Clock::setTestNow(kNow); }
    // Clearing the test time on destruction keeps later tests from seeing this fixed instant.
    ~TestClock() { Clock::setTestNow({}); }
};
} // namespace

// The year box runs from 2002 up to the clock's year 2024 and no further, and the month box and
// page open on today.
TEST(Calendar, OpensOnTodayAndFollowsTheYearBox)
{
    TestProgramFolder folder;
    TestClock clock;
    TfmCalendar cal;
    cal.show();
    EXPECT_EQ(cal.ComboBox1->itemText(0), QStringLiteral("2002"));
    EXPECT_EQ(cal.ComboBox1->itemText(cal.ComboBox1->count() - 1), QStringLiteral("2024")); // no later year
    EXPECT_EQ(cal.ComboBox1->currentText(), QStringLiteral("2024"));
    EXPECT_EQ(cal.ComboBox2->currentText(), QStringLiteral("6"));
    EXPECT_EQ(cal.Cal->yearShown(), 2024);
    EXPECT_EQ(cal.Cal->monthShown(), 6);
    EXPECT_EQ(cal.Cal->firstDayOfWeek(), Qt::Sunday);

    // Changing only the year keeps month 6 and day 30 of the selection.
    cal.ComboBox1->setCurrentText(QStringLiteral("2010"));
    EXPECT_EQ(cal.Cal->yearShown(), 2010);
    EXPECT_EQ(cal.Cal->monthShown(), 6);
    EXPECT_EQ(cal.Cal->selectedDate(), QDate(2010, 6, 30));
    cal.ComboBox2->setCurrentText(QStringLiteral("2")); // the 30th does not exist in February
    EXPECT_EQ(cal.Cal->selectedDate(), QDate(2010, 2, 28));
}

TEST(Calendar, StartDateFromDT1AndATouchPicks)
{
    TestProgramFolder folder;
    TestClock clock;
    // Each DT1 text is read as yyyyMMdd; "2015" alone takes the month and day from today, giving
    // 2015-06-30.
    struct Case
    {
        const char *dt1;
        QDate shown;
    };
    // clang-format off
    const Case cases[] = {
        {"20150305", QDate(2015, 3, 5)},
        {"2015xx05", QDate(2015, 6, 5)},   // a part that is no number takes today's
        {"20150231", QDate(2024, 6, 30)},  // no such day: today
        {"2015", QDate(2015, 6, 30)},
    };
    // clang-format on
    for (const Case &c : cases) {
        TfmCalendar cal;
        // DT1 is filled before show(), so the date shown already reflects it.
        cal.DT1->setText(QString::fromLatin1(c.dt1));
        cal.show();
        EXPECT_EQ(cal.Cal->selectedDate(), c.shown) << c.dt1;
        EXPECT_EQ(cal.ComboBox1->currentText(), QString::number(c.shown.year())) << c.dt1;
        EXPECT_EQ(cal.Cal->monthShown(), c.shown.month()) << c.dt1;
    }
    TfmCalendar cal;
    cal.show();
    // The page is forced to June 2024, whose grid holds exactly one cell reading "12" even though
    // it also shows days of the neighbouring months.
    cal.Cal->setCurrentPage(2024, 6);
    ASSERT_TRUE(waitExposed(&cal));
    // the day's cell, as staff see it in the month's grid (12 June stands once in it)
    auto *days = cal.Cal->findChild<QTableView *>();
    ASSERT_TRUE(days);
    QModelIndex twelfth;
    // Every cell of the day view's model is scanned, and the last one whose text is "12" is kept.
    for (int r = 0; r < days->model()->rowCount(); ++r)
        for (int c = 0; c < days->model()->columnCount(); ++c)
            if (days->model()->index(r, c).data().toString() == QLatin1String("12"))
                twelfth = days->model()->index(r, c);
    ASSERT_TRUE(twelfth.isValid());
    // A touch on that day's cell closes the calendar with mrOk.
    fingerTouchAt(days->viewport(), days->visualRect(twelfth).center());
    EXPECT_EQ(cal.result(), TfmCalendar::mrOk);
    const QDate d = cal.Cal->selectedDate();
    // The date is packed as yyyymmdd: 2024*10000 + 6*100 + 12 = 20240612.
    EXPECT_EQ(d.year() * 10000 + d.month() * 100 + d.day(), 20240612);
}

TEST(ManagerBaseForm, ClockTitleAndCloseButton)
{
    TestProgramFolder folder;
    TestClock clock;
    TfmMNG_STD form;
    form.show();
    // The base form fills a portrait 1080x1920 screen from the top-left corner.
    EXPECT_EQ(form.pos(), QPoint(0, 0));
    EXPECT_EQ(form.size(), QSize(1080, 1920));
    EXPECT_EQ(form.Label3->text(), QStringLiteral("관리화면"));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("2024/06/30"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("10:15:07"));
    Clock::setTestNow(kNow.addSecs(65));
    // The timer slot is called directly after moving the clock 65 s on, so 10:15:07 becomes
    // 10:16:12 without waiting.
    form.Timer1Timer();
    EXPECT_EQ(form.Label1->text(), QStringLiteral("10:16:12"));
    EXPECT_TRUE(form.Timer1.isActive());
    // Touching Image2 hides the form with mrCancel.
    fingerTouch(form.Image2);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), TfmMNG_STD::mrCancel);
}

// ---- exit dialog

namespace {
// A stand-in companion: a copy of sleep under the companion's name.
QProcess *startCompanion(const QTemporaryDir &dir, const QString &name)
{
    // The companion is found by its file name, so /bin/sleep is copied under that name into the
    // temporary folder.
    const QString path = dir.filePath(name);
    // The copy is made only once per name; a later start reuses it.
    if (!QFile::exists(path))
        QFile::copy(QStringLiteral("/bin/sleep"), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    auto *p = new QProcess;
    // The argument 60 keeps the copy running for a minute, long enough for the whole test. The
    // caller owns the returned QProcess.
    p->start(path, {QStringLiteral("60")});
    p->waitForStarted(int(kWaitLimit.count()));
    return p;
}
} // namespace

class ExitDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bin.isValid());
        marker = bin.filePath(QStringLiteral("ran"));
        // Each command touches the marker path plus its own suffix, so the test can tell which
        // command ran.
        folder.write(QStringLiteral("Servers.ini"), "[KIOSK]\r\nLogoffCommand=/usr/bin/touch " + marker.toUtf8()
                                                        + "-logoff\r\n"
                                                          "PoweroffCommand=/usr/bin/touch "
                                                        + marker.toUtf8()
                                                        + "-poweroff\r\n"
                                                          "RestartCommand=/usr/bin/touch "
                                                        + marker.toUtf8() + "-restart\r\n");
        // This must follow the write, so the commands above are the ones in use.
        ReadServersIni(); // as the kiosk reads it at start
        for (const char *name : kCompanionPrograms)
            companions.append(startCompanion(bin, QString::fromLatin1(name)));
    }
    void TearDown() override
    {
        for (QProcess *p : companions) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
        // The answer is put back to "OK" so that later tests see the default.
        qputenv("KIOSK_TEST_MSGBOX", "OK");
    }
    // True when every companion is still running, and also when the list is empty.
    bool allCompanionsRunning() const
    {
        for (QProcess *p : companions)
            if (p->state() != QProcess::Running)
                return false;
        return true;
    }

    TestProgramFolder folder;
    QTemporaryDir bin;
    QString marker;
    QList<QProcess *> companions;
};

// One test: the companions are found by name, so parallel tests would end each other's.
TEST_F(ExitDialog, QuitQuestionsCompanionsAndCommands)
{
    {
        Tfrexit dlg;
        int quits = 0;
        // The quit hook is replaced by a counter, so touching the quit key can be observed without
        // ending the test program.
        dlg.quitKiosk = [&] { ++quits; };
        dlg.show();
        // each key's words on one line, 10 px off its drawn edges ("프로그램종료" touched them)
        for (QLabel *key : {dlg.Image2, dlg.Image3, dlg.Image4, dlg.Image5, dlg.Image6}) {
            EXPECT_TRUE(captionFits(key));
            EXPECT_LE(QFontMetrics(key->font()).horizontalAdvance(key->text()), key->width() - 20)
                << key->text().toStdString();
            EXPECT_GE(visibility::fontPoints(key), visibility::kMinPointSize) << key->text().toStdString();
        }
        // Image5 calls the quit hook exactly once, leaves every companion running and shows no
        // message box.
        fingerTouch(dlg.Image5);
        EXPECT_EQ(quits, 1);
        QTest::qWait(100);
        EXPECT_TRUE(allCompanionsRunning());
        EXPECT_FALSE(folder.todaysLog().contains(QStringLiteral("MessageBox(test)")));
    }
    {
        // With the answer "No", both questions are asked and logged, but nothing is ended and no
        // command runs.
        qputenv("KIOSK_TEST_MSGBOX", "No");
        Tfrexit dlg;
        dlg.show();
        fingerTouch(dlg.Image2);
        fingerTouch(dlg.Image4);
        const QString log = folder.todaysLog();
        EXPECT_TRUE(log.contains(QStringLiteral("종료 하시겠습니까?")));
        EXPECT_TRUE(log.contains(QStringLiteral("시스템을 재시작 하시겠습니까?")));
        QTest::qWait(300);
        EXPECT_TRUE(allCompanionsRunning());
        EXPECT_FALSE(QFile::exists(marker + QStringLiteral("-logoff")));
        EXPECT_FALSE(QFile::exists(marker + QStringLiteral("-restart")));
    }
    {
        // With "Yes", Image2 ends every companion and then runs only the logoff command.
        qputenv("KIOSK_TEST_MSGBOX", "Yes");
        Tfrexit dlg;
        dlg.show();
        fingerTouch(dlg.Image2);
        for (QProcess *p : companions)
            EXPECT_TRUE(waitUntil([p] { return p->state() == QProcess::NotRunning; }));
        EXPECT_TRUE(waitUntil([&] { return QFile::exists(marker + QStringLiteral("-logoff")); }));
        EXPECT_FALSE(QFile::exists(marker + QStringLiteral("-poweroff")));
        const QString log = folder.todaysLog();
        const int a = log.indexOf(QStringLiteral("companion closed: MorventTrain"));
        const int b = log.indexOf(QStringLiteral("companion closed: MORVENTSERVER"));
        const int c = log.indexOf(QStringLiteral("companion closed: Patchwick"));
        // Requiring a >= 0 together with a < b < c proves all three were closed, in this order.
        EXPECT_TRUE(a >= 0 && a < b && b < c) << qPrintable(log);
        // The companions are closed before the session command is run.
        EXPECT_LT(c, log.indexOf(QStringLiteral("session command")));
    }
    {
        // No companion runs any more: power off and restart only run their commands.
        const int closedBefore = folder.todaysLog().count(QStringLiteral("companion closed"));
        qputenv("KIOSK_TEST_MSGBOX", "Yes");
        Tfrexit dlg;
        dlg.show();
        // Image3 runs the power-off command and Image4 runs the restart command; neither logs a
        // closed companion, because none is left running.
        fingerTouch(dlg.Image3);
        fingerTouch(dlg.Image4);
        EXPECT_TRUE(waitUntil([&] {
            return QFile::exists(marker + QStringLiteral("-poweroff"))
                   && QFile::exists(marker + QStringLiteral("-restart"));
        }));
        EXPECT_EQ(folder.todaysLog().count(QStringLiteral("companion closed")), closedBefore);
        // Image6 closes the dialog.
        fingerTouch(dlg.Image6);
        EXPECT_FALSE(dlg.isVisible());
    }
}

// runDetached splits the command line itself, so a quoted path containing ';' stays one argument
// and only "a;b" is created.
TEST(ProcessesTest, CommandsRunWithoutAShell)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("a;b"));
    // ';' would end a shell command; here it is part of the file name.
    ASSERT_TRUE(Processes::runDetached(QStringLiteral("/usr/bin/touch \"%1\"").arg(target)));
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(target); }));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("b"))));
    // An empty command and a missing program both return false.
    EXPECT_FALSE(Processes::runDetached(QString()));
    EXPECT_FALSE(Processes::runDetached(dir.filePath(QStringLiteral("missing-program"))));
    // askToEnd returns 0 for a name that no running process has.
    EXPECT_EQ(Processes::askToEnd(QStringLiteral("no-such-companion-x"), 100), 0);
}
