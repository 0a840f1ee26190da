// A card charge of unknown outcome whose order the customer cleared, booked by staff as approved:
// money taken with no sale. The payment-check screen keeps it listed and cancels it at the card
// network through the card dialog's cancel mode (the scripted NICE client stands in for the
// network), behind the money guard.
#include "ManagerFixture.h"
#include "support/AdapterTestSupport.h"
#include "support/Finger.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include "../payment/NiceAnswers.h"

#include "core/store/OrderRecord.h"
#include "core/widgets/ScreenWidgets.h"
#include "manager/day/DayClose.h"
#include "manager/sales/PaymentChecks.h"
#include "manager/sales/UnsettledPaymentsScreen.h"
#include "payment/card/TfmCREDIT_01.h"
#include "sale/MoneyGuard.h"
#include "sale/PaymentIntents.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using payintent::Kind;

const char *const kNice = "NICEVCAT/libNVCAT";

// POS 1 on business day 2024-06-30, the NICE network; a 12,000 won card charge of order 17 had
// no answer, and the customer then cleared the order (nothing of it is stored).
struct ApprovalWithoutSale
    : ::testing::Test
    , ManagerFixture
{
    ApprovalWithoutSale()
    {
        settings().CurPosNO = QStringLiteral("1");
        settings().VANGB = 3;
        settings().TermNO = QStringLiteral("T1");
        businessDay().SALEORIGIN = QStringLiteral("20240630");
        folder.write(QString::fromLatin1(kNice) + QStringLiteral(".so"),
                     StandinProgramFolder::readFile(builtFile(NICE_STANDIN)));
        TORDER_REC_AMT order17;
        order17.ORDER_TIME = QStringLiteral("20240630100000");
        order17.ORDNO = 17;
        payintent::Intent i = payintent::forOrder(order17, Kind::Card, 1, 12000, QStringLiteral("VAN3"),
                                                  QStringLiteral("request=approval;terminal=T1;months=0"));
        i.state = payintent::State::Staff;
        i.result = QStringLiteral("why=no answer: outcome unknown");
        charge = payintent::open(store.db(), i);
    }

    // The NICE client's answers, one a call.
    void script(const QList<StandinProgramFolder::Line> &lines)
    {
        QByteArray text;
        for (const auto &l : lines) {
            QByteArray escaped;
            for (char c : l.answer)
                escaped += (c == '\\' || c == '\n' || c == '\r' || c == 0)
                               ? "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0')
                               : QByteArray(1, c);
            text += QByteArray::number(l.result) + '|' + QByteArray::number(l.delayMs) + '|' + escaped + '\n';
        }
        folder.write(QString::fromLatin1(kNice) + QStringLiteral(".script"), text);
    }
    bool asked(int n) const
    {
        return QFile::exists(folder.file(QString::fromLatin1(kNice) + QStringLiteral(".request.%1").arg(n)));
    }

    // Staff book the charge on the screen as approved with number 30012345 and its time.
    void bookApproved(UnsettledPaymentsScreen &screen)
    {
        ASSERT_EQ(screen.lstItems->count(), 1);
        screen.lstItems->setCurrentRow(0);
        ASSERT_TRUE(screen.lblFacts->text().contains(u("지워졌습니다"))) << screen.lblFacts->text().toStdString();
        screen.edtApproval->setText(QStringLiteral("30012345"));
        screen.edtTime->setText(u("2024-06-30 10:00:41"));
        ASSERT_TRUE(customerCanTouch(screen.btnFirst));
        fingerTouch(screen.btnFirst);
        ASSERT_EQ(store.rows(QStringLiteral("SELECT PASSNO, TRS, COALESCE(STRS, '') FROM VAN")),
                  QStringList{QStringLiteral("30012345|CB|")});
    }

    // While the card dialog is open after its run, staff close it (a refusal or no word keeps
    // it open with its words, as at the sales list).
    void closeTheCardDialogOnceItEnds(QStringList *words)
    {
        auto *poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, words] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *d = qobject_cast<TfmCREDIT_01 *>(w);
                if (!d || !d->isVisible() || d->isApproving() || !asked(1) || d->lMSG->text().isEmpty())
                    continue;
                *words << d->lMSG->text();
                fingerTouch(d->Image2);
                poll->deleteLater();
                return;
            }
        });
        poll->start(50);
    }

    QStringList intents(const char *effect) const
    {
        return store.rows(QStringLiteral("SELECT TRIM(STATE), REF FROM PAY_INTENT WHERE EFFECT = ? ORDER BY ID"),
                          {QString::fromLatin1(effect)});
    }
    // The list line of the approval booked with no sale, -1 when it is not listed.
    static int listed(const UnsettledPaymentsScreen &screen, qint64 id)
    {
        for (int r = 0; r < screen.items().size(); ++r)
            if (screen.items().at(r).id == id)
                return r;
        return -1;
    }

    qint64 charge = 0;
};

