/*
 * Tests how approvals and cancellations from the Tavrin and Nice adapters, and rows handed
 * straight to storeVanRow, storeCashReceiptRow and SqlApprovalStore, land in the VAN and
 * HCASHRECPAPPR tables. Each fixture test queues answer frames in the StandinFolder, loads the
 * adapter, runs InitProtocol, FillRequest and SendProtocol in that order, then saves through the
 * adapter's DataSave with the store and the AdapterContext. It checks the rows and the day's log.
 * A cancellation is saved with the approval's key: that row gets a mark (STRS or CANGB 1) and a
 * new row is added. The tests outside the fixture check POS number cutting and key drawing across
 * two open transactions.
 */
#include "StandinFolder.h"

#include "adapters/AdapterCommon.h"
#include "adapters/NiceAdapter.h"
#include "adapters/TavrinAdapter.h"
#include "core/runtime/Clock.h"
#include "core/text/Message.h"
#include "support/TestDatabase.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A full card number; the log checks expect only its last four digits, masked as
// "************1234", and never the whole number.
const QString kCard = QStringLiteral("9411123456781234");
// An 11-digit identity; the log checks expect it masked as "*******5678" and never in full.
const QString kIdentity = QStringLiteral("01012345678");

// The 33 fields of a Tavrin answer, in the positions tavrinFrame sends them. The first test's
// expected row shows how they are stored: items[20] goes to PASSNO, " T0001 " is trimmed to T0001,
// and the 16-digit items[10] is kept as its first 15 digits.
QStringList tavrinItems(const QString &acceptNo, const QString &cardBin = kCard)
{
    // Positions not set below stay empty strings, so the frame keeps all 33 fields.
    QStringList items(33);
    items[0] = QStringLiteral("0000");
    items[1] = QStringLiteral("정상승인");
    items[2] = QStringLiteral("감사합니다");
    items[5] = cardBin;
    items[6] = QStringLiteral("0107");
    items[7] = QStringLiteral("KB국민카드");
    items[8] = QStringLiteral("0207");
    items[9] = QStringLiteral("ABC신한카드법인");
    items[10] = QStringLiteral("0011223344556677");
    items[11] = QStringLiteral("240305142530");
    items[12] = QStringLiteral(" T0001 ");
    items[13] = QStringLiteral("00");
    items[14] = QStringLiteral("000012000");
    items[15] = QStringLiteral("000010909");
    items[16] = QStringLiteral("000000000");
    items[17] = QStringLiteral("000000000");
    items[18] = QStringLiteral("000001091");
    items[20] = acceptNo;
    items[27] = QStringLiteral("포인트적립안내");
    return items;
}

class ApprovalStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok()) << db.error().toStdString();
        // The fixed clock feeds the dates and the send time in the expected rows. Changing it
        // means changing those expected strings.
        Clock::setTestNow(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 40)));
        // In the Nice test, VANGB 3 shows up as SENDCOMP. TermNO reaches OGMZNO cut to its first 8
        // characters (TRM00000). CurPosNO is the POS number stored in VAN.CR and
        // HCASHRECPAPPR.VANFEE.
        ctx.VANGB = 10;
        ctx.TermNO = QStringLiteral("TRM0000001");
        ctx.CurPosNO = QStringLiteral("2");
        ctx.SALEORIGIN = QStringLiteral("20240305");
        folder.installTavrin();
        folder.installNice();
    }
    void TearDown() override { tavrin.Tavrin_UnLoadDll(); }

    // Returns true only when the send succeeds and the answer for that kind is approved. r is
    // taken by value, so its kind can be overwritten without touching the caller's request.
    bool tavrinRun(int kind, VanRequest r = {})
    {
        r.kind = kind;
        tavrin.Tavrin_InitProtocol(kind, ctx);
        tavrin.FillRequest(r);
        return tavrin.Tavrin_SendProtocol(kind) && tavrin.answer(kind).approved;
    }

    StandinFolder folder;
    TestDatabase db;
    AdapterContext ctx;
    TavrinAdapter tavrin;
};

