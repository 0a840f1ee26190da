/*
 * A staff screen for payments waiting on a staff decision at this POS. reload reads them, and each
 * selection shows the record's facts, up to two decision keys from paychecks::offerFor and only
 * the entry fields that offer needs. A key applies its decision, either as a recorded outcome or
 * as a card cancellation through m_cardCancel, then reloads. When a decision leaves the order
 * paid, the sell hook stores the sale and the two keys turn into print and no-print for its papers
 * while m_papersPending locks the list. Closing or destroying the screen in that state finishes
 * without printing.
 */
#include "manager/sales/UnsettledPaymentsScreen.h"

#include "core/text/Particle.h"
#include "core/runtime/Log.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "manager/CountEntry.h"
#include "payment/card/TfmCREDIT_01.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>

namespace {

// The screen's places, one table (1080 x 1920).
const QRect kList{40, 130, 920, 330};
const QRect kFacts{40, 480, 1000, 760};
const QRect kEntryLabel{40, 1260, 200, 70}, kEntry{250, 1260, 360, 70};
const QRect kTimeLabel{40, 1340, 200, 70}, kTime{250, 1340, 360, 70};
const QPoint kKeypad{40, 1425};
const QRect kFirst{640, 1260, 400, 250}, kSecond{640, 1530, 400, 250};
const QRect kResult{40, 1830, 1000, 80};

// Names, places and sizes any widget and returns it with its own type, so creation stays one line.
template <typename W> W *sized(W *w, const char *name, const QRect &r, int points)
{
    w->setObjectName(QLatin1String(name));
    w->setGeometry(r);
    QFont f = w->font();
    f.setPointSize(points);
    w->setFont(f);
    return w;
}

// A key's words in lines that fit it: "승인됨:" on the first, the rest wrapped at spaces.
QString keyCaption(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    QStringList lines;
    QString rest = text;
    if (colon > 0) {
        lines << text.left(colon + 1);
        rest = text.mid(colon + 1).trimmed();
    }
    QString line;
    for (const QString &word : rest.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Words join a line up to 13 characters, and a single longer word stands alone. For
        // example, "출력 안 함: 종이 없이 판매를 마칩니다" becomes "출력 안 함:", "종이 없이 판매를" (9 characters) and
        // "마칩니다", because adding it would make 14. A colon at position 0 is not split off.
        if (!line.isEmpty() && line.size() + 1 + word.size() > 13) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

UnsettledPaymentsScreen::UnsettledPaymentsScreen(QWidget *parent, QSqlDatabase db,
                                                 std::function<void(const QString &, int)> printVoucher,
                                                 StaffSaleHooks sale, paychecks::CardCancelRun cardCancel)
    : TfmMNG_STD(parent)
    , m_db(db)
    , m_printVoucher(std::move(printVoucher))
    , m_sale(std::move(sale))
    , m_cardCancel(std::move(cardCancel))
{
    // With no canceller given, the card dialog runs on the screen's own order record with the
    // approval's amounts and keys, and returns the new card row's sequence or 0.
    if (!m_cardCancel)
        m_cardCancel = [this](const paychecks::ApprovalToCancel &a) {
            // the sales list's cancellation dialog: the guard's CARDCANCEL record, the
            // cancellation's row and its mark on the approval row are its own
            TfmCREDIT_01 dialog(m_order, this, nullptr, m_db);
            dialog.iPAY_AMT = a.amount;
            dialog.iNet = a.supply;
            dialog.iVat = a.vat;
            dialog.iNonet = a.taxFree;
            dialog.iSvc = a.service;
            dialog.oCardSeq = int(a.rowKey);
            dialog.CancelGB = true;
            dialog.ApprNo = a.approvalNo;
            dialog.ApprDate = a.approvalDate;
            dialog.MonthDiv = a.monthDiv;
            return dialog.exec() == QDialog::Accepted ? dialog.CardSeq : 0;
        };
    setObjectName(QStringLiteral("fmUnsettledPayments"));
    Label3->setText(Words::store().common(DSP_MSG_COMMON_PAYMENT_CHECKS, "결제확인"));

    lstItems = sized(new QListWidget(this), "lstItems", kList, 16);
    lstItems->setWordWrap(true);
    lstItems->setStyleSheet(QStringLiteral("QListWidget#lstItems { background:white; color:black; }"
                                           "QListWidget#lstItems::item { padding:8px; }"
                                           "QListWidget#lstItems::item:selected { background:#1d4f91; color:white; }"));
    lblFacts = sized(new QLabel(this), "lblFacts", kFacts, 16);
    lblFacts->setWordWrap(true);
    lblFacts->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblFacts->setStyleSheet(QStringLiteral("QLabel#lblFacts { background:white; color:black; padding:14px; }"));
    lblEntry = sized(new QLabel(this), "lblEntry", kEntryLabel, 17);
    lblTime = sized(new QLabel(this), "lblTime", kTimeLabel, 17);
    lblTime->setText(QStringLiteral("승인일시"));
    for (QLabel *l : {lblEntry, lblTime})
        l->setStyleSheet(QStringLiteral("QLabel#%1 { color:white; }").arg(l->objectName()));
    edtApproval = sized(new QLineEdit(this), "edtApproval", kEntry, 22);
    edtApproval->setMaxLength(20);
    edtTime = sized(new QLineEdit(this), "edtTime", kTime, 17);
    edtTime->setMaxLength(19);
    Keypad = new TManagerKeypad(this, 120, 90);
    Keypad->setObjectName(QStringLiteral("Keypad"));
    Keypad->move(kKeypad);
    // The keypad always types into the entry field, whatever its label says.
    Keypad->FocusControl = edtApproval;
    btnFirst = sized(new QPushButton(this), "btnFirst", kFirst, 17);
    btnSecond = sized(new QPushButton(this), "btnSecond", kSecond, 17);
    for (QPushButton *b : {btnFirst, btnSecond})
        b->setFocusPolicy(Qt::NoFocus);
    lblResult = sized(new QLabel(this), "lblResult", kResult, 15);
    lblResult->setWordWrap(true);
    lblResult->setStyleSheet(QStringLiteral("QLabel#lblResult { color:yellow; }"));

    connect(lstItems, &QListWidget::currentRowChanged, this, [this] { showSelected(); });
    connect(btnFirst, &QPushButton::clicked, this, &UnsettledPaymentsScreen::firstClick);
    connect(btnSecond, &QPushButton::clicked, this, &UnsettledPaymentsScreen::secondClick);
    reload();
}

UnsettledPaymentsScreen::~UnsettledPaymentsScreen()
{
    // gone without being closed: the papers are closed unprinted all the same
    if (m_papersPending && m_sale.papers) {
        m_papersPending = false;
        m_sale.papers(false);
    }
}

void UnsettledPaymentsScreen::reload()
{
    bool ok = false;
    // The read is for the POS in settings; ok stays false when it fails.
    m_items = paychecks::waitingForStaff(m_db, settings().CurPosNO, &ok);
    lstItems->clear();
    for (const payintent::Intent &i : m_items)
        lstItems->addItem(paychecks::rowText(i));
    // The result line changes only on a failed or empty read, so otherwise it keeps the last
    // decision's message.
    if (!ok)
        lblResult->setText(QStringLiteral("기록을 읽지 못했습니다. 잠시 뒤 다시 열어 주세요."));
    else if (m_items.isEmpty())
        lblResult->setText(QStringLiteral("확인할 결제가 없습니다"));
    lstItems->setCurrentRow(m_items.isEmpty() ? -1 : 0);
    // Called directly because on an empty list the row stays -1 and no change signal comes.
    showSelected();
}

void UnsettledPaymentsScreen::showSelected()
{
    // During the papers step the keys belong to print and no-print, so list changes must not
    // relabel them.
    if (m_papersPending)
        return;
    const int row = lstItems->currentRow();
    const bool any = row >= 0 && row < m_items.size();
    for (QWidget *w :
         std::initializer_list<QWidget *>{btnFirst, btnSecond, edtApproval, edtTime, lblEntry, lblTime, Keypad})
        w->setVisible(false);
    edtApproval->clear();
    edtTime->clear();
    if (!any) {
        lblFacts->clear();
        lblFacts->setVisible(false);
        return;
    }
    lblFacts->setVisible(true);
    const payintent::Intent &i = m_items[row];
    // Whether the order is gone is read from the database on each selection and shapes the offer
    // and the facts.
    const bool gone = paychecks::orderGone(m_db, i);
    const paychecks::Offer o = paychecks::offerFor(i, gone);
    lblFacts->setText(paychecks::factsText(i, gone));
    btnFirst->setText(keyCaption(o.firstText));
    btnFirst->setVisible(o.first);
    btnSecond->setText(keyCaption(o.secondText));
    btnSecond->setVisible(o.second);
    // the field takes the approval number staff found, the amount they counted, or the number
    // of the cancellation they made
    const bool entry = o.needsApprovalNo || o.needsAmount || o.needsCancelNo;
    lblEntry->setText(o.needsAmount     ? QStringLiteral("나온 금액")
                      : o.needsCancelNo ? QStringLiteral("취소번호")
                                        : QStringLiteral("승인번호"));
    edtApproval->setPlaceholderText(o.needsAmount     ? QStringLiteral("센 금액 입력")
                                    : o.needsCancelNo ? QStringLiteral("취소 승인번호")
                                                      : QStringLiteral("번호 입력"));
    if (o.needsApprovalNo)
        edtApproval->setText(paychecks::networkApprovalNo(i));
    if (o.needsTime) {
        const QString given = paychecks::networkApprovalTime(i);
        // the network's time when it gave one, else the request's: staff correct it from
        // the card message or the network's records
        edtTime->setText(paychecks::timeText(given.isEmpty() ? i.created : given));
        // A time that formats the same as no time is cleared, so that apply demands one from
        // staff.
        if (edtTime->text() == paychecks::timeText(QString()))
            edtTime->clear();
    }
    for (QWidget *w : std::initializer_list<QWidget *>{edtApproval, lblEntry, Keypad})
        w->setVisible(entry);
    edtTime->setVisible(o.needsTime);
    lblTime->setVisible(o.needsTime);
    if (entry)
        edtApproval->setFocus();
}

void UnsettledPaymentsScreen::firstClick()
{
    if (m_papersPending) {
        papers(true);
        return;
    }
    const int row = lstItems->currentRow();
    // The offer is checked again, so a key that is hidden for this record does nothing.
    if (row >= 0 && row < m_items.size() && paychecks::offerFor(m_items[row]).first)
        apply(paychecks::offerFor(m_items[row]).firstDecision);
}

void UnsettledPaymentsScreen::secondClick()
{
    if (m_papersPending) {
        papers(false);
        return;
    }
    const int row = lstItems->currentRow();
    if (row >= 0 && row < m_items.size() && paychecks::offerFor(m_items[row]).second)
        apply(paychecks::offerFor(m_items[row]).secondDecision);
}

void UnsettledPaymentsScreen::apply(paychecks::Decision decision)
{
    // A copy, because reload replaces m_items before the result is written.
    const payintent::Intent i = m_items[lstItems->currentRow()];
    const paychecks::Offer o = paychecks::offerFor(i);
    // A time is needed only to approve an offer that asks for one; otherwise none is passed.
    const bool withTime = decision == paychecks::Decision::Approved && o.needsTime;
    if (withTime && edtTime->text().trimmed().isEmpty()) {
        lblResult->setText(
            QStringLiteral("처리하지 못했습니다: 승인일시를 입력하세요 (카드 승인 문자나 결제망 기록의 시각)"));
        return;
    }
    const paychecks::Outcome out =
        decision == paychecks::Decision::CancelApproval
            ? paychecks::cancelApproval(m_db, i, m_cardCancel)
            : paychecks::decide(m_db, i, decision, edtApproval->text(), withTime ? edtTime->text() : QString());
    if (decision == paychecks::Decision::CancelApproval && !out.ok) {
        // refused, unknown or not sent: the list shows what is on record now (an unknown
        // cancellation in place of the approval), the words say what happened
        const QString words = out.text;
        // A failed cancellation may still have changed the record, so the list is reread and the
        // same payment id is selected again.
        reload();
        for (int r = 0; r < m_items.size(); ++r)
            if (m_items[r].id == i.id)
                lstItems->setCurrentRow(r);
        lblResult->setText(QStringLiteral("승인취소 안 됨: ") + words);
        return;
    }
    if (!out.ok) {
        lblResult->setText(QStringLiteral("처리하지 못했습니다: ") + out.text);
        return;
    }
    if (!out.voucherCode.isEmpty() && m_printVoucher)
        m_printVoucher(out.voucherCode, int(out.owed));
    reload();
    // Cancellations add the outcome's own words to the result.
    const bool closing =
        decision == paychecks::Decision::CancelApproval || decision == paychecks::Decision::CancelledElsewhere;
    lblResult->setText(
        QStringLiteral("처리되었습니다: ") + paychecks::rowText(i)
        + (closing ? QStringLiteral(" · ") + out.text : QString())
        + (out.voucherCode.isEmpty() ? QString() : QStringLiteral(" · 교환권번호 %1 발행").arg(out.voucherCode)));
    // Only a paid order with a sell hook goes on to the papers step.
    if (out.orderPaid && m_sale.sell)
        askPapers(i);
}

// The order is paid: it is sold now; its papers wait for staff's word here.
void UnsettledPaymentsScreen::askPapers(const payintent::Intent &paid)
{
    // When storing the sale fails, the message names the order and no papers step starts.
    if (!m_sale.sell()) {
        lblResult->setText(QStringLiteral("결제는 기록했으나 주문번호 %1 판매로 저장하지 못했습니다. 고객 화면으로 "
                                          "돌아가면 다시 저장합니다.")
                               .arg(particle::eulReul(QString::number(paid.ordNo))));
        return;
    }
    // From here showSelected ignores the list and both keys route to papers() until staff choose
    // or the screen closes.
    m_papersPending = true;
    lstItems->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{edtApproval, edtTime, lblEntry, lblTime, Keypad})
        w->setVisible(false);
    lblFacts->setVisible(true);
    lblFacts->setText(
        QStringLiteral("주문번호 %1 판매로 저장했습니다.\n\n고객 영수증과 주방 주문서는 아직 "
                       "출력하지 않았습니다. 고객이 기다리고 있거나 음식을 만들어야 하면 출력하세요. "
                       "출력하지 않고 화면을 닫으면 종이 없이 마칩니다.\n\n키:\n· %2\n· %3")
            .arg(particle::eulReul(
                     QStringLiteral("%1 (%2원)").arg(paid.ordNo).arg(QLocale(QLocale::Korean).toString(paid.amount))),
                 QStringLiteral("출력: 고객 영수증과 주방 주문서를 지금 출력합니다"),
                 QStringLiteral("출력 안 함: 종이 없이 판매를 마칩니다")));
    btnFirst->setText(keyCaption(QStringLiteral("출력: 고객 영수증과 주방 주문서를 지금 출력합니다")));
    btnSecond->setText(keyCaption(QStringLiteral("출력 안 함: 종이 없이 판매를 마칩니다")));
    btnFirst->setVisible(true);
    btnSecond->setVisible(true);
}

void UnsettledPaymentsScreen::papers(bool print)
{
    if (!m_papersPending)
        return;
    // The flag is cleared before the hook, so the hook runs once even if done or the destructor
    // follow.
    m_papersPending = false;
    if (m_sale.papers)
        m_sale.papers(print);
    lstItems->setEnabled(true);
    // The normal view of the selected record returns once the papers are settled.
    showSelected();
    lblResult->setText(print ? QStringLiteral("고객 영수증과 주방 주문서를 출력했습니다")
                             : QStringLiteral("종이 없이 판매를 마쳤습니다"));
}

void UnsettledPaymentsScreen::done(int result)
{
    // leaving without a word on the papers: none are printed later behind staff's back
    if (m_papersPending) {
        SetErrorLog(QStringLiteral("결제확인: 출력을 고르지 않고 닫음, 종이 없이 마침"));
        // The choice is settled before the base class closes the screen, so the hook runs while
        // the screen still exists.
        papers(false);
    }
    TfmMNG_STD::done(result);
}
