/*
 * Drives the TfmLoad form against a local CentralServer and a test database that starts with one
 * HSTOCK row. The fixture resets the shared settings, starts the server, points WEBPOSPORT at it
 * and picks list mode. Each test writes Morvent.ini with a store number and download mode. After
 * exec(), the tests check the request sent, the rows applied, the company code stored in settings
 * and in the ini, and the ini's permission bits. Other tests cover the cases where no link is
 * opened and the splash mode.
 */
#include "CentralServer.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"
#include "core/settings/IniFile.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Settings.h"
#include "core/widgets/TfmLoad.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Gives the permission bits, including setuid, setgid and sticky, or -1 when stat fails, so a
// missing file never matches an expected mode.
int fileMode(const QString &path)
{
    // Value-initialised so no field holds garbage before stat fills it.
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

class TfmLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings are shared by the whole program, so resetting them here and in TearDown keeps
        // one test's port, DBIP or C_CODE from leaking into the next.
        resetSettings();
        ASSERT_TRUE(db.ok()) << db.error().toStdString();
        ASSERT_TRUE(server.listen());
        // Points the form at the test server's port.
        settings().WEBPOSPORT = server.port();
        kioskSettings().KIOSK_Sale_TYPE = 1; // list mode: no picture step after the link
    }
    void TearDown() override { resetSettings(); }

    // Lines end in CR LF, all WEBPOSIP entries are loopback, and C_CODE always starts as OLD, so a
    // test can tell whether a new code was written.
    void writeMorvent(const QString &gmz, int mode)
    {
        folder.write("Morvent.ini",
                     QStringLiteral("[Morvent]\r\nGMZNO=%1\r\nuseAutoDown=%2\r\nWEBPOSIP=127.0.0.1\r\n"
                                    "WEBPOSIP1=127.0.0.1\r\nWEBPOSIP2=127.0.0.1\r\n[ETC]\r\nC_CODE=OLD\r\n")
                         .arg(gmz)
                         .arg(mode)
                         .toUtf8());
    }

    TestProgramFolder folder;
    // A1 starts as OLD, so the single NEW row expected later shows that the applied record
    // replaces it rather than adding a second row.
    TestDatabase db{"INSERT INTO HSTOCK (STOCKCODE, STOCKNAME) VALUES ('A1', 'OLD');"};
    CentralServer server;
};

TEST_F(TfmLoadTest, Rdn2RequestAppliesRowsAndWritesBackCCode)
{
    writeMorvent("G7", 2);
    CentralServer::Script s;
    // Field 7 of the RCN record carries the new company code C77, RMN carries a stock code and its
    // statement, and RCT;END closes the reply.
    s.reply =
        "ApplyOK;RCN;1;;0;HSTOCK;C77;ApplyOK;RMN;A1;INSERT INTO HSTOCK (STOCKCODE, STOCKNAME) VALUES ('A1', 'NEW');"
        "ApplyOK;RCT;END;";
    server.setScript(s);
    TfmLoad form(db.db());
    // A 10 ms interval keeps exec() from lingering on this timer.
    form.Timer1.setInterval(10);
    form.exec();
    ASSERT_EQ(server.requests().size(), 1);
    // The one request names RDN2 with GMZNO G7 and mode 2, and ends with the current company code
    // OLD.
    EXPECT_TRUE(server.requests().first().contains(";RDN2;G7;2;"));
    EXPECT_TRUE(server.requests().first().endsWith(";OLD;"));
    EXPECT_EQ(db.rows("SELECT STOCKNAME FROM HSTOCK"), QStringList({"NEW"}));
    EXPECT_EQ(settings().C_CODE, "C77");
    EXPECT_EQ(IniFile(folder.file("Morvent.ini")).readString("ETC", "C_CODE"), "C77");
    EXPECT_EQ(form.lmsg->text(), "MASTER COMPLETED");
}