// Approved by the network: the cancellation's row marks the approval row, the record leaves the
// list, no sale is made and the day's figures count neither as a sale; the next press has
// nothing to send. Fails where the approval booked with no sale leaves the list at once (no key
// to cancel it).
TEST_F(ApprovalWithoutSale, StaffCancelTheApprovalAtTheNetworkAndTheRecordCloses)
{
    script({{1, niceApproval(QStringLiteral("77009999"))}});
    UnsettledPaymentsScreen screen(nullptr, store.db(), [](const QString &, int) {});
    screen.show();
    ASSERT_TRUE(waitExposed(&screen));
    bookApproved(screen);

    // still listed: the customer's money stands with no sale
    const int row = listed(screen, charge);
    ASSERT_GE(row, 0) << "the approval with no sale left the list";
    screen.lstItems->setCurrentRow(row);
    ManagerFixture::saveScreen(&screen, QStringLiteral("approval-without-sale"));
    EXPECT_TRUE(customerSees(screen.lblFacts, 14));
    EXPECT_TRUE(screen.lstItems->item(row)->text().contains(u("판매 없는 승인")))
        << screen.lstItems->item(row)->text().toStdString();
    for (const char *say : {"승인번호 30012345", "판매가 없습니다", "승인취소를 누르면", "NICE"})
        EXPECT_TRUE(screen.lblFacts->text().contains(u(say))) << say << " not in:\n"
                                                              << screen.lblFacts->text().toStdString();
    ASSERT_TRUE(customerCanTouch(screen.btnFirst, 14));
    EXPECT_TRUE(captionFits(screen.btnFirst));
    EXPECT_TRUE(screen.btnFirst->text().startsWith(u("승인취소:"))) << screen.btnFirst->text().toStdString();
    ASSERT_TRUE(customerCanTouch(screen.btnSecond, 14));
    EXPECT_TRUE(captionFits(screen.btnSecond));
    EXPECT_TRUE(screen.btnSecond->text().startsWith(u("취소됨:"))) << screen.btnSecond->text().toStdString();
    EXPECT_TRUE(customerSees(screen.edtApproval, 14));
    EXPECT_EQ(screen.lblEntry->text(), u("취소번호"));
    EXPECT_TRUE(screen.edtApproval->text().isEmpty());

    fingerTouch(screen.btnFirst);

    // the cancellation the network was asked for: the approval's number and amount
    ASSERT_TRUE(asked(1));
    const QList<QByteArray> sent = folder.read(QString::fromLatin1(kNice) + QStringLiteral(".request.1")).split('\x1c');
    EXPECT_EQ(sent.value(0), QByteArray("0420"));
    EXPECT_EQ(sent.value(7).trimmed(), QByteArray("30012345"));
    EXPECT_EQ(store.rows(QStringLiteral("SELECT TRS, PASSNO, COALESCE(STRS, '') FROM VAN ORDER BY ISEQ")),
              (QStringList{QStringLiteral("CB|30012345|1"), QStringLiteral("CD|77009999|")}));
    EXPECT_EQ(intents("CARDCANCEL"), QStringList{QStringLiteral("DONE|30012345")});
    EXPECT_EQ(listed(screen, charge), -1);
    EXPECT_EQ(screen.lstItems->count(), 0);
    EXPECT_TRUE(screen.lblResult->text().contains(u("승인을 취소했습니다 (취소 승인번호 77009999)")))
        << screen.lblResult->text().toStdString();
    EXPECT_TRUE(paychecks::waitingForStaff(store.db(), QStringLiteral("1")).isEmpty());

    // neither the approval nor its cancellation is a sale of the day
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), 0);
    CloseFigures f;
    ASSERT_TRUE(GetInout(store.db(), QStringLiteral("20240630"), QStringLiteral("1"), &f));
    EXPECT_EQ(f.saleTotal, 0);
    EXPECT_EQ(f.saleCnt, 0);
    EXPECT_EQ(f.credit, 0);
    EXPECT_EQ(f.banpumCnt, 0);

    // the same record pressed again (another screen kept it): nothing more is sent
    const paychecks::Outcome again =
        paychecks::cancelApproval(store.db(), payintent::byId(store.db(), charge), [](const auto &) { return 0; });
    EXPECT_TRUE(again.ok);
    EXPECT_FALSE(asked(2));
}

