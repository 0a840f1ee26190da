// Approvals the store could not take, kept on the kiosk's disk and stored later with their key
// in the order and their record settled, once.
#include "core/settings/Settings.h"
#include "core/store/OrderRecord.h"
#include "adapters/AdapterCommon.h"
#include "core/text/Message.h"
#include "payment/HeldApprovals.h"
#include "sale/MoneyGuard.h"
#include "support/AdapterTestSupport.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString kStamp = QStringLiteral("20240315123400");

VanRow cardApproval()
{
    VanRow row;
    row.TRS = QStringLiteral("CB");
    row.SALEDATE = QStringLiteral("20240315123410");
    row.PASSNO = QStringLiteral("77001234");
    row.TOTAMOUNT = QStringLiteral("000009000");
    row.TRKDATA = QStringLiteral("5365101234567890");
    row.CR = QStringLiteral("1");
    return row;
}

CashReceiptRow receiptApproval()
{
    CashReceiptRow row;
    row.INPUTDT = QStringLiteral("20240315");
    row.GRTM = QStringLiteral("123410");
    row.APPRNO = QStringLiteral("130012345");
    row.APPRGB = QStringLiteral("01");
    row.POINT = 9000;
    row.VanFee = 1;
    return row;
}

// The membership service's answer to a use of 1,500 points.
PointTransaction pointsUse()
{
    return {QStringLiteral("TX20240315000055"),
            QStringLiteral("1,500"),
            QStringLiteral("G0042"),
            QStringLiteral("981"),
            QStringLiteral("3,500"),
            QStringLiteral("2024-03-15"),
            QStringLiteral("12:35:10")};
}

// What the open order's header keeps of that use.
TORDER_REC_AMT orderUse()
{
    TORDER_REC_AMT o;
    o.ORDER_TIME = kStamp;
    o.POINT_APPRAMT = 1500;
    o.MEM_NO = QStringLiteral("G0042");
    o.MS_NO = QStringLiteral("981");
    o.POINT_SEQ_NO = QStringLiteral("TX20240315000055");
    o.fJANAK = QStringLiteral("3,500");
    return o;
}

class HeldApprovalsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok()) << db.error().toStdString();
        settings().CurPosNO = QStringLiteral("1");
        ASSERT_TRUE(
            db.exec(QStringLiteral("INSERT INTO HTABLE_SUB (POSNO, TABLENO, DLNAME) VALUES (1, 1, ?)"), {kStamp}));
    }
    // The charge's record, written before the network was asked.
    qint64 askCharge(moneyguard::Effect effect)
    {
        TORDER_REC_AMT rec;
        rec.ORDER_TIME = kStamp;
        rec.ORDNO = 17;
        const moneyguard::Ticket t = moneyguard::MoneyGuard(db.db()).begin(
            moneyguard::Request::forOrder(rec, effect, 1, 9000, QStringLiteral("VAN3"), QString()));
        EXPECT_TRUE(t.asked());
        return t.id;
    }
    HeldApprovals::Entry target(qint64 intent, PaymentKeyColumn column = PaymentKeyColumn::CardSeq) const
    {
        HeldApprovals::Entry e;
        e.order = {QStringLiteral("1"), 1};
        e.orderStamp = kStamp;
        e.column = column;
        e.intent = intent;
        return e;
    }
    int files() const { return int(QDir(held.folder()).entryList({QStringLiteral("*.approval")}, QDir::Files).size()); }
    QString intentRow(qint64 id) const
    {
        return db.rows(QStringLiteral("SELECT STATE, ROWKEY FROM PAY_INTENT WHERE ID = %1").arg(id)).value(0);
    }

    TestProgramFolder folder;
    TestDatabase db;
    HeldApprovals held{folder.file(QStringLiteral("held"))};
};

struct KindCase
{
    const char *name;
    HeldApprovals::Entry::Kind kind;
    moneyguard::Effect effect;
    PaymentKeyColumn column;
    const char *table, *key, *header; // the row's table and key column, the order's key column
    const char *beside;               // a table that gets a row of it too (none: nullptr)
};

void PrintTo(const KindCase &c, std::ostream *os)
{
    *os << c.name;
}

class HeldKinds
    : public HeldApprovalsTest
    , public ::testing::WithParamInterface<KindCase>
{
};

