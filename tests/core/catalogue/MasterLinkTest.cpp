/*
 * Tests the master-data download. TMasterLink sends the request from buildMasterRequest to a
 * scripted CentralServer on localhost, reads the CP949 reply, and applies records to the test
 * database only after the end marker arrives. Other tests call applyMasterRecords and
 * buildMasterRequest directly. The fixture seeds item A1 as OLD at 1000 and collects status texts,
 * so each run can be judged by the store contents and the last status. Scripts set chunk sizes,
 * pauses, silence and an early hang-up.
 */
#include "CentralServer.h"
#include "support/WaitUntil.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"
#include "core/runtime/Cp949.h"
#include "core/loader/MasterApply.h"
#include "core/loader/MasterLink.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

const char *kSeed = "INSERT INTO HSTOCK (STOCKCODE, STOCKNAME, SALEAMT) VALUES ('A1', 'OLD', 1000);"
                    "INSERT INTO HMENU (ISEQ, MENUNO, STOCKCODE) VALUES (1, 1, 'A1');";

// Replies are sent CP949-encoded.
QByteArray reply(const QString &records)
{
    return cp949::encode(records);
}

class MasterLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok()) << db.error().toStdString();
        // listen() takes a free port, which run passes to the link.
        ASSERT_TRUE(server.listen());
    }

    // `silenceMs`: how long the link waits for the next bytes. Far unless the server goes
    // quiet for good, so that a slow machine's pause between chunks is never taken for silence.
    TMasterLink::Outcome run(const CentralServer::Script &script, int useAutoDown = 1,
                             int silenceMs = int(kWaitLimit.count()))
    {
        server.setScript(script);
        TMasterLink link(db.db());
        // All three addresses reach the same server, so every attempt counts in
        // server.connections().
        link.addresses = {"127.0.0.1", "127.0.0.1", "127.0.0.1"};
        link.port = server.port();
        link.useAutoDown = useAutoDown;
        link.connectTimeoutMs = int(kWaitLimit.count()); // the server listens: connecting never waits
        link.silenceTimeoutMs = silenceMs;
        QSignalSpy done(&link, &TMasterLink::finished);
        QObject::connect(&link, &TMasterLink::statusText, [this](const QString &t) { statuses << t; });
        // DatabaseConn returns at once; the outcome arrives as the first argument of `finished`.
        link.DatabaseConn(buildMasterRequest(db.db(), "G100", useAutoDown, "CC1"));
        // four attempts, each of which may move megabytes on a busy machine
        EXPECT_TRUE(waitUntil([&] { return !done.isEmpty(); }, 4 * kWaitLimit));
        // A run that never finished is reported as GaveUp.
        return done.isEmpty() ? TMasterLink::Outcome::GaveUp : done.first().first().value<TMasterLink::Outcome>();
    }

    // Rows as "code|name|amount" strings.
    QStringList stock() const { return db.rows("SELECT STOCKCODE, STOCKNAME, SALEAMT FROM HSTOCK ORDER BY 1"); }

    TestProgramFolder folder;
    TestDatabase db{QString::fromLatin1(kSeed)};
    CentralServer server;
    QStringList statuses;
};

TEST_F(MasterLinkTest, ScriptedReplyInSmallChunksWritesRows)
{
    CentralServer::Script s;
    // A1 is rewritten and B2 added, with the doubled quote stored as one. The HMN record leaves
    // HMENU empty. The C3 record after RCT;END is never applied.
    s.reply = reply(QString::fromUtf8(
        "ApplyOK;LOGON;"
        "ApplyOK;RCN;2;;0;HSTOCK;C9;"
        "ApplyOK;RMN;A1;INSERT INTO HSTOCK (STOCKCODE, STOCKNAME, SALEAMT) VALUES ('A1', '김밥', '3500');"
        "ApplyOK;RMN;B2;INSERT INTO HSTOCK (STOCKCODE, STOCKNAME, SALEAMT) VALUES ('B2', 'Kim''s', '2000');"
        "ApplyOK;HMN;1;1;;D;"
        "ApplyOK;RCT;END;"
        "ApplyOK;RMN;C3;INSERT INTO HSTOCK (STOCKCODE) VALUES ('C3');"));
    // Seven-byte chunks split records and the CP949 bytes across many reads.
    s.chunkSizes = {7};
    s.pauseMs = 2;
    EXPECT_EQ(run(s), TMasterLink::Outcome::Completed);
    EXPECT_EQ(stock(), QStringList({QString::fromUtf8("A1|김밥|3500"), "B2|Kim's|2000"}));
    EXPECT_TRUE(db.rows("SELECT * FROM HMENU").isEmpty());
    EXPECT_EQ(statuses.last(), "MASTER COMPLETED");

    // The request: one frame, length in characters, mode 1 fields of an almost empty store.
    ASSERT_EQ(server.requests().size(), 1);
    // Empty tables give the stamp 20050101000000.
    const QString payload = ";RDN;G100;1;20050101000000;0;20050101000000;20050101000000;20050101000000;"
                            "20050101000000;0;0;0;0;20050101000000;20050101000000;0;0;0;0;0;0;0;0;0;"
                            "20050101000000;0;20050101000000;0;20050101000000;0;";
    // The frame is STX, then the payload's character count zero-padded to five digits, then the
    // payload.
    EXPECT_EQ(server.requests().first(),
              QByteArray("\x02") + QByteArray::number(payload.size()).rightJustified(5, '0') + payload.toLatin1());
}