// An approval row that nothing names (a late answer no run waited for, stored on its own): staff's
// list shows it, booking it takes that very row (no second one), and the kiosk cancels it.
TEST_F(ApprovalWithoutSale, AnApprovalRowNothingNamesIsListedBookedAsItStandsAndCancelled)
{
    ASSERT_TRUE(paychecks::decide(store.db(), payintent::byId(store.db(), charge), paychecks::Decision::NotCharged).ok);
    ASSERT_TRUE(store.exec(QStringLiteral("INSERT INTO VAN (ISEQ, TRS, CR, PASSNO, SALEDATE, TOTAMOUNT, MONTHDIV, "
                                          "TERMNO) VALUES (41, 'CB', '1', '30012345', '20240630100041', '000012000', "
                                          "'00', 'T1')")));
    script({{1, niceApproval(QStringLiteral("77009999"))}});
    UnsettledPaymentsScreen screen(nullptr, store.db(), [](const QString &, int) {});
    screen.show();
    ASSERT_TRUE(waitExposed(&screen));
    ASSERT_EQ(screen.lstItems->count(), 1);
    screen.lstItems->setCurrentRow(0);
    EXPECT_TRUE(screen.lstItems->item(0)->text().startsWith(u("신용카드 결제")))
        << screen.lstItems->item(0)->text().toStdString();
    for (const char *say : {"승인번호 30012345", "12,000원", "판매도, 취소도"})
        EXPECT_TRUE(screen.lblFacts->text().contains(u(say))) << say << " not in:\n"
                                                              << screen.lblFacts->text().toStdString();
    EXPECT_EQ(screen.edtApproval->text(), QStringLiteral("30012345"));
    ASSERT_TRUE(customerCanTouch(screen.btnFirst, 14));
    fingerTouch(screen.btnFirst); // 승인됨
    EXPECT_EQ(store.rows(QStringLiteral("SELECT ISEQ, TRS, PASSNO FROM VAN")),
              QStringList{QStringLiteral("41|CB|30012345")});

    // now an approval with no sale: the kiosk cancels it at the network
    ASSERT_EQ(screen.lstItems->count(), 1);
    screen.lstItems->setCurrentRow(0);
    EXPECT_TRUE(screen.lstItems->item(0)->text().contains(u("판매 없는 승인")));
    ASSERT_TRUE(customerCanTouch(screen.btnFirst, 14));
    fingerTouch(screen.btnFirst); // 승인취소
    EXPECT_EQ(store.rows(QStringLiteral("SELECT TRS, PASSNO, COALESCE(STRS, '') FROM VAN ORDER BY ISEQ")),
              (QStringList{QStringLiteral("CB|30012345|1"), QStringLiteral("CD|77009999|")}));
    EXPECT_EQ(screen.lstItems->count(), 0);
    EXPECT_TRUE(paychecks::waitingForStaff(store.db(), QStringLiteral("1")).isEmpty());
}