VanRequest cardAmounts()
{
    VanRequest r;
    r.total = 12000, r.supply = 10909, r.vat = 1091, r.taxFree = 0, r.service = 500;
    return r;
}

} // namespace

TEST_F(ApprovalStoreTest, TavrinApprovalThenCancellationMarksOnlyThisKiosksRow)
{
    // another kiosk's approval holds key 1 in the same store
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO VAN (ISEQ, TRS, CR) VALUES (1, 'CB', '3')")));
    // Two answers are queued in order: the first answers the approval, the second the
    // cancellation, so the cancellation row carries 30019999.
    folder.script(StandinFolder::kTavrin, {{1, tavrinFrame(tavrinItems(QStringLiteral("30012345")))},
                                           {1, tavrinFrame(tavrinItems(QStringLiteral("30019999")))}});
    ASSERT_TRUE(tavrin.Tavrin_LoadDll());
    SqlApprovalStore store(db.db());

    ASSERT_TRUE(tavrinRun(kCardApproval, cardAmounts()));
    // The key is 2 because row 1 already exists, belonging to POS 3.
    const int key = tavrin.TavrinCreditDataSave(store, ctx);
    EXPECT_EQ(key, 2);
    const QString approvedRow =
        QStringLiteral("2||CB|TRM0000001|20240305|T0001||20240305142530|정상승인|감사합니다|30012345|ABC신한카드법|02|"
                       "KB국민카드|01|001122334455667||000000500000000000||포인트적립안내|||20240305|%1|00|000012000|"
                       "000001091|00|2")
            .arg(kCard);
    // The row as the adapter stores it. "240305142530" from the answer is stored as
    // 20240305142530, and the ABC card name loses its last character.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT * FROM VAN WHERE ISEQ = 2")), QStringList{approvedRow});

    VanRequest cancel = cardAmounts();
    cancel.monthDiv = QStringLiteral("00");
    cancel.approvalNo = QStringLiteral("30012345");
    cancel.approvalDate = QStringLiteral("20240305");
    ASSERT_TRUE(tavrinRun(kCardCancel, cancel));
    // Passing the approval's key makes this a cancellation: row 2 is marked and the new row takes
    // key 3.
    EXPECT_EQ(tavrin.TavrinCreditDataSave(store, ctx, key), 3);

    // Row 1 stays untouched. Row 2 gains STRS 1 and keeps its PASSNO. Row 3 is a CD row holding
    // the cancellation answer's accept number.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT ISEQ, TRS, PASSNO, STRS, CR FROM VAN ORDER BY ISEQ")),
              (QStringList{QStringLiteral("1|CB|||3"), QStringLiteral("2|CB|30012345|1|2"),
                           QStringLiteral("3|CD|30019999||2")}));
    // the cancelled row keeps everything but the mark
    QString marked = approvedRow;
    // The empty STRS field between the amounts and the notice text is the only field that changes,
    // to 1.
    marked.replace(QStringLiteral("|000000500000000000||"), QStringLiteral("|000000500000000000|1|"));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT * FROM VAN WHERE ISEQ = 2")), QStringList{marked});
}

