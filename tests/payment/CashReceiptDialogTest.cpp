/*
 * Tests the cash-receipt dialogs and KovanAdapter's request log line. TfmCASH_03 sends one receipt
 * request to the client chosen by VANGB and stores the approval, and TfmCASH_02 takes the kind and
 * runs the keypad TfmCASH_02_1 and then TfmCASH_03. Each case scripts a client answer in the
 * fixture's folder and runs the dialog to its end or until it settles. It then checks the order
 * record rec, HTABLE_SUB's CASHSEQ, the HCASHRECPAPPR rows and the bytes the client was given.
 * Results read 1 for a stored receipt, 2 for a picture touch without one, and -1 from
 * runUntilSettled for a dialog left open.
 */
#include "adapters/ClientLibrary.h"
#include "adapters/KovanAdapter.h"
#include "payment/card/TfmCASH_02.h"
#include "payment/card/TfmCASH_03.h"
#include "PaymentDialogFixture.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Settings.h"
#include "support/Finger.h"

#include <QApplication>

namespace {

class CashReceipt : public PaymentDialogFixture
{
protected:
    // Builds a sale dialog on the fixture's order for 5000, split in rec as 4545 net plus 455 VAT.
    // sID is the typed identity, empty when nothing was typed, and Trade_Value is the kind, "0" or
    // "1" in these cases. Order {"1", 1} is the open order whose HTABLE_SUB row receives the
    // CASHSEQ. The dialog is returned unshown.
    std::unique_ptr<TfmCASH_03> saleDialog(const QString &id, const QString &kind)
    {
        rec.ACCEPT_AMT = 5000;
        rec.VAT = 455;
        rec.NET = 4545;
        auto d = std::make_unique<TfmCASH_03>(order, nullptr, nullptr, db.db());
        d->sID = id;
        d->Trade_Value = kind;
        d->Order = {QStringLiteral("1"), 1};
        return d;
    }
};

TEST_F(CashReceipt, ApprovalStoresTheReceiptWithTheOpenOrdersKeyAndItsKindWord)
{
    const QString business = QStringLiteral("사업자지출증빙"), personal = QStringLiteral("소비자소득공제");
    const QString phone = QStringLiteral("01012345678");
    // One sale per client, each checked by the amount 5000 in the form that client's request
    // carries it. The forms are: between 0x1c separators, as nine or twelve zero-padded digits,
    // left-aligned in twelve characters, as a scripted call's argument, or as net 4545, VAT 455
    // and zero in nine digits each.
    const struct
    {
        const char *name;
        int VANGB;
        StandinProgramFolder::Line line;
        QString id, kind, kindWord, approvalNo;
        QByteArray requested; // in what the client was given
        QString storedNo{};   // the row's approval number, when not the one the dialog takes
    } cases[] = {
        {"NICE",
         3,
         {1, niceApproval(QStringLiteral("55501234"))},
         phone,
         QStringLiteral("1"),
         business,
         QStringLiteral("55501234"),
         "\x1c"
         "5000\x1c"},
        {"Tavrin",
         10,
         {1, tavrinApproval(QStringLiteral("66601234"), QStringLiteral("0000"), QStringLiteral("000005000"))},
         QString(),
         QStringLiteral("0"),
         personal,
         QStringLiteral("66601234"),
         "000005000"},
        {"DAOU",
         9,
         {1, daouCashApproval(QStringLiteral("40012345"))},
         phone,
         QStringLiteral("1"),
         business,
         QStringLiteral("40012345"),
         "5000        "},
        {"JTNet",
         4,
         {1, jtnetCashApproval(QStringLiteral("400123456789"))},
         phone,
         QStringLiteral("1"),
         business,
         QStringLiteral("400123456789"),
         "000004545"
         "000000455"
         "000000000"
         "1"},
        {"KSNET",
         1,
         {1, ksnetAnswer(QStringLiteral("0000"))},
         phone,
         QStringLiteral("0"),
         personal,
         QStringLiteral("30012345"),
         "000000005000",
         QStringLiteral("30012345    ")},
        {"FirstData",
         2,
         {1, firstDataApproval()},
         phone,
         QStringLiteral("1"),
         business,
         QStringLiteral("40012345"),
         "Input|" + cp949::encode(QStringLiteral("요청금액")) + "|5000\n"},
        {"KIS",
         6,
         {1, kisApproval()},
         phone,
         QStringLiteral("0"),
         personal,
         QStringLiteral("50012345"),
         "PutText|inTranAmt|5000\n"},
        {"Smartro",
         11,
         {7, smartroApproval(QStringLiteral("0102"), QStringLiteral("60012345"), QStringLiteral("5000"))},
         phone,
         QStringLiteral("1"),
         business,
         QStringLiteral("60012345"),
         "SetTRData|3|5000\n"},
    };
    // Fixes message 115 so the prompt shown when no number was typed can be compared with known
    // text.
    lang().sMSG_ARRAY_COMMON[115] = QStringLiteral("카드를 넣거나 번호를 누르세요");
    // The approvals are expected to take keys 1 to 8 in case order, so each stored receipt gets
    // the next key and none is reused across dialogs.
    int key = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        settings().VANGB = c.VANGB;
        folder.scriptFor(c.VANGB, {c.line});
        // Only VANGB 2's client is started up ahead of the dialog.
        if (c.VANGB == 2)
            ASSERT_TRUE(VanClientStartUp(2));
        // Cleared each round, so values left by the previous client cannot satisfy the checks
        // below.
        rec.clear();
        auto d = saleDialog(c.id, c.kind);
        d->show();
        // no number typed: the card picture and its message
        EXPECT_EQ(d->lMSG->text(), c.id.isEmpty() ? lang().sMSG_ARRAY_COMMON[115] : QString());
        EXPECT_EQ(runToEnd(*d), 1);
        ++key;
        // The same key lands in rec, in the open order's HTABLE_SUB row and as the REGNO of the
        // stored approval. For the VANGB 1 case the stored APPRNO keeps its trailing spaces while
        // rec holds the eight digits.
        EXPECT_EQ(rec.CASHSEQ, key);
        EXPECT_EQ(rec.CASH_APPR_NO, c.approvalNo);
        EXPECT_EQ(rec.CARD_NAME, c.kindWord);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT CASHSEQ FROM HTABLE_SUB")).toInt(), key);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT APPRNO FROM HCASHRECPAPPR WHERE REGNO = ?"), {key}).toString(),
                  c.storedNo.isEmpty() ? c.approvalNo : c.storedNo);
        // The check needs only that the amount's bytes appear somewhere in what this client was
        // given.
        const QByteArray requests = folder.requests(c.VANGB);
        EXPECT_TRUE(requests.contains(c.requested)) << requests.toStdString();
    }
    // the cash-receipt dialog frees DAOU's client too
    EXPECT_FALSE(ClientLibrary::loadedInProcess(QStringLiteral("DaouVP.dll")));
}