// A hostile server: a company code with line breaks that would add a second [Morvent]
// section, and prices as quoted text the database must read or refuse, never store as 0.
TEST_F(TfmLoadTest, HostileCCodeAndQuotedNumbersNeitherForgeSettingsNorStoreZero)
{
    writeMorvent("G7", 2);
    // The ini starts owner-only, and it must still be 0600 after the load.
    QFile::setPermissions(folder.file("Morvent.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(db.exec("INSERT INTO HSTOCK (STOCKCODE, STOCKNAME, SALEAMT) VALUES ('B2', 'OLDB', 1500)"));
    ASSERT_TRUE(db.exec("INSERT INTO HSTOCK (STOCKCODE, STOCKNAME, SALEAMT) VALUES ('C3', 'OLDC', 2500)"));
    ASSERT_TRUE(db.exec("INSERT INTO ACCCODE (ISEQ, ACCNM) VALUES (0, 'ZERO')"));
    CentralServer::Script s;
    // The company code holds CR LF and a "[Morvent]" header. The prices '3500.00', '7,000' and
    // 'abc' test how quoted numbers are read, and ACCCODE gets the key 'abc', which must not
    // become 0.
    s.reply = "ApplyOK;RCN;4;;0;HSTOCK;X1\r\n[Morvent]\r\nPosNo=99\nVanGB=7;"
              "ApplyOK;RMN;A1;INSERT INTO HSTOCK (STOCKCODE, STOCKNAME, SALEAMT) VALUES ('A1', 'NEWA', '3500.00');"
              "ApplyOK;RMN;B2;INSERT INTO HSTOCK (STOCKCODE, STOCKNAME, SALEAMT) VALUES ('B2', 'NEWB', '7,000');"
              "ApplyOK;RMN;C3;INSERT INTO HSTOCK (STOCKCODE, STOCKNAME, SALEAMT) VALUES ('C3', 'NEWC', 'abc');"
              "ApplyOK;ACN;1;;0;;;ApplyOK;RAC;abc;INSERT INTO ACCCODE (ISEQ, ACCNM) VALUES ('abc', 'HOSTILE');"
              "ApplyOK;RCT;END;";
    server.setScript(s);
    TfmLoad form(db.db());
    form.Timer1.setInterval(10);
    form.exec();

    const QByteArray ini = folder.read("Morvent.ini");
    EXPECT_EQ(ini.count("[Morvent]"), 1) << ini.toStdString();
    EXPECT_FALSE(ini.contains("PosNo")) << ini.toStdString();
    // The whole hostile code is refused, not just its line-break part, so C_CODE stays OLD.
    EXPECT_EQ(IniFile(folder.file("Morvent.ini")).readString("ETC", "C_CODE"), "OLD");
    EXPECT_EQ(fileMode(folder.file("Morvent.ini")), 0600);
    EXPECT_NE(settings().C_CODE, QStringLiteral("X1\r\n[Morvent]\r\nPosNo=99\nVanGB=7"));

    // Only '3500.00' is read as a number and stored as 3500; the B2 and C3 statements are refused
    // and keep their old names and prices.
    EXPECT_EQ(db.rows("SELECT STOCKCODE || ':' || STOCKNAME || ':' || SALEAMT FROM HSTOCK ORDER BY STOCKCODE"),
              QStringList({"A1:NEWA:3500", "B2:OLDB:1500", "C3:OLDC:2500"}));
    // The ACCCODE insert with key 'abc' is refused, so only the ZERO row with key 0 remains.
    EXPECT_EQ(db.rows("SELECT ISEQ || ':' || ACCNM FROM ACCCODE"), QStringList({"0:ZERO"}));
}

TEST_F(TfmLoadTest, APrintableCCodeIsKeptOwnerOnly)
{
    writeMorvent("G7", 2);
    // The file starts readable by group and others; storing a code must bring it back to 0600.
    QFile::setPermissions(folder.file("Morvent.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                          | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    TfmLoad::storeNewCCode(QStringLiteral("C-77 A"));
    EXPECT_EQ(settings().C_CODE, "C-77 A");
    EXPECT_EQ(IniFile(folder.file("Morvent.ini")).readString("ETC", "C_CODE"), "C-77 A");
    EXPECT_EQ(fileMode(folder.file("Morvent.ini")), 0600);
    // A 33-character code is refused, and the earlier code stays in settings.
    TfmLoad::storeNewCCode(QString(33, QLatin1Char('Z')));
    EXPECT_EQ(settings().C_CODE, "C-77 A");
}

TEST_F(TfmLoadTest, WithoutStoreNumberOrOnAnotherPcThereIsNoLink)
{
    struct Case
    {
        const char *gmz;
        int mode;
        const char *dbip;
    };
    // The cases are an empty store number, download mode 0, and a DBIP that is not this machine;
    // each must end with no link.
    for (const Case &c : {Case{"", 1, "127.0.0.1"}, Case{"G7", 0, "127.0.0.1"}, Case{"G7", 1, "10.0.0.9"}}) {
        SCOPED_TRACE(std::string(c.gmz) + "/" + std::to_string(c.mode) + "/" + c.dbip);
        writeMorvent(c.gmz, c.mode);
        settings().DBIP = c.dbip;
        TfmLoad form(db.db());
        form.Timer1.setInterval(10);
        form.exec();
        EXPECT_EQ(form.link(), nullptr);
        // The server keeps one count for the whole loop, so 0 proves that none of the three cases
        // connected.
        EXPECT_EQ(server.connections(), 0);
    }
}

TEST(TfmLoadSplash, SplashModeHidesTheProgressAndDoesNothingElse)
{
    TestProgramFolder folder;
    // A default QSqlDatabase is enough here, since splash mode must not touch the database.
    TfmLoad form{QSqlDatabase()};
    form.SplashMode = true;
    form.show();
    // In splash mode, show() hides the progress bar and starts neither timer.
    EXPECT_FALSE(form.PB->isVisible());
    EXPECT_FALSE(form.Timer1.isActive());
    EXPECT_FALSE(form.Timer2.isActive());
}

} // namespace