TEST_F(MasterLinkTest, MarkerAndHangulSplitAcrossReadsStillApply)
{
    const QByteArray bytes = reply(QString::fromUtf8(
        "ApplyOK;RMN;A1;INSERT INTO HSTOCK (STOCKCODE, STOCKNAME) VALUES ('A1', '김밥');ApplyOK;RCT;END;"));
    // The chunk ends after the first of the two bytes of the first syllable.
    const int hangul = int(bytes.indexOf('\'')) + 2;       // inside the first Korean character
    // The second chunk ends after "RCT;E".
    const int marker = int(bytes.indexOf("RCT;END;")) + 5; // inside "RCT;END;"
    CentralServer::Script s;
    s.reply = bytes;
    s.chunkSizes = {hangul, marker - hangul, 1000};
    s.pauseMs = 30;
    EXPECT_EQ(run(s), TMasterLink::Outcome::Completed);
    // SALEAMT was not given and reads back as 0.
    EXPECT_EQ(stock(), QStringList({QString::fromUtf8("A1|김밥|0")}));
}

TEST_F(MasterLinkTest, InterruptedReplyAppliesNothing)
{
    CentralServer::Script s;
    s.reply =
        reply("ApplyOK;RCN;1;;1;HSTOCK;;ApplyOK;RMN;A1;UPDATE HSTOCK SET STOCKNAME = 'NEW' WHERE STOCKCODE = 'A1';"
              "ApplyOK;RCT;END;");
    // "RCT;" is sent but "END;" never is, so the end marker never completes and the update is not
    // applied.
    s.stopAfter = s.reply.indexOf("RCT;END;") + 4;
    // the server hangs up mid-reply and sends nothing more: the silence limit ends each attempt
    EXPECT_EQ(run(s, 1, 400), TMasterLink::Outcome::GaveUp);
    EXPECT_EQ(server.connections(), 4); // first address twice, then the second and third
    EXPECT_EQ(stock(), QStringList({"A1|OLD|1000"}));
    // The status shown after every attempt fails.
    EXPECT_EQ(statuses.last(), "INFO-COMPLETE[LOGIN BUTTON PRESS]");
}