// Refused by the network (and, in a second case, no word at all): the record keeps its
// approval standing. A refusal leaves it listed with the network's words; no word leaves the
// cancellation's unknown outcome on the list in its place, sent once and never again.
TEST_F(ApprovalWithoutSale, ARefusedOrUnansweredCancellationLeavesTheMoneyListed)
{
    const struct
    {
        const char *name;
        StandinProgramFolder::Line answer;
        const char *record; // the CARDCANCEL record left
        const char *says;   // on the screen's result line
        bool approvalListed;
    } cases[] = {
        {"refused", {1, niceRefusal()}, "REFUSED", "결제망이 취소를 거절했습니다: 잔액부족", true},
        {"no word", {-4, QByteArray()}, "STAFF", "취소 응답이 없어 결과를 알 수 없습니다", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store.exec(QStringLiteral("DELETE FROM VAN")));
        ASSERT_TRUE(store.exec(QStringLiteral("DELETE FROM PAY_INTENT WHERE ID <> ?"), {charge}));
        ASSERT_TRUE(store.exec(
            QStringLiteral("UPDATE PAY_INTENT SET STATE = 'STAFF', RESULT = 'why=no answer' WHERE ID = ?"), {charge}));
        for (int n = 1; n <= 2; ++n)
            for (const char *what : {".request.", ".answer."})
                QFile::remove(folder.file(QString::fromLatin1(kNice) + QString::fromLatin1(what) + QString::number(n)));
        script({c.answer, {1, niceApproval(QStringLiteral("77009999"))}});

        UnsettledPaymentsScreen screen(nullptr, store.db(), [](const QString &, int) {});
        screen.show();
        ASSERT_TRUE(waitExposed(&screen));
        bookApproved(screen);
        screen.lstItems->setCurrentRow(listed(screen, charge));
        QStringList dialogWords;
        closeTheCardDialogOnceItEnds(&dialogWords);
        fingerTouch(screen.btnFirst);

        EXPECT_TRUE(asked(1));
        EXPECT_EQ(dialogWords.size(), 1);
        EXPECT_EQ(intents("CARDCANCEL"), QStringList{QString::fromLatin1(c.record) + QStringLiteral("|30012345")});
        // the approval stands, no cancellation row
        EXPECT_EQ(store.rows(QStringLiteral("SELECT TRS, COALESCE(STRS, '') FROM VAN")),
                  QStringList{QStringLiteral("CB|")});
        EXPECT_TRUE(screen.lblResult->text().contains(u(c.says))) << screen.lblResult->text().toStdString();
        EXPECT_TRUE(customerSees(screen.lblResult, 14));
        ManagerFixture::saveScreen(&screen, QStringLiteral("approval-without-sale-")
                                                + QString::fromLatin1(c.name).replace(u(" "), u("-")));
        EXPECT_EQ(listed(screen, charge) >= 0, c.approvalListed);
        // one record of money on the list: the approval, or in its place the cancellation whose
        // outcome nobody knows
        ASSERT_EQ(screen.lstItems->count(), 1);
        if (!c.approvalListed) {
            const payintent::Intent unknown = screen.items().first();
            EXPECT_EQ(unknown.effect, QStringLiteral("CARDCANCEL"));
            screen.lstItems->setCurrentRow(0);
            EXPECT_TRUE(screen.lstItems->item(0)->text().startsWith(u("신용카드 승인취소")));
            EXPECT_TRUE(customerCanTouch(screen.btnFirst, 14));
            EXPECT_TRUE(screen.btnFirst->text().startsWith(u("취소됨:")));
        } else {
            EXPECT_TRUE(screen.btnFirst->text().startsWith(u("승인취소:")));
        }

        // pressed again: a refused one may be asked again, an unknown one is never sent twice
        const paychecks::Outcome again = paychecks::cancelApproval(
            store.db(), payintent::byId(store.db(), charge), [&](const paychecks::ApprovalToCancel &) { return -1; });
        EXPECT_FALSE(again.ok);
        if (!c.approvalListed)
            EXPECT_TRUE(again.text.contains(u("이전 취소요청의 결과를 알 수 없습니다"))) << again.text.toStdString();
        EXPECT_FALSE(asked(2));
        EXPECT_EQ(store.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), 0);

        if (!c.approvalListed) {
            // staff find the cancellation made at the network ("취소됨" with its number): the
            // approval is listed again, and its press marks it without asking the network
            screen.lstItems->setCurrentRow(0);
            screen.edtApproval->setText(QStringLiteral("77005555"));
            fingerTouch(screen.btnFirst);
            ASSERT_GE(listed(screen, charge), 0);
            screen.lstItems->setCurrentRow(listed(screen, charge));
            fingerTouch(screen.btnFirst);
            EXPECT_FALSE(asked(2));
            // the cancellation row the card dialog's cancellation writes, with the number staff found
            EXPECT_EQ(store.rows(QStringLiteral("SELECT TRS, PASSNO, COALESCE(STRS, '') FROM VAN ORDER BY ISEQ")),
                      (QStringList{QStringLiteral("CB|30012345|1"), QStringLiteral("CD|77005555|")}));
            EXPECT_EQ(screen.lstItems->count(), 0);
            EXPECT_TRUE(screen.lblResult->text().contains(u("다시 보내지 않고 닫았습니다")))
                << screen.lblResult->text().toStdString();
        }
    }
}