// What the dialog puts into a request from the number typed and the kind: Smartro's use code,
// DAOU's purpose in a sale and in a cancellation. A Smartro completion that answers an abort
// ("9902") changes nothing, even when its fields read as an approval.
TEST_F(CashReceipt, UseCodesPurposesAndAnAbortAnswer)
{
    // REGNO 3 is the receipt the cancellation case points at through oCashSEq, and the one that
    // gets CANGB 1.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO HCASHRECPAPPR (REGNO, VANFEE, APPRGB) VALUES (3, 1, '01')")));
    const QString phone = QStringLiteral("01012345678");
    const StandinProgramFolder::Line smartro{
        7, smartroApproval(QStringLiteral("0102"), QStringLiteral("60012345"), QStringLiteral("5000"))};
    const StandinProgramFolder::Line daou{1, daouCashApproval(QStringLiteral("40012345"))};
    // The VANGB 11 cases read as a table of the code sent as SetTRData field 6. With kind 1, 13
    // digits give 11, 9 digits give 03, no number gives 10 and an 11-digit phone gives 13; 10
    // digits with kind 0 give 02. The VANGB 9 sale and cancellation differ only in the leading
    // 0200 against 0420 and in 2 against B, with the same terminal and amount fields.
    const struct
    {
        const char *name;
        int VANGB;
        bool cancel;
        QString id, kind;
        StandinProgramFolder::Line line;
        QByteArray requested; // in what the client was given
        bool stored;
        bool waitsOut = false; // nothing the agent sends ends the wait: only its limit does
    } cases[] = {
        {"Smartro 13 digits, business", 11, false, QStringLiteral("0101234567890"), QStringLiteral("1"), smartro,
         "SetTRData|6|11\n", true},
        {"Smartro 10 digits, personal", 11, false, QStringLiteral("1234567890"), QStringLiteral("0"), smartro,
         "SetTRData|6|02\n", true},
        {"Smartro 9 digits, business", 11, false, QStringLiteral("123456789"), QStringLiteral("1"), smartro,
         "SetTRData|6|03\n", true},
        {"Smartro no number, business", 11, false, QString(), QStringLiteral("1"), smartro, "SetTRData|6|10\n", true},
        {"Smartro abort answer",
         11,
         false,
         phone,
         QStringLiteral("1"),
         {7, smartroApproval(QStringLiteral("9902"), QStringLiteral("60012345"))},
         "SetTRData|6|13\n",
         false,
         true},
        {"DAOU sale, business", 9, false, phone, QStringLiteral("1"), daou,
         "0200"
         "40"
         "DPT0TEST"
         "0000"
         "0             "
         "2 "
         "5000        ",
         true},
        {"DAOU cancellation, business", 9, true, phone, QStringLiteral("1"), daou,
         "0420"
         "40"
         "DPT0TEST"
         "0000"
         "0             "
         "B "
         "5000        ",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An agent that answers is inside its wait however slow the machine; the abort answer
        // is no answer to a request, so that run ends by the limit.
        folder.write(QStringLiteral("Servers.ini"),
                     "[KIOSK]\r\nSmartroWaitMs=" + QByteArray::number(c.waitsOut ? 800 : kFarLimitMs)
                         + "\r\nSmartroPauseMs=10\r\n");
        ReadServersIni(); // as the kiosk reads it at start
        settings().VANGB = c.VANGB;
        folder.scriptFor(c.VANGB, QList<StandinProgramFolder::Line>(4, c.line)); // whichever call this is
        folder.write(QStringLiteral("libSmtSndRcvVCAT.calls"), {});
        rec.clear();
        // Counted per case because the stored cases keep adding rows to the same table.
        const int rowsBefore = db.scalar(QStringLiteral("SELECT COUNT(*) FROM HCASHRECPAPPR")).toInt();
        auto d = saleDialog(c.id, c.kind);
        // The cancellation refers to approval 40012345 of 20240301, stored as REGNO 3, for the
        // same 5000 split, and clears Order so no open order is linked.
        if (c.cancel) {
            d->CancelGb = true;
            d->iPay_Amt = 5000, d->iNet = 4545, d->iVat = 455;
            d->ApprNo = QStringLiteral("40012345"), d->ApprDate = QStringLiteral("20240301");
            d->oCashSEq = 3;
            d->Order = {};
        }
        // Unlike runToEnd, this returns -1 for a dialog still open, which the abort case expects.
        const int result = runUntilSettled(*d);
        const QByteArray requests = folder.requests(c.VANGB);
        EXPECT_TRUE(requests.contains(c.requested)) << requests.toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM HCASHRECPAPPR")).toInt(),
                  rowsBefore + (c.stored ? 1 : 0));
        // The abort answer stores nothing and leaves the dialog open; touching the picture then
        // closes it with 2.
        if (!c.stored) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(rec.CASHSEQ, 0);
            d->Image3Click();
            EXPECT_EQ(d->result(), 2);
        } else if (c.cancel) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT CANGB FROM HCASHRECPAPPR WHERE REGNO = 3")).toString(),
                      QStringLiteral("1"));
            EXPECT_EQ(
                db.scalar(QStringLiteral("SELECT APPRGB FROM HCASHRECPAPPR WHERE REGNO = ?"), {d->CashSEq}).toString(),
                QStringLiteral("02"));
        } else {
            EXPECT_EQ(result, 1);
            // A sale passes its new key to the open order.
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT CASHSEQ FROM HTABLE_SUB")).toInt(), rec.CASHSEQ);
            EXPECT_GT(rec.CASHSEQ, 0);
        }
    }
}