TEST_F(ApprovalStoreTest, CancellationOfAnUnknownRowStoresNothingAndIsLogged)
{
    folder.script(StandinFolder::kTavrin, {{1, tavrinFrame(tavrinItems(QStringLiteral("30019999")))}});
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO VAN (ISEQ, TRS, CR) VALUES (1, 'CB', '3')")));
    ASSERT_TRUE(tavrin.Tavrin_LoadDll());
    SqlApprovalStore store(db.db());
    ASSERT_TRUE(tavrinRun(kCardCancel, cardAmounts()));
    // The store refuses to mark a row whose CR (3) differs from this kiosk's CurPosNO (2). It
    // returns 0 and adds no cancellation row either, so the count stays 1.
    EXPECT_EQ(tavrin.TavrinCreditDataSave(store, ctx, 1), 0); // key 1 belongs to POS 3
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT STRS FROM VAN")).toString(), QString());
    const QString log = folder.todaysLog();
    // The words and the unsaved accept number go to the log, so staff can trace a cancellation
    // that reached the card but not the database.
    EXPECT_TRUE(
        log.contains(QStringLiteral("승인자료 저장중 오류... 승인 내역/전표를 확인하시고 취소하시거나 문의바랍니다.")));
    EXPECT_TRUE(log.contains(QStringLiteral("PASSNO=30019999")));
}

TEST_F(ApprovalStoreTest, FailedStoreReturnsNoKeyAndLogsTheApprovalMasked)
{
    folder.script(StandinFolder::kTavrin, {{1, tavrinFrame(tavrinItems(QStringLiteral("30012345")))}});
    ASSERT_TRUE(tavrin.Tavrin_LoadDll());
    ASSERT_TRUE(tavrinRun(kCardApproval, cardAmounts()));
    // The table is dropped only after the approval succeeded, so the save fails for a charge that
    // already happened. The approval's facts must then be found in the log.
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE VAN")));
    SqlApprovalStore store(db.db());
    EXPECT_EQ(tavrin.TavrinCreditDataSave(store, ctx), 0);
    const QString log = folder.todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("승인자료 저장실패(카드)")));
    EXPECT_TRUE(log.contains(QStringLiteral("PASSNO=30012345 TOTAMOUNT=000012000")));
    // TRKDATA keeps only the last four digits; the EXPECT_FALSE below checks the full number is
    // absent anywhere in the log.
    EXPECT_TRUE(log.contains(QStringLiteral("TRKDATA=************1234")));
    EXPECT_FALSE(log.contains(kCard));
}

// A row the store refuses while the customer pays: the card is charged and the payment goes on,
// so nothing waits for a touch. The words and the engine's text go to the log with the
// approval's facts, for staff; no box is opened.
TEST_F(ApprovalStoreTest, RefusedRowOpensNoBoxAndLeavesWordsAndEngineTextInTheLog)
{
    // RejectingStore is given this text as its engine error; the log must carry it alongside the
    // save's own words.
    const QString engine = QStringLiteral("Error reading data from the connection.");
    const struct
    {
        const char *name;
        // Each case saves one kind of row through the refusing store and must return 0 as its key.
        std::function<int(ApprovalStore &)> store;
        const char *words;
        const char *facts;
    } cases[] = {
        {"card",
         [](ApprovalStore &s) {
             VanRow row;
             row.TRS = QStringLiteral("CB"), row.PASSNO = QStringLiteral("77001234");
             row.TOTAMOUNT = QStringLiteral("000009000");
             return storeVanRow(s, row, 0);
         },
         "승인자료 저장중 오류... 승인 내역/전표를 확인하시고 취소하시거나 문의바랍니다.",
         "PASSNO=77001234 TOTAMOUNT=000009000"},
        {"cash receipt",
         [](ApprovalStore &s) {
             CashReceiptRow row;
             row.APPRGB = QStringLiteral("01"), row.APPRNO = QStringLiteral("55501234"), row.POINT = 5000;
             return storeCashReceiptRow(s, row, 0);
         },
         "오류로 저장하지못하였습니다", "APPRNO=55501234 POINT=5000"},
    };
    for (const auto &c : cases) {
        QStringList boxes;
        // Any message box the code would open is captured here instead. The listener is cleared
        // before the iteration ends because it captures the local list by reference.
        setMessageListener([&](const QString &text) { boxes << text; });
        vancommon::RejectingStore refusing(engine);
        EXPECT_EQ(c.store(refusing), 0) << c.name;
        setMessageListener({});
        EXPECT_TRUE(boxes.isEmpty()) << c.name << ": " << boxes.join('|').toStdString();
        const QString log = folder.todaysLog();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.words))) << c.name;
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.facts))) << c.name;
        EXPECT_TRUE(log.contains(engine)) << c.name;
        EXPECT_FALSE(log.contains(QStringLiteral("DunmoMsg"))) << c.name;
    }
}