// Where the kiosk cannot cancel (Vorla: its cancellation needs the trade the library gave at the
// payment; prepaid: no cancellation at all), the screen says what staff must do, and their
// cancellation's number closes the record: the approval row marked as a cancellation marks it.
TEST_F(ApprovalWithoutSale, VorlaAndPrepaidSayWhatStaffMustDo)
{
    const struct
    {
        Kind kind;
        const char *says;
        const char *marks; // the rows the close leaves
    } cases[] = {
        {Kind::Vorla, "Vorla 가맹점 관리 화면에서 승인번호 30012345",
         "SELECT TRS, PASSNO, TOTAMOUNT, RCVCOD, COALESCE(STRS, '') FROM VAN ORDER BY ISEQ"},
        {Kind::Prepaid, "선불카드 서버의 관리 화면에서", "SELECT APPRGB FROM HPTAPPR"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind));
        ASSERT_TRUE(store.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
        payintent::Intent i;
        i.posNo = QStringLiteral("1");
        i.kind = c.kind;
        i.ordStamp = QStringLiteral("20240630100000");
        i.ordNo = 17;
        i.amount = 9000;
        i.network = c.kind == Kind::Vorla ? QStringLiteral("VORLA") : QStringLiteral("PREPAID");
        i.keys = QStringLiteral("card=3B8F;meals=1");
        i.state = payintent::State::Staff;
        const qint64 id = payintent::open(store.db(), i);
        ASSERT_TRUE(paychecks::decide(store.db(), payintent::byId(store.db(), id), paychecks::Decision::Approved,
                                      QStringLiteral("30012345"), QStringLiteral("20240630100041"))
                        .ok);
        UnsettledPaymentsScreen screen(
            nullptr, store.db(), [](const QString &, int) {}, {},
            [](const paychecks::ApprovalToCancel &) {
                ADD_FAILURE() << "no network cancellation here";
                return 0;
            });
        screen.show();
        ASSERT_TRUE(waitExposed(&screen));
        ASSERT_EQ(screen.lstItems->count(), 1);
        screen.lstItems->setCurrentRow(0);
        EXPECT_TRUE(screen.lblFacts->text().contains(u(c.says))) << screen.lblFacts->text().toStdString();
        EXPECT_TRUE(screen.lblFacts->text().contains(u("취소할 수 없습니다")));
        ASSERT_TRUE(customerCanTouch(screen.btnFirst, 14));
        EXPECT_TRUE(screen.btnFirst->text().startsWith(u("취소됨:")));
        EXPECT_FALSE(screen.btnSecond->isVisible());
        // no number typed: nothing is closed
        fingerTouch(screen.btnFirst);
        EXPECT_EQ(screen.lstItems->count(), 1);
        EXPECT_TRUE(screen.lblResult->text().contains(u("취소 승인번호를 입력하세요")));
        screen.edtApproval->setText(QStringLiteral("C5566"));
        fingerTouch(screen.btnFirst);
        EXPECT_EQ(screen.lstItems->count(), 0);
        EXPECT_EQ(store.rows(QStringLiteral("SELECT TRIM(STATE), REF, RESULT FROM PAY_INTENT WHERE EFFECT <> ? "
                                            "ORDER BY ID"),
                             {c.kind == Kind::Vorla ? QStringLiteral("VORLA") : QStringLiteral("PREPAID")}),
                  QStringList{QStringLiteral("SETTLED|30012345|staff=approved;approval=C5566")});
        if (c.kind == Kind::Vorla)
            // staff's cancellation is on record as the kiosk's own: its row marks the approval
            EXPECT_EQ(store.rows(QString::fromLatin1(c.marks)),
                      (QStringList{QStringLiteral("CB|30012345|000009000|TONG|1"),
                                   QStringLiteral("CD|C5566|000009000|TONG|")}));
        EXPECT_EQ(store.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(), 0);
    }
}