// The picture's touch ends the dialog at any moment, but reports a receipt only once one is stored.
TEST_F(CashReceipt, PictureTouchBeforeAStoredApprovalGivesNoReceipt)
{
    // no network: touched while waiting
    settings().VANGB = 0;
    {
        auto d = saleDialog(QString(), QStringLiteral("0"));
        d->show();
        ASSERT_TRUE(waitUntil([&] { return !d->Timer2.isActive(); })); // the moment its routine would start
        // While the dialog waits, the customer can reach Image4, Image2 and the message, and
        // Image3Click ends it with 2.
        EXPECT_TRUE(customerCanTouch(d->Image4));
        EXPECT_TRUE(customerCanTouch(d->Image2));
        EXPECT_TRUE(customerSees(d->lMSG));
        d->Image3Click();
        EXPECT_EQ(d->result(), 2);
    }
    // touched during a call that is then refused: closes when the call returns, nothing stored
    settings().VANGB = 3;
    // kHeld keeps the refusal back until release. The 20 ms timer touches the picture once while
    // isApproving() holds and only then releases the call, so the touch lands mid-call and the
    // result is decided after it.
    folder.scriptFor(3, {{1, niceRefusal(), StandinProgramFolder::kHeld}});
    auto d = saleDialog(QStringLiteral("01012345678"), QStringLiteral("0"));
    bool touched = false;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (d->isApproving() && !touched) {
            touched = true;
            d->Image3Click();
            folder.release(folder.baseFor(3), 1); // the call returns after the touch
        }
    });
    during.start(20);
    // Ends with 2: the touch took effect once the call returned, and the refusal stored nothing.
    EXPECT_EQ(runToEnd(*d), 2);
    EXPECT_TRUE(touched);
    EXPECT_EQ(rec.CASHSEQ, 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM HCASHRECPAPPR")).toInt(), 0);
}