// The store refuses at first (its server away): the approval stays on disk and nothing of it is
// in the store; once the store takes it, the row, the order's key and the record come together,
// and a later flush adds nothing.
TEST_P(HeldKinds, StoredOnceWithItsKeyAndItsRecordWhenTheStoreTakesIt)
{
    const KindCase &c = GetParam();
    const qint64 intent = askCharge(c.effect);
    HeldApprovals::Entry e = target(intent, c.column);
    e.kind = c.kind;
    e.van = cardApproval();
    e.receipt = receiptApproval();
    e.vorla.ETX = QStringLiteral("1");
    e.vorla.METHODTYPE = QStringLiteral("APPROVAL");
    e.vorla.APPROVAL_NO = QStringLiteral("77001234");
    e.prepaid.now = QDateTime(QDate(2024, 3, 15), QTime(12, 34, 10));
    e.prepaid.businessDate = QStringLiteral("20240315");
    e.prepaid.cardId = QStringLiteral("8201000012345678");
    e.prepaid.amount = 9000;
    e.prepaid.meals = 1;
    e.prepaid.posNo = QStringLiteral("1");
    e.points = pointsUse();
    e.use = orderUse();
    ASSERT_TRUE(held.hold(e));
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE EXCEPTION E_AWAY 'away'")));
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE TRIGGER T_AWAY FOR %1 BEFORE INSERT AS BEGIN EXCEPTION E_AWAY; END")
                            .arg(QLatin1String(c.table))));

    EXPECT_EQ(held.flush(db.db()), 1);
    EXPECT_EQ(files(), 1);
    const QString count = QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.table));
    EXPECT_EQ(db.rows(count), QStringList{QStringLiteral("0")});
    EXPECT_EQ(intentRow(intent), QStringLiteral("OPEN|0"));
    EXPECT_TRUE(held.holdsOrder(kStamp));

    ASSERT_TRUE(db.exec(QStringLiteral("DROP TRIGGER T_AWAY")));
    EXPECT_EQ(held.flush(db.db()), 0);
    EXPECT_EQ(files(), 0);
    EXPECT_FALSE(held.holdsOrder(kStamp));
    const QString key =
        db.rows(QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(c.key), QLatin1String(c.table))).value(0);
    EXPECT_GT(key.toInt(), 0);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT %1 FROM HTABLE_SUB").arg(QLatin1String(c.header))), QStringList{key});
    EXPECT_EQ(intentRow(intent), QStringLiteral("DONE|") + key);

    if (c.beside)
        EXPECT_EQ(db.rows(QStringLiteral("SELECT ISEQ, APPROVAL_NO FROM %1").arg(QLatin1String(c.beside))),
                  QStringList{key + QStringLiteral("|77001234")});

    EXPECT_EQ(held.flush(db.db()), 0);
    EXPECT_EQ(db.rows(count), QStringList{QStringLiteral("1")});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HeldKinds,
    ::testing::Values(KindCase{"card", HeldApprovals::Entry::Kind::Card, moneyguard::Effect::CardCharge,
                               PaymentKeyColumn::CardSeq, "VAN", "ISEQ", "CARDSEQ", nullptr},
                      KindCase{"cashReceipt", HeldApprovals::Entry::Kind::CashReceipt, moneyguard::Effect::CashReceipt,
                               PaymentKeyColumn::CashSeq, "HCASHRECPAPPR", "REGNO", "CASHSEQ", nullptr},
                      KindCase{"vorla", HeldApprovals::Entry::Kind::Vorla, moneyguard::Effect::VorlaCharge,
                               PaymentKeyColumn::CardSeq, "VAN", "ISEQ", "CARDSEQ", "VAN_VORLA"},
                      KindCase{"prepaid", HeldApprovals::Entry::Kind::Prepaid, moneyguard::Effect::PrepaidCharge,
                               PaymentKeyColumn::AdvSeq, "HPTAPPR", "REGNO", "ADVSEQ", nullptr},
                      KindCase{"pointsUse", HeldApprovals::Entry::Kind::PointsUse, moneyguard::Effect::PointsUse,
                               PaymentKeyColumn::PointSeq, "HPTAPPR", "REGNO", "POINTSEQ", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// A points use held by the use dialog's own call (the store away): the order's header gets the use
// with the row's key, and its record settles, in the flush's one transaction; a coupon alone (its
// stamps refused at the service) has no row: the header and the record, once.
TEST_F(HeldApprovalsTest, APointsUseAndACouponAloneGoInWithTheOrdersHeader)
{
    HeldApprovals here; // the program folder's, where the dialog holds
    const qint64 use = askCharge(moneyguard::Effect::PointsUse);
    const PointTransaction t = pointsUse();
    EXPECT_FALSE(here.holdPointsUse({QStringLiteral("1"), 1}, TORDER_REC_AMT{}, &t, use, QStringLiteral("away")))
        << "an order without its stamp is never held";
    ASSERT_TRUE(here.holdPointsUse({QStringLiteral("1"), 1}, orderUse(), &t, use, QStringLiteral("away")));
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("포인트 사용 보관")));
    EXPECT_TRUE(here.holdsOrder(kStamp));
    EXPECT_FALSE(usedFromDisk(db.db(), QStringLiteral("1"), kStamp));
    EXPECT_EQ(here.flush(db.db()), 0);
    // the record says the use came from the disk: its order's sale waited for it
    EXPECT_TRUE(usedFromDisk(db.db(), QStringLiteral("1"), kStamp));
    const QString key = db.rows(QStringLiteral("SELECT REGNO FROM HPTAPPR WHERE APPRGB = '02'")).value(0);
    EXPECT_GT(key.toInt(), 0);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT POINTSEQ, POINTAMT, POINTTRNO FROM HTABLE_SUB")),
              QStringList{key + QStringLiteral("|1500|TX20240315000055")});
    EXPECT_EQ(intentRow(use), QStringLiteral("DONE|") + key);
    EXPECT_FALSE(here.holdsOrder(kStamp));

    const qint64 coupon = askCharge(moneyguard::Effect::PointsUse);
    TORDER_REC_AMT o = orderUse();
    o.COUPON_NO = QStringLiteral("CP-7");
    o.COUPON_APPRAMT = 3000;
    ASSERT_TRUE(here.holdPointsUse({QStringLiteral("1"), 1}, o, nullptr, coupon, QStringLiteral("away")));
    EXPECT_EQ(here.flush(db.db()), 0);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT COUPONNO, COUPONAMT FROM HTABLE_SUB")),
              QStringList{QStringLiteral("CP-7|3000")});
    EXPECT_EQ(intentRow(coupon), QStringLiteral("DONE|0"));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT COUNT(*) FROM HPTAPPR")), QStringList{QStringLiteral("1")});

    // held again as if its commit's answer were lost: it only loses its file
    ASSERT_TRUE(here.holdPointsUse({QStringLiteral("1"), 1}, o, nullptr, coupon, QStringLiteral("away")));
    ASSERT_TRUE(here.holdPointsUse({QStringLiteral("1"), 1}, orderUse(), &t, use, QStringLiteral("away")));
    EXPECT_EQ(here.flush(db.db()), 0);
    EXPECT_TRUE(here.pending().isEmpty());
    EXPECT_EQ(db.rows(QStringLiteral("SELECT COUNT(*) FROM HPTAPPR")), QStringList{QStringLiteral("1")});
}