// Staff type an approval number the kiosk has stored already for another payment at this
// network's terminal that day (the same charge): nothing is booked, no second row of that number
// is written and the charge stays on their list. Fails where staff's approval books that row
// for this charge too (one approval counted twice).
TEST_F(ApprovalWithoutSale, ANumberStoredForAnotherPaymentIsNotBookedAgain)
{
    const struct
    {
        const char *name;
        const char *taken; // what makes row 500 another payment's
    } cases[] = {
        {"cancelled", "UPDATE VAN SET STRS = '1' WHERE ISEQ = 500"},
        {"a sale's", "INSERT INTO HSALETOTAL (POSNO, PNDT, PSEQ, TOTALAMT, CREDIT, REGSEQ) "
                     "VALUES (1, '20240629', 1, 12000, 12000, 500)"},
        {"booked by staff for another record", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store.exec(QStringLiteral("DELETE FROM HSALETOTAL")));
        ASSERT_TRUE(store.exec(QStringLiteral("DELETE FROM VAN")));
        ASSERT_TRUE(store.exec(QStringLiteral("DELETE FROM PAY_INTENT WHERE ID <> ?"), {charge}));
        ASSERT_TRUE(
            store.exec(QStringLiteral("INSERT INTO VAN (ISEQ, TRS, TERMNO, CUSTNO, PASSNO, TOTAMOUNT, SALEDATE, CR, "
                                      "RCVCOD) VALUES (500, 'CB', 'T1', '20240630', '30012345', '000012000', "
                                      "'20240630095950', '1', '')")));
        if (*c.taken) {
            ASSERT_TRUE(store.exec(QString::fromLatin1(c.taken)));
        } else {
            payintent::Intent other = payintent::byId(store.db(), charge);
            other.id = 0;
            other.ordNo = 16;
            other.ordStamp = QStringLiteral("20240630090000");
            other.state = payintent::State::Settled;
            other.result = QStringLiteral("staff=approved;approval=30012345;sale=none;row=500");
            ASSERT_GT(payintent::open(store.db(), other), 0);
        }

        const paychecks::Outcome out =
            paychecks::decide(store.db(), payintent::byId(store.db(), charge), paychecks::Decision::Approved,
                              QStringLiteral("30012345"), QStringLiteral("20240630100041"));
        EXPECT_FALSE(out.ok);
        EXPECT_TRUE(out.text.contains(u("승인번호 30012345 승인은 이미 다른 결제로 기록되어 있거나 취소되었습니다")))
            << out.text.toStdString();
        EXPECT_EQ(store.rows(QStringLiteral("SELECT ISEQ FROM VAN")), QStringList{QStringLiteral("500")});
        EXPECT_EQ(payintent::byId(store.db(), charge).state, payintent::State::Staff);
    }
}

} // namespace
