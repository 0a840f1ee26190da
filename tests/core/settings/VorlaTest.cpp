/*
 * Checks the VORLA_ENV.ini that GetiniInfo writes from KIOSK.ini. On a first start it writes a
 * fixed set of keys, whose ONLY_QR_YN and KIOSK_RESOLUTION follow useVORLAQR. On later starts only
 * those two values change in place. When VORLA_STUB_LIBRARY is defined, VorlaDailyRun is also
 * tested with libraries built from the two C files: it may load libVorlaNfc.so only from the
 * program folder, and it must skip a library it cannot use without logging.
 */
#include "core/settings/Settings.h"
#include "core/settings/VorlaEnv.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class VorlaFixture : public ::testing::Test
{
protected:
    // Resets the global settings, as the settings fixture does, so KIOSK.ini values do not carry
    // over between tests.
    VorlaFixture() { resetSettings(); }
    ~VorlaFixture() override { resetSettings(); }
    TestProgramFolder pg;
};

} // namespace

// useVORLAQR=1 gives ONLY_QR_YN=Y and resolution E, and 0 gives N and H. The first-start layout
// has [COMMON], a blank line, then [KIOSK] with five times of 90.
TEST_F(VorlaFixture, FirstStartWritesTheKioskKeys)
{
    struct Case
    {
        const char *qr;
        const char *resolution;
        const char *onlyQr;
    };
    for (const Case &c : {Case{"1", "E", "Y"}, Case{"0", "H", "N"}}) {
        // Removing the file makes each case a first start.
        QFile::remove(pg.file("VORLA_ENV.ini"));
        // The section name is written as raw CP949 bytes rather than through cp949::encode.
        pg.write("KIOSK.ini", QByteArray("[\xb1\xe2\xc5\xb8\xbc\xb3\xc1\xa4]\r\nuseVORLAQR=") + c.qr + "\r\n");
        GetiniInfo();
        EXPECT_EQ(pg.read("VORLA_ENV.ini"),
                  QByteArray("[COMMON]\r\nKIOSK_POS=Y\r\nONLY_QR_YN=") + c.onlyQr
                      + "\r\n\r\n[KIOSK]\r\nKIOSK_PAY_AUTO=90\r\nKIOSK_NFC_TIME=90\r\nKIOSK_BAR_TIME=90\r\n"
                        "KIOSK_PAY_AUTH_TIME=90\r\nKIOSK_PAY_COMPLETE_TIME=90\r\nKIOSK_RESOLUTION="
                      + c.resolution + "\r\n")
            << c.qr;
    }
}

// With KIOSK_POS=Y present, the file is not a first start. The time of 30 and the extra SERVER
// line stay, no missing time keys are added, and only the QR flag and resolution are rewritten.
TEST_F(VorlaFixture, LaterStartsLeaveTheTimesAndOtherLinesAlone)
{
    const QByteArray before = "[COMMON]\r\nKIOSK_POS=Y\r\nSERVER=127.0.0.1\r\nONLY_QR_YN=Y\r\n"
                              "[KIOSK]\r\nKIOSK_PAY_AUTO=30\r\nKIOSK_RESOLUTION=E\r\n";
    pg.write("VORLA_ENV.ini", before);
    pg.write("KIOSK.ini", "[\xb1\xe2\xc5\xb8\xbc\xb3\xc1\xa4]\r\nuseVORLAQR=0\r\n");
    GetiniInfo();
    QByteArray expected = before;
    expected.replace("ONLY_QR_YN=Y", "ONLY_QR_YN=N").replace("KIOSK_RESOLUTION=E", "KIOSK_RESOLUTION=H");
    EXPECT_EQ(pg.read("VORLA_ENV.ini"), expected);
}

// Only an exact "N" counts as a first start, so a lower-case n leaves the time keys unwritten.
TEST_F(VorlaFixture, KioskPosOtherThanNIsNotFirstStart)
{
    pg.write("VORLA_ENV.ini", "[COMMON]\r\nKIOSK_POS=n\r\n");
    writeVorlaEnv(true);
    EXPECT_FALSE(pg.read("VORLA_ENV.ini").contains("KIOSK_PAY_AUTO"));
}

// With useVORLA=0 the flag reads false and no VORLA_ENV.ini is created at all.
TEST_F(VorlaFixture, NothingIsWrittenWhenVorlaIsOff)
{
    pg.write("KIOSK.ini", "[\xb1\xe2\xc5\xb8\xbc\xb3\xc1\xa4]\r\nuseVORLA=0\r\n");
    GetiniInfo();
    EXPECT_FALSE(kioskSettings().useVorla);
    EXPECT_FALSE(QFileInfo::exists(pg.file("VORLA_ENV.ini")));
}

#ifdef VORLA_STUB_LIBRARY
TEST_F(VorlaFixture, DailyRunLoadsTheLibraryOfTheProgramFolderOnly)
{
    const QString marker = pg.file("daily-run.txt");
    // The stub's NfcDailyRun appends "run\n" to the path in this variable, so the marker file
    // proves whether the library ran.
    qputenv("VORLA_STUB_MARKER", QFile::encodeName(marker));

    // Missing library: skipped silently.
    VorlaDailyRun();
    EXPECT_FALSE(QFileInfo::exists(marker));

    // A library in the current folder is never loaded.
    QTemporaryDir cwd;
    ASSERT_TRUE(QFile::copy(builtFile(VORLA_STUB_LIBRARY), cwd.filePath("libVorlaNfc.so")));
    const QString oldCwd = QDir::currentPath();
    // The current folder is restored before the expectation, so a failing check cannot leave later
    // tests in the temporary folder.
    QDir::setCurrent(cwd.path());
    VorlaDailyRun();
    QDir::setCurrent(oldCwd);
    EXPECT_FALSE(QFileInfo::exists(marker));

    // The program folder's library runs its daily job once.
    ASSERT_TRUE(QFile::copy(builtFile(VORLA_STUB_LIBRARY), pg.file("libVorlaNfc.so")));
    VorlaDailyRun();
    // Exactly one "run\n" shows the daily job ran once, and only for the program folder's copy.
    EXPECT_EQ(pg.read("daily-run.txt"), QByteArray("run\n"));
    // Unset so that later tests are not affected by the variable.
    qunsetenv("VORLA_STUB_MARKER");
}

// One library lacks NfcDailyRun and the other file is not a library at all; both runs must pass
// quietly, with an empty log.
TEST_F(VorlaFixture, LibraryWithoutTheExportOrUnloadableIsSkipped)
{
    ASSERT_TRUE(QFile::copy(builtFile(VORLA_NOEXPORT_LIBRARY), pg.file("libVorlaNfc.so")));
    VorlaDailyRun();
    QFile::remove(pg.file("libVorlaNfc.so"));
    pg.write("libVorlaNfc.so", "not a library");
    VorlaDailyRun();
    EXPECT_TRUE(pg.todaysLog().isEmpty()) << "nothing is logged";
}
#endif