// The customer undid the use at the service (the chooser's back key) while it still waited on the
// disk: it never goes into the store, and its record is named for settling.
TEST_F(HeldApprovalsTest, APointsUseUndoneAtTheServiceBeforeItIsStoredNeverGoesIn)
{
    HeldApprovals here;
    const qint64 use = askCharge(moneyguard::Effect::PointsUse);
    const PointTransaction t = pointsUse();
    ASSERT_TRUE(here.holdPointsUse({QStringLiteral("1"), 1}, orderUse(), &t, use, QStringLiteral("away")));
    EXPECT_TRUE(here.dropPointsUse(QStringLiteral("20240315123500")).isEmpty()) << "another order's";
    EXPECT_EQ(here.dropPointsUse(kStamp), QList<qint64>{use});
    EXPECT_FALSE(here.holdsOrder(kStamp));
    EXPECT_EQ(here.flush(db.db()), 0);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT COUNT(*) FROM HPTAPPR")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(db.rows(QStringLiteral("SELECT POINTSEQ, POINTAMT FROM HTABLE_SUB")), QStringList{QStringLiteral("0|0")});
}

// A points saving made at a sale's completion while the store was away: its row and the sale's
// mark go in once the store answers, once; it never holds an order's sale.
TEST_F(HeldApprovalsTest, APointsSavingGoesInWithItsSalesMark)
{
    HeldApprovals here;
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO HSALETOTAL (POSNO, MJDT, PSEQ) VALUES (1, '20240315', 17)")));
    PointTransaction t = pointsUse();
    t.amount = QStringLiteral("450");
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE EXCEPTION E_AWAY 'away'")));
    ASSERT_TRUE(
        db.exec(QStringLiteral("CREATE TRIGGER T_AWAY FOR HPTAPPR BEFORE INSERT AS BEGIN EXCEPTION E_AWAY; END")));
    QString error;
    EXPECT_EQ(PointSave(db.db(), 0, t, 9000, QStringLiteral("20240315"), 17, &error), 0);
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(here.holdPointsSaving(QStringLiteral("1"), 0, t, 9000, QStringLiteral("20240315"), 17, error));
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("포인트 적립 보관")));
    EXPECT_FALSE(here.holdsOrder(kStamp));
    EXPECT_EQ(here.flush(db.db()), 1);

    ASSERT_TRUE(db.exec(QStringLiteral("DROP TRIGGER T_AWAY")));
    EXPECT_EQ(here.flush(db.db()), 0);
    EXPECT_TRUE(here.pending().isEmpty());
    const QString key = db.rows(QStringLiteral("SELECT REGNO FROM HPTAPPR WHERE APPRGB = '01'")).value(0);
    EXPECT_GT(key.toInt(), 0);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT BPOINT, POINT FROM HPTAPPR")), QStringList{QStringLiteral("450|9000")});
    EXPECT_EQ(db.rows(QStringLiteral("SELECT PREGSEQ FROM HSALETOTAL")), QStringList{key});

    ASSERT_TRUE(here.holdPointsSaving(QStringLiteral("1"), 0, t, 9000, QStringLiteral("20240315"), 17, error));
    EXPECT_EQ(here.flush(db.db()), 0);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT COUNT(*) FROM HPTAPPR")), QStringList{QStringLiteral("1")});
}

