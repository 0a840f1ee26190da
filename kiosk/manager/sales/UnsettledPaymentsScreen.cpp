#include "manager/sales/UnsettledPaymentsScreen.h"

#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "manager/CountEntry.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

template <typename W> W *sized(W *w, const char *name, const QRect &r, int points)
{
    w->setObjectName(QLatin1String(name));
    w->setGeometry(r);
    QFont f = w->font();
    f.setPointSize(points);
    w->setFont(f);
    return w;
}

} // namespace

UnsettledPaymentsScreen::UnsettledPaymentsScreen(QWidget *parent, QSqlDatabase db,
                                                 std::function<void(const QString &, int)> printVoucher)
    : TfmMNG_STD(parent)
    , m_db(db)
    , m_printVoucher(std::move(printVoucher))
{
    setObjectName(QStringLiteral("fmUnsettledPayments"));
    Label3->setText(commonText(DSP_MSG_COMMON_PAYMENT_CHECKS, "결제확인"));

    lstItems = sized(new QListWidget(this), "lstItems", {40, 220, 1000, 520}, 18);
    lstItems->setStyleSheet(QStringLiteral("QListWidget#lstItems { background:white; color:black; }"));
    lblFacts = sized(new QLabel(this), "lblFacts", {40, 760, 1000, 330}, 14);
    lblFacts->setWordWrap(true);
    lblFacts->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblFacts->setStyleSheet(QStringLiteral("QLabel#lblFacts { color:white; }"));
    edtApproval = sized(new QLineEdit(this), "edtApproval", {40, 1110, 520, 80}, 24);
    edtApproval->setPlaceholderText(commonText(DSP_MSG_COMMON_APPROVAL_NO, "승인번호"));
    edtApproval->setMaxLength(20);
    Keypad = new TManagerKeypad(this, 150, 100);
    Keypad->setObjectName(QStringLiteral("Keypad"));
    Keypad->setGeometry(40, 1210, 450, 400);
    Keypad->FocusControl = edtApproval;
    btnFirst = sized(new QPushButton(this), "btnFirst", {600, 1110, 440, 140}, 20);
    btnSecond = sized(new QPushButton(this), "btnSecond", {600, 1280, 440, 140}, 20);
    for (QPushButton *b : {btnFirst, btnSecond})
        b->setFocusPolicy(Qt::NoFocus);
    lblResult = sized(new QLabel(this), "lblResult", {40, 1650, 1000, 100}, 16);
    lblResult->setWordWrap(true);
    lblResult->setStyleSheet(QStringLiteral("QLabel#lblResult { color:yellow; }"));

    connect(lstItems, &QListWidget::currentRowChanged, this, [this] { showSelected(); });
    connect(btnFirst, &QPushButton::clicked, this, &UnsettledPaymentsScreen::firstClick);
    connect(btnSecond, &QPushButton::clicked, this, &UnsettledPaymentsScreen::secondClick);
    reload();
}

void UnsettledPaymentsScreen::reload()
{
    bool ok = false;
    m_items = payintent::awaitingStaff(m_db, settings().CurPosNO, &ok);
    lstItems->clear();
    for (const payintent::Intent &i : m_items)
        lstItems->addItem(paychecks::rowText(i));
    if (!ok)
        lblResult->setText(commonText(DSP_MSG_COMMON_DB_ERROR, "자료 처리 중 오류가 발생했습니다."));
    else if (m_items.isEmpty())
        lblResult->setText(labelText(DSP_LABEL_NO_PAYMENTS_WAITING, "확인할 결제가 없습니다"));
    lstItems->setCurrentRow(m_items.isEmpty() ? -1 : 0);
    showSelected();
}

void UnsettledPaymentsScreen::showSelected()
{
    const int row = lstItems->currentRow();
    const bool any = row >= 0 && row < m_items.size();
    btnFirst->setVisible(any);
    btnSecond->setVisible(false);
    edtApproval->setVisible(false);
    Keypad->setVisible(false);
    edtApproval->clear();
    if (!any) {
        lblFacts->clear();
        return;
    }
    const payintent::Intent &i = m_items[row];
    const paychecks::Offer o = paychecks::offerFor(i);
    lblFacts->setText(paychecks::factsText(i));
    btnFirst->setText(o.firstText);
    btnSecond->setText(o.secondText);
    btnSecond->setVisible(o.second);
    // the same field takes the approval number staff found or the amount that came out
    const bool entry = o.needsApprovalNo || o.needsAmount;
    edtApproval->setPlaceholderText(o.needsAmount ? shownWord("지급액 (전액이면 비움)", "Amount paid (empty: all)")
                                                  : commonText(DSP_MSG_COMMON_APPROVAL_NO, "승인번호"));
    edtApproval->setVisible(entry);
    Keypad->setVisible(entry);
    if (entry)
        edtApproval->setFocus();
}

void UnsettledPaymentsScreen::firstClick()
{
    const int row = lstItems->currentRow();
    if (row >= 0 && row < m_items.size())
        apply(paychecks::offerFor(m_items[row]).first);
}

void UnsettledPaymentsScreen::secondClick()
{
    const int row = lstItems->currentRow();
    if (row >= 0 && row < m_items.size() && paychecks::offerFor(m_items[row]).second)
        apply(paychecks::offerFor(m_items[row]).secondDecision);
}

void UnsettledPaymentsScreen::apply(paychecks::Decision decision)
{
    const payintent::Intent i = m_items[lstItems->currentRow()];
    const paychecks::Outcome out = paychecks::decide(m_db, i, decision, edtApproval->text());
    if (!out.ok) {
        lblResult->setText(labelText(DSP_LABEL_NOT_DONE, "처리하지 못했습니다") + QStringLiteral(": ") + out.text);
        return;
    }
    if (!out.voucherCode.isEmpty() && m_printVoucher)
        m_printVoucher(out.voucherCode, int(out.owed));
    reload();
    lblResult->setText(labelText(DSP_LABEL_DONE, "처리되었습니다") + QStringLiteral(": ") + paychecks::rowText(i)
                       + (out.voucherCode.isEmpty()
                              ? QString()
                              : QLatin1Char(' ') + commonText(DSP_MSG_COMMON_VOUCHER_NO, "교환권번호")
                                    + QLatin1Char(' ') + out.voucherCode));
}