TEST_F(ApprovalStoreTest, CashReceiptApprovalAndCancellationWithNice)
{
    ctx.VANGB = 3;
    // The Nice answer fields, joined by fsJoin. Index 7 is the approval number (APPRNO) and the
    // last field is the identity, which is stored as CARDNO and TRACKII.
    QStringList answer = {QStringLiteral("0210"),
                          QStringLiteral("21"),
                          QStringLiteral("0000"),
                          QStringLiteral("5000"),
                          QStringLiteral("455"),
                          QStringLiteral("0"),
                          QStringLiteral("02"),
                          QStringLiteral("55501234"),
                          QStringLiteral("240305142530"),
                          QString(),
                          QString(),
                          QString(),
                          QString(),
                          QString(),
                          QString(),
                          QString(),
                          QStringLiteral("현금영수증 정상"),
                          kIdentity};
    QStringList cancelAnswer = answer;
    // Only the approval number differs, so the cancellation row can be told apart from the
    // approval.
    cancelAnswer[7] = QStringLiteral("55509999");
    folder.script(StandinFolder::kNice, {{1, fsJoin(answer)}, {1, fsJoin(cancelAnswer)}});
    // another kiosk's receipt with the same key must stay untouched
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO HCASHRECPAPPR (REGNO, VANFEE, APPRGB) VALUES (1, 3, '01')")));
    NiceAdapter nice;
    SqlApprovalStore store(db.db());

    VanRequest r;
    r.kind = kCashApproval;
    r.total = 5000, r.supply = 4000, r.vat = 455, r.taxFree = 45, r.service = 500;
    r.identity = kIdentity;
    r.purpose = QStringLiteral("1");
    ASSERT_TRUE(nice.NICE_LoadDll());
    nice.NICE_InitProtocol(kCashApproval);
    nice.FillRequest(r);
    ASSERT_TRUE(nice.NICE_SendProtocol(kCashApproval));
    const int key = nice.NICECashRDataSave(store, ctx);
    EXPECT_EQ(key, 2);
    // Traced from the request: POINT 5000 is the total, BPOINT 455 the VAT, GPOINT 4000 the
    // supply, NPOINT 45 the tax-free part, ONPOINT 500 the service amount and VANFEE 2 the POS
    // number.
    EXPECT_EQ(db.rows(QStringLiteral(
                  "SELECT INPUTDT, REGNO, OGMZNO, CARDNO, SERIALNO, SENDCOMP, SENDDT, SENDTM, APPRNO, RTNCD, GMZNO, "
                  "GRDT, GRTM, APPRGB, WCC, TRACKII, POINT, OREGDT, OREGNO, BPOINT, GPOINT, NPOINT, OGPOINT, "
                  "ONPOINT, VANFEE, CANGB FROM HCASHRECPAPPR WHERE REGNO = 2")),
              QStringList{QStringLiteral("20240305|2|TRM00000|%1|142530|3|20240305|142540|55501234|00||20240305|"
                                         "142530|01|S|%1|5000||Self|455|4000|45|1|500|2|0")
                              .arg(kIdentity)});

    r.kind = kCashCancel;
    r.approvalNo = QStringLiteral("55501234");
    r.approvalDate = QStringLiteral("20240305");
    nice.NICE_InitProtocol(kCashCancel);
    nice.FillRequest(r);
    ASSERT_TRUE(nice.NICE_SendProtocol(kCashCancel));
    EXPECT_EQ(nice.NICECashRDataSave(store, ctx, key), 3);
    nice.NICE_UnLoadDll();
    // Receipt 1 stays unmarked. Receipt 2 gets CANGB 1. Receipt 3 is the cancellation (APPRGB 02)
    // with the second answer's number.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT REGNO, VANFEE, APPRGB, APPRNO, CANGB FROM HCASHRECPAPPR ORDER BY REGNO")),
              (QStringList{QStringLiteral("1|3|01||0"), QStringLiteral("2|2|01|55501234|1"),
                           QStringLiteral("3|2|02|55509999|0")}));

    const QString log = folder.todaysLog();
    EXPECT_FALSE(log.contains(kIdentity));
    // The log must hold neither the identity nor this 10-digit start of it; only the masked form
    // is allowed.
    EXPECT_FALSE(log.contains(QStringLiteral("0101234567"))); // not even the 13 characters sent
    EXPECT_TRUE(log.contains(QStringLiteral("*******5678")));
}