// The commit went through before its answer was lost: the file goes, the row is not stored twice.
TEST_F(HeldApprovalsTest, AnApprovalAlreadyStoredOnlyLosesItsFile)
{
    const qint64 intent = askCharge(moneyguard::Effect::CardCharge);
    ASSERT_TRUE(held.hold([&] {
        HeldApprovals::Entry e = target(intent);
        e.van = cardApproval();
        return e;
    }()));
    VanRow stored = cardApproval();
    QString error;
    ASSERT_TRUE(SqlApprovalStore(db.db()).saveVan(stored, 0, &error)) << error.toStdString();

    EXPECT_EQ(held.flush(db.db()), 0);
    EXPECT_EQ(files(), 0);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT COUNT(*) FROM VAN")), QStringList{QStringLiteral("1")});
}

// Another order is open under the POS and table now: the approval's key never goes to it.
TEST_F(HeldApprovalsTest, AnApprovalWhoseOrderIsNoLongerOpenIsNotKeyedIntoAnother)
{
    const qint64 intent = askCharge(moneyguard::Effect::CardCharge);
    HeldApprovals::Entry e = target(intent);
    e.van = cardApproval();
    ASSERT_TRUE(held.hold(e));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE HTABLE_SUB SET DLNAME = '20240315124000'")));

    EXPECT_EQ(held.flush(db.db()), 1);
    EXPECT_EQ(files(), 1);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT COUNT(*) FROM VAN")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(db.rows(QStringLiteral("SELECT CARDSEQ FROM HTABLE_SUB")), QStringList{QStringLiteral("0")});
}

// The adapters' store routine through the holding store when the store refuses: the charge is
// kept on disk, no box waits for a touch, the engine's words are in the log, and no key is given
// to a row that is not stored. A cancellation pays no order and is never held.
TEST_F(HeldApprovalsTest, AnApprovalTheStoreRefusesIsHeldWithoutABox)
{
    QStringList boxes;
    setMessageListener([&](const QString &text) { boxes << text; });
    vancommon::RejectingStore away(QStringLiteral("Error reading data from the connection."));
    HoldingApprovalStore store(away, target(5));
    VanRow row = cardApproval();
    HeldApprovals here; // the program folder's, where the holding store writes
    EXPECT_EQ(storeVanRow(store, row, 0), 0);
    EXPECT_TRUE(store.held());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("Error reading data from the connection.")));
    const QList<HeldApprovals::Entry> kept = here.pending();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].van.values(), cardApproval().values());
    EXPECT_EQ(kept[0].intent, 5);
    EXPECT_EQ(kept[0].orderStamp, kStamp);

    VanRow cancel = cardApproval();
    cancel.TRS = QStringLiteral("CD");
    HoldingApprovalStore cancelling(away, target(6));
    EXPECT_EQ(storeVanRow(cancelling, cancel, 3), 0);
    EXPECT_FALSE(cancelling.held());
    EXPECT_EQ(here.pending().size(), 1);
    setMessageListener({});
}

} // namespace