TEST_F(CashReceipt, CancellationStoresItsRowAndMarksThisKiosksReceipt)
{
    settings().VANGB = 10;
    // A stored approval REGNO 3 with VANFEE 1 and APPRGB 01, which oCashSEq points the
    // cancellation at.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO HCASHRECPAPPR (REGNO, VANFEE, APPRGB) VALUES (3, 1, '01')")));
    folder.scriptFor(
        10, {{1, tavrinApproval(QStringLiteral("66609999"), QStringLiteral("0000"), QStringLiteral("000005000"))}});
    TfmCASH_03 d(order, nullptr, nullptr, db.db());
    d.CancelGb = true;
    d.Trade_Value = QStringLiteral("0");
    d.iPay_Amt = 5000, d.iNet = 4545, d.iVat = 455;
    d.ApprNo = QStringLiteral("66601234"), d.ApprDate = QStringLiteral("20240301");
    d.oCashSEq = 3;
    EXPECT_EQ(runToEnd(d), 1);
    // The cancellation takes the next key after the existing 3 and stores its row as APPRGB 02
    // with CANGB 0, marking row 3 with CANGB 1. HTABLE_SUB stays 0 because this dialog has no
    // Order set.
    EXPECT_EQ(d.CashSEq, 4);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT REGNO, APPRGB, CANGB FROM HCASHRECPAPPR ORDER BY REGNO")),
              (QStringList{QStringLiteral("3|01|1"), QStringLiteral("4|02|0")}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CASHSEQ FROM HTABLE_SUB")).toInt(), 0);

    // approved again, but the receipt to mark is not this kiosk's: said, the dialog stays open
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO HCASHRECPAPPR (REGNO, VANFEE, APPRGB) VALUES (9, 3, '01')")));
    folder.scriptFor(
        10, {{1, tavrinApproval(QStringLiteral("66609999"), QStringLiteral("0000"), QStringLiteral("000005000"))},
             {1, tavrinApproval(QStringLiteral("66608888"), QStringLiteral("0000"), QStringLiteral("000005000"))}});
    // Differs from the first dialog mainly in pointing at REGNO 9, whose VANFEE is 3 rather than
    // 1.
    TfmCASH_03 lost(order, nullptr, nullptr, db.db());
    lost.CancelGb = true;
    lost.Trade_Value = QStringLiteral("0");
    lost.iPay_Amt = 5000;
    lost.oCashSEq = 9;
    // The approval arrives but marking REGNO 9 fails: the dialog stays open with the message,
    // takes no key, and the row count stays at 3 for rows 3, 4 and 9.
    EXPECT_EQ(runUntilSettled(lost), -1);
    EXPECT_EQ(lost.lMSG->text(), QStringLiteral("결제취소내역 저장실패 관리자한테 문의하세요.."));
    EXPECT_EQ(lost.CashSEq, 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM HCASHRECPAPPR")).toInt(), 3);
}

TEST_F(CashReceipt, SmartroControlRefusingTheRequestEndsTheReceiptWithoutStoring)
{
    settings().VANGB = 11;
    // The refuse file makes the VANGB 11 control refuse the request, so the dialog closes with 2
    // and stores no row.
    folder.write(QStringLiteral("libSmtSndRcvVCAT.refuse"), "3\n");
    auto d = saleDialog(QStringLiteral("01012345678"), QStringLiteral("1"));
    EXPECT_EQ(runToEnd(*d), 2);
    EXPECT_EQ(rec.CASHSEQ, 0);
    EXPECT_EQ(rec.CARD_NAME, QStringLiteral("사업자지출증빙")); // set before sending
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM HCASHRECPAPPR")).toInt(), 0);
}

// KOVAN closes half a second after the stored approval, not at once, and logs the request with
// the identity number masked.
TEST_F(CashReceipt, KovanApprovalClosesHalfASecondLaterWithTheNumberMaskedInTheLog)
{
    settings().VANGB = 12;
    folder.scriptFor(12, {{0, kovanApproval(QStringLiteral("70012345"))}}); // 0: answered
    auto d = saleDialog(QStringLiteral("01012345678"), QStringLiteral("1"));
    // with the approval stored, the dialog stays open on a closing countdown of its own
    int closingMs = -1;
    bool openWithTheApprovalStored = false;
    QTimer during;
    // Samples Timer3 the first time it is seen running, recording its interval and whether the
    // approval is already stored while the dialog is still visible.
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (closingMs < 0 && d->Timer3.isActive()) {
            closingMs = d->Timer3.interval();
            openWithTheApprovalStored = d->receiptStored() && d->isVisible();
        }
    });
    during.start(10);
    EXPECT_EQ(runToEnd(*d), 1);
    EXPECT_EQ(closingMs, 500);
    EXPECT_TRUE(openWithTheApprovalStored);
    EXPECT_EQ(rec.CASHSEQ, 1);
    EXPECT_EQ(rec.CASH_APPR_NO, QStringLiteral("70012345"));
    const QString log = folder.todaysLog();
    // The 11-digit number is logged as seven asterisks and its last four digits, followed by its
    // 22 spaces of padding, and its leading digits do not appear.
    EXPECT_TRUE(log.contains(QStringLiteral("IDNo:*******5678") + QString(22, QLatin1Char(' ')))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("0101234")));
}