TEST_F(ApprovalStoreTest, ShortOrNonNumericApprovalIsStoredWithDefaults)
{
    // Cutting to 16 fields drops items[16] and beyond, including the accept number at 20, which is
    // then stored as 20 spaces.
    QStringList items = tavrinItems(QStringLiteral("30012345"), kIdentity).mid(0, 16);
    // The non-numeric amount is stored as POINT 0, while GPOINT still takes 10909 from items[15].
    items[14] = QStringLiteral("12a");
    items[13] = QStringLiteral("x");
    folder.script(StandinFolder::kTavrin, {{1, tavrinFrame(items)}});
    ASSERT_TRUE(tavrin.Tavrin_LoadDll());
    // A non-numeric POS number is stored in VANFEE as 99.
    ctx.CurPosNO = QStringLiteral("A1");
    VanRequest r = cardAmounts();
    r.identity = kIdentity;
    ASSERT_TRUE(tavrinRun(kCashApproval, r));
    SqlApprovalStore store(db.db());
    EXPECT_EQ(tavrin.TavrinCashRDataSave(store, ctx), 1);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT POINT, GPOINT, BPOINT, NPOINT, OGPOINT, VANFEE, APPRNO, CARDNO "
                                     "FROM HCASHRECPAPPR")),
              QStringList{QStringLiteral("0|10909|0|0|0|99|%1|%2").arg(QString(20, ' '), kIdentity)});
    const QString log = folder.todaysLog();
    EXPECT_FALSE(log.contains(kIdentity));
    EXPECT_TRUE(log.contains(QStringLiteral("*******5678")));
}

TEST_F(ApprovalStoreTest, CallerOwnedTransactionDecidesWhetherTheRowStays)
{
    folder.script(StandinFolder::kTavrin, {{1, tavrinFrame(tavrinItems(QStringLiteral("30012345")))}});
    ASSERT_TRUE(tavrin.Tavrin_LoadDll());
    ASSERT_TRUE(tavrinRun(kCardApproval, cardAmounts()));
    QSqlDatabase conn = db.db();
    // With true, the store works inside the connection's open transaction. Rollback removes the
    // row and commit keeps it.
    SqlApprovalStore store(conn, true);

    ASSERT_TRUE(conn.transaction());
    EXPECT_EQ(tavrin.TavrinCreditDataSave(store, ctx), 1);
    ASSERT_TRUE(conn.rollback());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 0);

    // Keys come from a generator: the rolled-back draw leaves a gap, never a repeat.
    ASSERT_TRUE(conn.transaction());
    const int key = tavrin.TavrinCreditDataSave(store, ctx);
    // The key drawn before the rollback (1) is not reused, so the committed key is above 1.
    EXPECT_GT(key, 1);
    ASSERT_TRUE(conn.commit());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VAN")).toInt(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT ISEQ FROM VAN")).toInt(), key);
}