TEST_F(MasterLinkTest, SilentGarbageOversizeAndRefusingServersChangeNothing)
{
    struct Case
    {
        const char *name;
        CentralServer::Script script;
        TMasterLink::Outcome outcome;
        const char *last;
        bool quietForGood; // only the silence limit ends each attempt
    };
    CentralServer::Script silent;
    silent.silent = true;
    CentralServer::Script garbage;
    // A 0xff byte, a NUL and text with no record marker, carrying a DELETE.
    garbage.reply = QByteArray("\xff") + QByteArray(1, '\0') + "garbage;;;;DELETE FROM HSTOCK;";
    CentralServer::Script refusal;
    // ApplyNO makes the server's answer a refusal.
    refusal.reply = "ApplyNO;LOGOFF;RCT;END;";
    CentralServer::Script oversize;
    // 17 MiB of filler after a valid update, sent in 4 MiB chunks; the update must still not reach
    // the store.
    oversize.reply = "ApplyOK;RMN;A1;UPDATE HSTOCK SET STOCKNAME = 'X' WHERE STOCKCODE = 'A1';"
                     + QByteArray(17 * 1024 * 1024, 'x') + "ApplyOK;RCT;END;";
    oversize.chunkSizes = {4 * 1024 * 1024};
    // clang-format off
    const Case cases[] = {
        {"silent", silent, TMasterLink::Outcome::GaveUp, "INFO-COMPLETE[LOGIN BUTTON PRESS]", true},
        {"garbage", garbage, TMasterLink::Outcome::GaveUp, "INFO-COMPLETE[LOGIN BUTTON PRESS]", true},
        {"oversize", oversize, TMasterLink::Outcome::GaveUp, "INFO-COMPLETE[LOGIN BUTTON PRESS]", false},
        {"refusal", refusal, TMasterLink::Outcome::Refused, "!접속실패!등록되지않았거나 해지된 매장번호 입니다.", false},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        statuses.clear();
        const int before = server.connections();
        // The short silence limit is used only where the server goes quiet for good.
        EXPECT_EQ(run(c.script, 1, c.quietForGood ? 400 : int(kWaitLimit.count())), c.outcome);
        // Even a refusal is tried against all four attempts.
        EXPECT_EQ(server.connections() - before, 4);
        EXPECT_EQ(statuses.last(), QString::fromUtf8(c.last));
        EXPECT_EQ(stock(), QStringList({"A1|OLD|1000"}));
    }
}

TEST_F(MasterLinkTest, NoServerGivesUpAfterFourAttempts)
{
    QTcpServer closed; // a port that nobody listens on any more
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    TMasterLink link(db.db());
    // The third address is empty.
    link.addresses = {"127.0.0.1", "127.0.0.1", ""};
    link.port = port;
    link.connectTimeoutMs = 200;
    QSignalSpy done(&link, &TMasterLink::finished);
    link.DatabaseConn(";RDN;");
    ASSERT_TRUE(waitUntil([&] { return !done.isEmpty(); }));
    EXPECT_EQ(done.first().first().value<TMasterLink::Outcome>(), TMasterLink::Outcome::GaveUp);
    EXPECT_EQ(link.ConSeq(), 3);
}

TEST_F(MasterLinkTest, ForbiddenStatementsKeepTheOldRowAndTheNextRecordFollows)
{
    CentralServer::Script s;
    // The refused statements, all keyed A1 or ZZ, are: an insert into another table, a subquery, a
    // trailing SQL comment, a double-quoted value, and two statements in one record. Each is
    // refused on its own, and B2 after them still applies.
    s.reply = reply(
        "ApplyOK;RCN;6;;0;HSTOCK;;"
        "ApplyOK;RMN;A1;INSERT INTO HSALE (A) VALUES ('1');"
        "ApplyOK;RMN;A1;UPDATE HSTOCK SET STOCKNAME = (SELECT MAX(STOCKNAME) FROM HSTOCK) WHERE STOCKCODE = 'A1';"
        "ApplyOK;RMN;A1;INSERT INTO HSTOCK (STOCKCODE) VALUES ('A1') -- x;"
        "ApplyOK;RMN;A1;INSERT INTO HSTOCK (STOCKCODE, STOCKNAME) VALUES ('A1', \"X\");"
        "ApplyOK;RMN;ZZ;UPDATE HSTOCK SET STOCKNAME = 'Z' WHERE STOCKCODE = 'ZZ'; DELETE FROM HSTOCK WHERE STOCKCODE = 'A1';"
        "ApplyOK;RMN;B2;INSERT INTO HSTOCK (STOCKCODE, STOCKNAME, SALEAMT) VALUES ('B2', 'NEXT', '5');"
        "ApplyOK;RCT;END;");
    EXPECT_EQ(run(s), TMasterLink::Outcome::Completed);
    EXPECT_EQ(stock(), QStringList({"A1|OLD|1000", "B2|NEXT|5"}));
    // The log line quotes the refused statement.
    EXPECT_TRUE(folder.todaysLog().contains(
        QString::fromUtf8("상품등록(INSERT INTO HSALE (A) VALUES ('1'))중 오류statement refused")))
        << folder.todaysLog().toStdString();
}