TEST_F(CashReceipt, KeypadTakesDigitsUpToThirtyAndItsBackAndClearKeys)
{
    TfmCASH_02_1 pad;
    pad.show();
    ASSERT_TRUE(waitExposed(&pad));
    // Every key is reachable before any is pressed.
    for (ClickLabel *key : pad.keys)
        EXPECT_TRUE(customerCanTouch(key)) << key->objectName().toStdString();
    auto press = [&](const char *name) {
        for (ClickLabel *key : pad.keys)
            if (key->objectName() == QLatin1String(name))
                fingerTouch(key);
    };
    press("Image9"); // BACK on an empty number
    EXPECT_EQ(pad.number(), QString());
    // Image4, Image14 and Image13 type 1, 0 and 9. Image9 removes the last digit and does nothing
    // on an empty number, and Image15 clears.
    press("Image4"), press("Image14"), press("Image13");
    EXPECT_EQ(pad.number(), QStringLiteral("109"));
    press("Image9");
    EXPECT_EQ(pad.number(), QStringLiteral("10"));
    press("Image15"); // CLEAR, then a new number
    press("Image10");
    EXPECT_EQ(pad.number(), QStringLiteral("6"));
    // After "6", forty presses of Image5 add only 29 twos: the number stops at 30 digits and
    // further presses are dropped.
    for (int i = 0; i < 40; ++i)
        press("Image5");
    EXPECT_EQ(pad.number(), QStringLiteral("6") + QString(29, QLatin1Char('2')));
    EXPECT_TRUE(customerSees(pad.lMSG));
    EXPECT_TRUE(captionFits(pad.lMSG));
}