// The insert cuts the POS number to its column; the cancellation mark must look for it cut
// the same way, or a kiosk with a long POS number could never cancel.
TEST(ApprovalStoreCut, CancellationFindsTheRowOfALongPosNumber)
{
    StandinFolder folder;
    TestDatabase db;
    SqlApprovalStore store(db.db());
    VanRow approval;
    approval.TRS = QStringLiteral("CB");
    approval.PASSNO = QStringLiteral("30012345");
    // The VAN.CR column keeps 10 characters, so this is stored as POS-012345. The cancel must
    // match it cut the same way.
    approval.CR = QStringLiteral("POS-0123456789");
    QString error;
    ASSERT_TRUE(store.saveVan(approval, 0, &error)) << error.toStdString();
    VanRow cancel = approval;
    cancel.TRS = QStringLiteral("CD");
    // saveVan filled approval.ISEQ with the drawn key, which is what lets the cancellation name
    // the row it marks.
    EXPECT_TRUE(store.saveVan(cancel, approval.ISEQ, &error)) << error.toStdString();
    EXPECT_EQ(db.rows(QStringLiteral("SELECT TRS, STRS, CR FROM VAN ORDER BY ISEQ")),
              (QStringList{QStringLiteral("CB|1|POS-012345"), QStringLiteral("CD||POS-012345")}));
}

namespace {

// Two kiosks on one store database, each inside its own open transaction, storing card and
// cash-receipt approvals in turn: neither sees the other's uncommitted rows, yet no key repeats.
TEST(ApprovalStoreTwoKiosks, KeysDrawnAlternatelyInOpenTransactionsNeverRepeat)
{
    // Seeded keys 7 and 3 make every drawn key have to come after rows already present.
    TestDatabase tdb(QStringLiteral("INSERT INTO VAN (ISEQ) VALUES (7);"
                                    "INSERT INTO HCASHRECPAPPR (REGNO) VALUES (3)"));
    ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
    QSqlDatabase a = tdb.db();
    // A second connection to the same database stands in for the second kiosk. Both transactions
    // stay open until the end.
    QSqlDatabase b = tdb.openConnection(tdb.connectionName() + QStringLiteral("_kiosk2"));
    ASSERT_TRUE(a.transaction());
    ASSERT_TRUE(b.transaction());
    SqlApprovalStore storeA(a, true), storeB(b, true);
    QSet<int> vanKeys{7}, receiptKeys{3};
    // 5 rounds × 2 stores = 10 new keys per table, plus the seeded row, give the 11 distinct keys
    // checked after commit.
    for (int round = 0; round < 5; ++round) {
        for (SqlApprovalStore *store : {&storeA, &storeB}) {
            QString error;
            VanRow van;
            van.TRS = QStringLiteral("CA");
            ASSERT_TRUE(store->saveVan(van, 0, &error)) << error.toStdString();
            EXPECT_GT(van.ISEQ, 7);
            // Each set collects every key handed out so far. A repeat between the two uncommitted
            // transactions fails here, before either commits.
            EXPECT_FALSE(vanKeys.contains(van.ISEQ)) << van.ISEQ;
            vanKeys.insert(van.ISEQ);
            CashReceiptRow receipt;
            receipt.APPRGB = QStringLiteral("01");
            ASSERT_TRUE(store->saveCashReceipt(receipt, 0, &error)) << error.toStdString();
            EXPECT_GT(receipt.REGNO, 3);
            EXPECT_FALSE(receiptKeys.contains(receipt.REGNO)) << receipt.REGNO;
            receiptKeys.insert(receipt.REGNO);
        }
    }
    ASSERT_TRUE(a.commit());
    ASSERT_TRUE(b.commit());
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(DISTINCT ISEQ) FROM VAN")).toInt(), 11);
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(DISTINCT REGNO) FROM HCASHRECPAPPR")).toInt(), 11);
}

} // namespace