TEST(MasterApply, HeadersWipeOnlyWithFlagAndCCodeOnlyInMode2)
{
    TestProgramFolder folder;
    TestDatabase db(
        QString::fromLatin1(kSeed)
        + "INSERT INTO ACCCODE (ISEQ, ACCNM) VALUES (1, 'a');INSERT INTO ACCCODE (ISEQ, ACCNM) VALUES (2, 'b');");
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    QStringList codes;
    MasterApplyView v;
    v.newCCode = [&](const QString &c) { codes << c; };
    // Mode 1 reports no CCode. The RAC record deletes key 2 and then updates the missing row; ACN
    // 1 leaves row 1 unchanged.
    applyMasterRecords(db.db(),
                       {"ApplyOK;RCN;0;;0;HSTOCK;C1;", "ApplyOK;ACN;1;acc;0;",
                        "ApplyOK;RAC;2;UPDATE ACCCODE SET ACCNM = 'B' WHERE ISEQ = '2';"},
                       1, v);
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_EQ(db.rows("SELECT ISEQ, ACCNM FROM ACCCODE ORDER BY 1"),
              QStringList({"1|a"})); // key delete, then update of nothing
    // In mode 2 the HSTOCK header with flag 1 empties the table and reports C2. The HSALE header
    // counts no failure.
    const MasterApplyResult r =
        applyMasterRecords(db.db(), {"ApplyOK;RCN;0;;1;HSTOCK;C2;", "ApplyOK;RCN;0;;1;HSALE;;"}, 2, v);
    EXPECT_EQ(codes, QStringList({"C2"}));
    EXPECT_TRUE(db.rows("SELECT * FROM HSTOCK").isEmpty());
    EXPECT_EQ(r.failed, 0);
}

TEST(MasterApply, OversizeRecordIsRefused)
{
    TestProgramFolder folder;
    TestDatabase db(QString::fromLatin1(kSeed));
    ASSERT_TRUE(db.ok());
    // A value of kMaxRecordChars characters pushes the record past the limit.
    const QString big =
        "ApplyOK;RMN;A1;UPDATE HSTOCK SET STOCKNAME = '" + QString(kMaxRecordChars, 'x') + "' WHERE STOCKCODE = 'A1';";
    const MasterApplyResult r = applyMasterRecords(db.db(), {big}, 1);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(db.rows("SELECT STOCKNAME FROM HSTOCK"), QStringList({"OLD"}));
}

// A name sent with a line break or a printer command byte is stored on one line.
TEST(MasterApply, NamesEnterTheStoreOnOneLine)
{
    TestProgramFolder folder;
    TestDatabase db(QString::fromLatin1(kSeed));
    ASSERT_TRUE(db.ok());
    // CR LF becomes two spaces and ESC one, as the expected rows show.
    const MasterApplyResult r = applyMasterRecords(
        db.db(),
        {QStringLiteral("ApplyOK;RMN;B2;INSERT INTO HSTOCK (STOCKCODE, STOCKNAME) VALUES ('B2', 'Cheese\r\nBurger');"),
         QStringLiteral("ApplyOK;RMN;A1;INSERT INTO HSTOCK (STOCKCODE, STOCKNAME) VALUES ('A1', 'Kim\x1b"
                        "Bap');")},
        1);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(db.rows("SELECT STOCKCODE, STOCKNAME FROM HSTOCK ORDER BY 1"),
              QStringList({"A1|Kim Bap", "B2|Cheese  Burger"}));
}

TEST(MasterRequest, Rdn2CarriesModeAndCCodeAndTheStampsOfTheTables)
{
    TestProgramFolder folder;
    // The HSTOCK stamp is taken from STOCKNAME3, and the HSET stamp from UPDT.
    TestDatabase db(
        "INSERT INTO HSTOCK (STOCKCODE, STOCKNAME3) VALUES ('A', '20240102030405');"
        "INSERT INTO ACCCODE (ISEQ) VALUES (7);INSERT INTO HSET (SETCODE, UPDT) VALUES ('S', '20230101000000');");
    ASSERT_TRUE(db.ok());
    const QString r = buildMasterRequest(db.db(), "G1", 2, "CC");
    EXPECT_TRUE(r.startsWith(";RDN2;G1;2;20240102030405;7;")) << r.toStdString();
    EXPECT_TRUE(r.endsWith(";20230101000000;1;20050101000000;0;CC;")) << r.toStdString();
    // The request holds 32 semicolons in all.
    EXPECT_EQ(r.count(';'), 32);
}

} // namespace