// The keypad says what to type, for each kind of receipt, in the language on view.
TEST_F(CashReceipt, KeypadSaysWhatToTypeInBothLanguages)
{
    struct Case
    {
        int language;
        const char *kind, *guide; // kind "staff": the staff's keypad of a cancellation
    };
    const Case cases[] = {{0, "0", "휴대폰 번호를 누른 뒤 확인을 누르세요"},
                          {0, "1", "사업자등록번호를 누른 뒤 확인을 누르세요"},
                          {0, "staff", "고객의 식별번호를 누르세요 (비우면 승인된 번호)"},
                          {1, "0", "Type your phone number, then press OK"},
                          {1, "1", "Type the business number, then press OK"},
                          {1, "staff", "Type the customer's ID (empty: as approved)"}};
    for (const Case &c : cases) {
        // Each case builds a fresh keypad after choosing the language, so the text it starts with
        // is in that language.
        order.language().choose(c.language);
        TfmCASH_02_1 pad;
        EXPECT_FALSE(pad.lGuide->text().isEmpty()); // said even where the caller says nothing more
        const QString kind = QString::fromLatin1(c.kind);
        // Sets the guide as a caller would: guideFor(kind) for a receipt kind,
        // identityAgainGuide() for a cancellation's staff keypad.
        pad.lGuide->setText(kind == QLatin1String("staff") ? pad.identityAgainGuide() : pad.guideFor(kind));
        EXPECT_EQ(pad.lGuide->text(), QString::fromUtf8(c.guide));
        pad.show();
        ASSERT_TRUE(waitExposed(&pad));
        EXPECT_TRUE(customerSees(pad.lGuide, 14)) << c.guide;
        EXPECT_TRUE(captionFits(pad.lGuide)) << c.guide;
        EXPECT_TRUE(customerSees(pad.lMSG));
    }
    // Back to language 0 so later tests start in it.
    order.language().choose(0);
}

// Answers the modal dialogs as they come up, from inside their loops.
class ModalDriver : public QObject
{
public:
    std::function<bool(QWidget *)> step; // true when it acted on the dialog
    // Every 20 ms calls step with the active modal widget, if any. This runs inside the dialog's
    // own event loop, which the test's call blocks on. step's return value is not used here.
    explicit ModalDriver(std::function<bool(QWidget *)> s)
        : step(std::move(s))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget *w = QApplication::activeModalWidget())
                step(w);
        });
        m_timer.start(20);
    }

private:
    // Owned by the driver, so polling stops when it goes out of scope and each driver acts only
    // within its block.
    QTimer m_timer;
};

TEST_F(CashReceipt, KindDialogRunsKeypadAndNetworkAndStaysOpenWhenTheKeypadIsCancelled)
{
    settings().VANGB = 3;
    folder.scriptFor(3, {{1, niceApproval(QStringLiteral("55501234"))}});
    rec.ACCEPT_AMT = 5000;
    TfmCASH_02 kinds(order, nullptr, nullptr, db.db());
    kinds.Order = {QStringLiteral("1"), 1};
    kinds.show();
    ASSERT_TRUE(waitExposed(&kinds));
    for (QWidget *button : {static_cast<QWidget *>(kinds.Image2), static_cast<QWidget *>(kinds.Image3),
                            static_cast<QWidget *>(kinds.Image4)})
        EXPECT_TRUE(customerCanTouch(button));

    // keypad cancelled: no receipt, the kind dialog stays
    {
        // Touching the keypad's Image2 cancels it: CashRProc returns false and the kind dialog
        // stays visible.
        ModalDriver driver([](QWidget *w) {
            if (auto *pad = qobject_cast<TfmCASH_02_1 *>(w)) {
                fingerTouch(pad->Image2);
                return true;
            }
            return false;
        });
        EXPECT_FALSE(kinds.CashRProc(QStringLiteral("1")));
        EXPECT_TRUE(kinds.isVisible());
    }
    // a number and the network's approval: true, and the number reached the request
    {
        // typed lets only the first keypad get the digits, so later polls do nothing.
        bool typed = false;
        ModalDriver driver([&](QWidget *w) {
            auto *pad = qobject_cast<TfmCASH_02_1 *>(w);
            if (!pad || typed)
                return false;
            typed = true;
            for (int digit : {0, 1, 0, 5, 5, 5, 1, 2, 3, 4})
                pad->KeyClick(digit, QString());
            fingerTouch(pad->Image3);
            return true;
        });
        EXPECT_TRUE(kinds.CashRProc(QStringLiteral("1")));
    }
    // The approval becomes key 1 with the same kind word as the kind "1" cases, and the typed
    // digits 0105551234 reach the VANGB 3 request.
    EXPECT_EQ(rec.CASHSEQ, 1);
    EXPECT_EQ(rec.CARD_NAME, QStringLiteral("사업자지출증빙"));
    EXPECT_TRUE(folder.request(folder.baseFor(3), 1).contains("0105551234"));
}

TEST(KovanLog, IdentityNumberIsMaskedAndItsPaddingKept)
{
    KovanAdapter k;
    TKOVAN_SND_PROTOCOL &s = k.KOVAN_SND_PROTOCOL;
    // Resets every field so those not set below log empty, as OR_DATE: does.
    s = {};
    s.TID = QStringLiteral("KVT00001");
    s.Halbu = QStringLiteral("01");
    s.TAMT = QStringLiteral("000005000");
    s.IDNo = QStringLiteral("01012345678") + QString(22, QLatin1Char(' '));
    const QString line = k.requestLogLine();
    // Fields are written as NAME:value joined by carriage returns, in a fixed order starting with
    // TERMNO, HALBU, TAMT and OR_DATE.
    EXPECT_TRUE(line.startsWith(QStringLiteral("TERMNO:KVT00001\rHALBU:01\rTAMT:000005000\rOR_DATE:\r")));
    EXPECT_TRUE(line.contains(QStringLiteral("\rIDNo:*******5678") + QString(22, QLatin1Char(' '))
                              + QStringLiteral("\rAMT_Flag:")));
    EXPECT_FALSE(line.contains(QStringLiteral("0101234")));
}

} // namespace
