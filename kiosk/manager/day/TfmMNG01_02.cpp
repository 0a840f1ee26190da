/*
 * Builds the business-day close screen in code, then on first show fills it from the figures the
 * store returns for the current business day and this kiosk. The figure, block and counted helpers
 * lay out the sales summary, three journal blocks (float, cash in, cash out) and two counted
 * boxes. m_figures keeps the figures GetInout read and is the basis of every computed total, so
 * editing a count recomputes that box's amounts and then the actual cash and over/short against
 * it. OK writes the close record first, prints only after that write succeeded, and then closes
 * the dialog with mrOk.
 */
#include "manager/day/TfmMNG01_02.h"

#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/text/Common.h"
#include "core/store/DataModule.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/settings/Settings.h"
#include "manager/CountEntry.h"
#include "manager/ManagerForm.h"
#include "printing/ManagerPrintout.h"

#include <QPushButton>

using mngform::Look;

namespace {
// Row height; rows are placed at a pitch of kRowH plus a 4 or 2 pixel gap.
constexpr int kRowH = 46;
// Change-box denominations in won, index-aligned with kChangeNames, kChangeCaption and every
// four-element count array, so index 0 is always the 5,000 row.
const int kChange[4] = {5000, 1000, 500, 100};
// Deposit-box denominations, index-aligned with kDepositNames, kDepositCaption and the
// three-element arrays.
const int kDeposit[3] = {10000, 5000, 1000};
// Suffixes of child object names; FormShow finds captions by prefix + suffix + "Caption", so these
// must match the names built in the constructor.
const char *const kChangeNames[4] = {"5000", "1000", "500", "100"};
const char *const kDepositNames[3] = {"10000", "5000", "1000"};
// Common messages of the denomination captions.
const int kChangeCaption[4] = {18, 19, 20, 21};
// The 5,000 and 1,000 deposit captions reuse the message entries of the change-box 5,000 and 1,000
// rows.
const int kDepositCaption[3] = {48, 18, 19};

QString money(qint64 v)
{
    return mngprint::amountText(v);
}
} // namespace

// Makes a caption/value pair in column 0 (x 40) or 1 (x 550); row r sits at y = 300 + r*50, so row
// 5 is at 550. Only the value label is returned, so callers reach the caption by its name.
QLabel *TfmMNG01_02::figure(const QString &name, int column, int row, const QString &caption)
{
    const int x = column == 0 ? 40 : 550;
    const int y = 300 + row * (kRowH + 4);
    auto *c = mngform::panel(this, name + QStringLiteral("Caption"), {x, y, 200, kRowH}, caption);
    auto *v = mngform::panel(this, name, {x + 204, y, 286, kRowH}, QStringLiteral("0"), Look::Value, Qt::AlignRight);
    QFont f = v->font();
    f.setPointSize(18);
    v->setFont(f);
    c->setProperty("value", QVariant::fromValue<QObject *>(v));
    return v;
}

// An invalid or default connection falls back to storeDb(), so every query below uses m_db.
TfmMNG01_02::TfmMNG01_02(QWidget *parent, SerialDevices *printer, QSqlDatabase db)
    : TfmMNG_STD(parent)
    , m_printer(printer)
    , m_db(db.isValid() ? db : storeDb())
{
    setObjectName(QStringLiteral("fmMNG01_02"));
    Label3->setText(QStringLiteral("업무마감"));
    Panel1 = mngform::panel(this, QStringLiteral("Panel1"), {40, 240, 1000, 52}, QStringLiteral("영업정보"),
                            Look::Title, Qt::AlignLeft);

    // One summary figure: where to store its value label, its object name, column, row, the
    // common-message index for its caption and the built-in caption.
    struct F
    {
        QLabel **target;
        const char *name;
        int col, row, msg;
        const char *caption;
    };
    // clang-format off
    const F figures[] = {
        {&pSaleOrigin, "pSaleOrigin", 0, 0, 11, "영업일자"}, {&pReadyTime, "pReadyTime", 1, 0, 14, "개점시간"},
        {&pCloseTime, "pCloseTime", 0, 1, 30, "마감시간"},
        {&lSaleTotal, "lSaleTotal", 0, 2, 31, "총매출액"}, {&lSaleCnt, "lSaleCnt", 1, 2, 32, "주문건수"},
        {&lBanpum, "lBanpum", 0, 3, 33, "매출취소"}, {&lBanpumCnt, "lBanpumCnt", 1, 3, 34, "취소건수"},
        {&lSaleAmt, "lSaleAmt", 0, 4, 35, "매출할인"}, {&lCash, "lCash", 1, 4, 36, "현금판매액"},
        {&lCredit, "lCredit", 0, 5, 37, "카드판매액"}, {&lETC, "lETC", 1, 5, 38, "기타"},
    };
    // clang-format on
    for (const F &f : figures) {
        *f.target = figure(QString::fromLatin1(f.name), f.col, f.row, QString::fromUtf8(f.caption));
        // The caption is found by the name figure() gave it and paired with its message index so
        // FormShow can replace the built-in text.
        m_captions.append({findChild<QLabel *>(QString::fromLatin1(f.name) + QStringLiteral("Caption")), f.msg});
    }
    // The close time is alone in its row, so its value stretches to x 1040 (244 + 796), the right
    // edge of the title panels.
    pCloseTime->setGeometry(244, pCloseTime->y(), 796, kRowH);
    pCloseTime->setAlignment(Qt::AlignCenter);
    pSaleOrigin->setAlignment(Qt::AlignCenter);
    pReadyTime->setAlignment(Qt::AlignCenter);

    Panel34 = mngform::panel(this, QStringLiteral("Panel34"), {40, 610, 1000, 52}, QStringLiteral("  현금점검"),
                             Look::Title, Qt::AlignLeft);

    // Three journal blocks side by side: caption row, denomination rows, total row.
    auto block = [this](int x, const QString &prefix, const QString &title, int msg, int rows, const int *values,
                        const char *const *names, QLabel **q, QLabel **a, QLabel **total) {
        auto *head =
            mngform::panel(this, prefix + QStringLiteral("Caption"), {x, 670, 328, kRowH}, title, Look::Heading);
        m_captions.append({head, msg});
        // Row i sits i+1 pitches below the heading, y = 670 + (i+1)*48, while the total is always
        // at 5 pitches, so the three-row cash-out block leaves its fourth row empty.
        for (int i = 0; i < rows; ++i) {
            const int y = 670 + (i + 1) * (kRowH + 2);
            const QString n = QString::fromLatin1(names[i]);
            auto *cap = mngform::panel(this, prefix + n + QStringLiteral("Caption"), {x, y, 108, kRowH},
                                       mngprint::amountText(values[i]) + QStringLiteral("원"));
            QFont f = cap->font();
            f.setPointSize(15);
            cap->setFont(f);
            q[i] = mngform::panel(this, prefix + QStringLiteral("Q") + n, {x + 110, y, 70, kRowH}, QStringLiteral("0"),
                                  Look::Value, Qt::AlignRight);
            a[i] = mngform::panel(this, prefix + QStringLiteral("A") + n, {x + 182, y, 146, kRowH}, QStringLiteral("0"),
                                  Look::Value, Qt::AlignRight);
        }
        *total = mngform::panel(this, prefix + QStringLiteral("TOTAL"), {x, 670 + 5 * (kRowH + 2), 328, kRowH},
                                QStringLiteral("0"), Look::Value, Qt::AlignRight);
    };
    // Float and cash in use the four change denominations, cash out the three deposit ones, so
    // lo1Q and lo1A are only filled up to index 2.
    block(40, QStringLiteral("lR1"), QStringLiteral("개점준비금"), 42, 4, kChange, kChangeNames, lR1Q, lR1A, &lR1TOTAL);
    block(376, QStringLiteral("li1"), QStringLiteral("중간입금액"), 43, 4, kChange, kChangeNames, li1Q, li1A,
          &li1TOTAL);
    block(712, QStringLiteral("lo1"), QStringLiteral("중간출금액"), 44, 3, kDeposit, kDepositNames, lo1Q, lo1A,
          &lo1TOTAL);

    // One pitch below the block totals (670 + 6*48 = 958).
    const int y1 = 670 + 6 * (kRowH + 2);
    auto *c1 = mngform::panel(this, QStringLiteral("l1TOTALCaption"), {40, y1, 328, kRowH},
                              QStringLiteral("합산현금액"), Look::Heading);
    m_captions.append({c1, 45});
    l1TOTAL = mngform::panel(this, QStringLiteral("l1TOTAL"), {376, y1, 664, kRowH}, QStringLiteral("0"), Look::Value,
                             Qt::AlignRight);

    // Counted boxes: change box on the left, deposit box on the right.
    const int y2 = y1 + kRowH + 14;
    auto *cc = mngform::panel(this, QStringLiteral("ChangeBoxCaption"), {40, y2, 496, kRowH},
                              QStringLiteral("반환한현금(방출BOX)"), Look::Heading);
    auto *dc = mngform::panel(this, QStringLiteral("DepositBoxCaption"), {544, y2, 496, kRowH},
                              QStringLiteral("입금한현금(입금BOX)"), Look::Heading);
    // These two captions are not in m_captions; FormShow sets them by name from the label array.
    cc->setProperty("label", 16);
    dc->setProperty("label", 17);
    // Edits are named fieldPrefix + denomination and their captions fieldPrefix + denomination +
    // "Caption", which FormShow looks up with the edi2Q and edo2Q prefixes.
    auto counted = [this, y2](int x, const QString &fieldPrefix, const QString &amountPrefix, int rows,
                              const int *values, const char *const *names, TCountEdit **edits, QLabel **amounts) {
        for (int i = 0; i < rows; ++i) {
            const int y = y2 + (i + 1) * (kRowH + 2);
            const QString n = QString::fromLatin1(names[i]);
            mngform::panel(this, fieldPrefix + n + QStringLiteral("Caption"), {x, y, 150, kRowH},
                           mngprint::amountText(values[i]) + QStringLiteral("원"));
            auto *e = new TCountEdit(this);
            e->setObjectName(fieldPrefix + n);
            e->setGeometry(x + 152, y, 120, kRowH);
            QFont f = e->font();
            f.setPointSize(20);
            e->setFont(f);
            edits[i] = e;
            amounts[i] = mngform::panel(this, amountPrefix + n, {x + 274, y, 222, kRowH}, QStringLiteral("0"),
                                        Look::Value, Qt::AlignRight);
        }
    };
    counted(40, QStringLiteral("edi2Q"), QStringLiteral("li2A"), 4, kChange, kChangeNames, edi2Q, li2A);
    counted(544, QStringLiteral("edo2Q"), QStringLiteral("lo2A"), 3, kDeposit, kDepositNames, edo2Q, lo2A);
    // Below the four counted rows, five pitches under the box heading.
    const int y3 = y2 + 5 * (kRowH + 2);
    li2TOTAL = mngform::panel(this, QStringLiteral("li2TOTAL"), {40, y3, 496, kRowH}, QStringLiteral("0"), Look::Value,
                              Qt::AlignRight);
    lo2TOTAL = mngform::panel(this, QStringLiteral("lo2TOTAL"), {544, y3, 496, kRowH}, QStringLiteral("0"), Look::Value,
                              Qt::AlignRight);
    const int y4 = y3 + kRowH + 14;
    auto *c2 = mngform::panel(this, QStringLiteral("l2TOTALCaption"), {40, y4, 200, kRowH},
                              QStringLiteral("실제현금액"), Look::Heading);
    l2TOTAL = mngform::panel(this, QStringLiteral("l2TOTAL"), {244, y4, 292, kRowH}, QStringLiteral("0"), Look::Value,
                             Qt::AlignRight);
    auto *c3 = mngform::panel(this, QStringLiteral("l2CALC_AMTCaption"), {544, y4, 200, kRowH},
                              QStringLiteral("현금과부족"), Look::Heading);
    l2CALC_AMT = mngform::panel(this, QStringLiteral("l2CALC_AMT"), {748, y4, 292, kRowH}, QStringLiteral("0"),
                                Look::Value, Qt::AlignRight);
    m_captions.append({c2, 46});
    m_captions.append({c3, 47});

    Keypad = new TManagerKeypad(this, 130, 80);
    Keypad->move(120, y4 + kRowH + 24);
    BitBtn2 = mngform::okButton(this, QStringLiteral("BitBtn2"), {700, y4 + kRowH + 110, 300, 150});
    connect(BitBtn2, &QPushButton::clicked, this, &TfmMNG01_02::BitBtn2Click);

    // The 5,000-won count of the change box is never entered.
    edi2Q[0]->setEnabled(false);
    // Entering an edit points the keypad at it, and every text change reruns that box's amounts
    // and then the overall totals.
    for (TCountEdit *e : edi2Q) {
        connect(e, &TCountEdit::entered, this, [this](TCountEdit *f) { Keypad->FocusControl = f; });
        connect(e, &QLineEdit::textChanged, this, &TfmMNG01_02::recountChangeBox);
    }
    for (TCountEdit *e : edo2Q) {
        connect(e, &TCountEdit::entered, this, [this](TCountEdit *f) { Keypad->FocusControl = f; });
        connect(e, &QLineEdit::textChanged, this, &TfmMNG01_02::recountDepositBox);
    }
}

// FormShow runs on the first show only, so counts keyed in survive a later hide and show.
void TfmMNG01_02::showEvent(QShowEvent *event)
{
    TfmMNG_STD::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfmMNG01_02::FormShow()
{
    // Type 0 pays 1,000 and 100, type 1 pays 1,000 and 500: the other coin row is out.
    const int type = kioskSettings().CASH_MACHINE_TYPE;
    // For types 0 and 1, the 5,000 row and the unused coin row go inactive in the float, cash-in
    // and counted columns; type 1 gives unused = 3, so the 5,000 and 100 rows go inactive. Other
    // types keep every row active.
    if (type == 0 || type == 1) {
        const int unused = type == 0 ? 2 : 3; // index of 500 or 100
        for (int i : {0, unused}) {
            for (QLabel **column : {lR1Q, lR1A, li1Q, li1A, li2A})
                mngform::setRowActive(nullptr, column[i], nullptr, false);
            edi2Q[i]->setEnabled(false);
            mngform::setRowActive(edi2Q[i], nullptr, nullptr, false);
        }
    }
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    const auto &label = storeLang().sDSP_ARRAY_LABEL;
    // An empty or missing translation keeps the built-in Korean caption.
    auto caption = [](QLabel *l, const QString &text) {
        if (l && !text.isEmpty())
            l->setText(text);
    };
    caption(Label3, label[DSP_LABEL_CLOSE_DAY]);
    caption(Panel1, label[DSP_LABEL_SALES_SUMMARY]);
    caption(Panel34, label[DSP_LABEL_CASH_COUNT]);
    for (const auto &[l, n] : m_captions)
        caption(l, msg[n]);
    caption(findChild<QLabel *>(QStringLiteral("ChangeBoxCaption")), label[DSP_LABEL_CHANGE_BOX]);
    caption(findChild<QLabel *>(QStringLiteral("DepositBoxCaption")), label[DSP_LABEL_DEPOSIT_BOX]);
    // The edi2Q and edo2Q prefixes reach the counted-box captions made by counted(), the others
    // the journal-block captions.
    for (int i = 0; i < 4; ++i)
        for (const QString &prefix : {QStringLiteral("lR1"), QStringLiteral("li1"), QStringLiteral("edi2Q")})
            caption(findChild<QLabel *>(prefix + QString::fromLatin1(kChangeNames[i]) + QStringLiteral("Caption")),
                    msg[kChangeCaption[i]]);
    for (int i = 0; i < 3; ++i)
        for (const QString &prefix : {QStringLiteral("lo1"), QStringLiteral("edo2Q")})
            caption(findChild<QLabel *>(prefix + QString::fromLatin1(kDepositNames[i]) + QStringLiteral("Caption")),
                    msg[kDepositCaption[i]]);
    // Timer1Timer fills the close time at once rather than at the first tick; GetInout then loads
    // the figures and seeds the counted boxes.
    Timer1Timer();
    GetInout();
}

void TfmMNG01_02::Timer1Timer()
{
    TfmMNG_STD::Timer1Timer();
    // Skipped while pCloseTime is null.
    if (pCloseTime)
        pCloseTime->setText(Clock::now().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
}

void TfmMNG01_02::GetInout()
{
    QString error;
    const TBusinessDay &day = businessDay();
    // A failed read is only logged; the screen is still filled from whatever m_figures then holds.
    if (!::GetInout(m_db, day.SALEORIGIN, settings().CurPosNO, &m_figures, &error))
        SetErrorLog(QStringLiteral("day close: figures not read: ") + error);
    const CloseFigures &f = m_figures;
    pSaleOrigin->setText(InMask(day.SALEORIGIN, QStringLiteral("@@@@-@@-@@")));
    pReadyTime->setText(f.readyTime);
    lSaleTotal->setText(money(f.saleTotal));
    // Counts go through the amount formatter too.
    lSaleCnt->setText(money(f.saleCnt));
    lBanpum->setText(money(f.banpum));
    lBanpumCnt->setText(money(f.banpumCnt));
    lSaleAmt->setText(money(f.saleAmt));
    lCash->setText(money(f.cash));
    lCredit->setText(money(f.credit));
    lETC->setText(money(f.etc));

    // The float has no 5,000 count, so index 0 is fixed at zero; each amount is count ×
    // denomination, e.g. 12 × 1,000 = 12,000, while the total comes from readyTotal() rather than
    // the labels.
    const qint64 ready[4] = {0, f.ready1000, f.ready500, f.ready100};
    for (int i = 0; i < 4; ++i) {
        lR1Q[i]->setText(QString::number(ready[i]));
        lR1A[i]->setText(money(ready[i] * kChange[i]));
    }
    lR1TOTAL->setText(money(f.readyTotal()));
    // A sum over no cash in or out row shows no count.
    const qint64 in[4] = {0, f.in1000, f.in500, f.in100};
    const qint64 out[3] = {f.out10000, f.out5000, f.out1000};
    for (int i = 0; i < 4; ++i) {
        // Row 0 always shows 0; rows 1 to 3 show their count only when inOutRows is set and are
        // blank otherwise, while the amount column is always written.
        li1Q[i]->setText(f.inOutRows && i > 0 ? QString::number(in[i]) : (i == 0 ? QStringLiteral("0") : QString()));
        li1A[i]->setText(money(in[i] * kChange[i]));
    }
    for (int i = 0; i < 3; ++i) {
        lo1Q[i]->setText(f.inOutRows ? QString::number(out[i]) : QString());
        lo1A[i]->setText(money(out[i] * kDeposit[i]));
    }
    li1TOTAL->setText(money(f.inTotal()));
    lo1TOTAL->setText(money(f.outTotal()));
    // computedCash() is the expected cash; recountTotals and SetCloseData subtract it from the
    // counted cash.
    l1TOTAL->setText(money(f.computedCash()));

    // The counted boxes start at the expected counts, and the 5,000 change edit keeps its text;
    // the explicit recounts make sure both boxes and the totals are recomputed even when no text
    // changed.
    edi2Q[1]->setText(QString::number(f.expect1000));
    edi2Q[2]->setText(QString::number(f.expect500));
    edi2Q[3]->setText(QString::number(f.expect100));
    edo2Q[0]->setText(QString::number(f.expect10000));
    edo2Q[1]->setText(QString::number(f.expect5000));
    edo2Q[2]->setText(QString::number(f.expectDeposit1000));
    recountChangeBox();
    recountDepositBox();
}

// Sums count × denomination over all four rows, the disabled 5,000 row included, widening before
// multiplying; 3 × 1,000 + 4 × 500 gives 5,000.
qint64 TfmMNG01_02::changeBoxCounted() const
{
    qint64 total = 0;
    for (int i = 0; i < 4; ++i)
        total += qint64(edi2Q[i]->count()) * kChange[i];
    return total;
}

qint64 TfmMNG01_02::depositBoxCounted() const
{
    qint64 total = 0;
    for (int i = 0; i < 3; ++i)
        total += qint64(edo2Q[i]->count()) * kDeposit[i];
    return total;
}

// Refreshes the four row amounts and the box total, then the overall totals.
void TfmMNG01_02::recountChangeBox()
{
    for (int i = 0; i < 4; ++i)
        li2A[i]->setText(money(qint64(edi2Q[i]->count()) * kChange[i]));
    li2TOTAL->setText(money(changeBoxCounted()));
    recountTotals();
}

void TfmMNG01_02::recountDepositBox()
{
    for (int i = 0; i < 3; ++i)
        lo2A[i]->setText(money(qint64(edo2Q[i]->count()) * kDeposit[i]));
    lo2TOTAL->setText(money(depositBoxCounted()));
    recountTotals();
}

// Over/short is actual minus computed, so counting 98,000 against 100,000 shows -2,000.
void TfmMNG01_02::recountTotals()
{
    // both boxes' edits exist once the form is built; the figures are the ones read last
    if (!l2TOTAL || !edi2Q[3] || !edo2Q[2])
        return;
    const qint64 actual = changeBoxCounted() + depositBoxCounted();
    l2TOTAL->setText(money(actual));
    l2CALC_AMT->setText(money(actual - m_figures.computedCash()));
}

// Amounts are stored as double. On a failed write the DB error and its detail are shown, the
// business day is left open and false keeps the dialog on screen.
bool TfmMNG01_02::SetCloseData()
{
    // The record comes from the figures read and the counts keyed in, not from the labels.
    const CloseFigures &f = m_figures;
    const qint64 actual = changeBoxCounted() + depositBoxCounted();
    CloseRecord r;
    r.readyAmt = double(f.readyTotal());
    r.cash = double(f.cash);
    r.credit = double(f.credit);
    r.saleAmt = double(f.saleAmt);
    r.inAmt = double(f.inTotal());
    r.outAmt = double(f.outTotal());
    r.subTotal = double(f.computedCash());
    r.calcAmt1 = double(actual);
    r.calcAmt2 = double(actual - f.computedCash());
    r.change5000 = edi2Q[0]->count();
    r.change1000 = edi2Q[1]->count();
    r.change500 = edi2Q[2]->count();
    r.change100 = edi2Q[3]->count();
    r.deposit10000 = edo2Q[0]->count();
    r.deposit5000 = edo2Q[1]->count();
    r.deposit1000 = edo2Q[2]->count();
    QString error;
    if (!::SetCloseData(m_db, businessDay().SALEORIGIN, r, Clock::now(), &error)) {
        DunmoMsg(storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_DB_ERROR] + QLatin1Char('\r')
                     + couldNotWriteText(Words::store().word("마감 정산", "the day's close"), error),
                 2);
        return false;
    }
    // The day counts as closed only once the close is committed. The close date is what the
    // store now holds, so the menu offers the undo and names the closed day at once, as it
    // does after the next start.
    businessDay().OpenStatus = QStringLiteral("0");
    businessDay().CloseDate = businessDay().SALEORIGIN;
    return true;
}

// The report is built from the label and edit texts, so it prints the formatted values on screen;
// without a receipt printer a message is shown and nothing is printed.
void TfmMNG01_02::PrintReceipt()
{
    if (!settings().useRecPrn) {
        DunmoMsg(storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_NO_RECEIPT_PRINTER], 2);
        return;
    }
    mngprint::CloseReport r;
    r.title = Label3->text();
    r.saleOrigin = pSaleOrigin->text();
    r.readyTime = pReadyTime->text();
    r.closeTime = pCloseTime->text();
    r.saleCnt = lSaleCnt->text();
    r.saleTotal = lSaleTotal->text();
    r.banpumCnt = lBanpumCnt->text();
    r.banpum = lBanpum->text();
    r.saleAmt = lSaleAmt->text();
    r.cash = lCash->text();
    r.credit = lCredit->text();
    r.etc = lETC->text();
    r.readyTotal = lR1TOTAL->text();
    r.inTotal = li1TOTAL->text();
    r.outTotal = lo1TOTAL->text();
    for (int i = 0; i < 4; ++i) {
        r.readyQ[i] = lR1Q[i]->text();
        r.readyA[i] = lR1A[i]->text();
        r.inQ[i] = li1Q[i]->text();
        r.inA[i] = li1A[i]->text();
        r.changeQ[i] = edi2Q[i]->text();
        r.changeA[i] = li2A[i]->text();
    }
    for (int i = 0; i < 3; ++i) {
        r.outQ[i] = lo1Q[i]->text();
        r.outA[i] = lo1A[i]->text();
        r.depositQ[i] = edo2Q[i]->text();
        r.depositA[i] = lo2A[i]->text();
    }
    r.computedCash = l1TOTAL->text();
    r.countedChangeTotal = li2TOTAL->text();
    r.countedDepositTotal = lo2TOTAL->text();
    r.actualCash = l2TOTAL->text();
    r.overShort = l2CALC_AMT->text();
    r.printedAt = Clock::now();
    // The close is committed; a printer fault cannot undo it.
    mngprint::sendPrintout(m_printer, mngprint::closeReport(r), settings().RecpCnt);
}

// Commit, then print, then close; if the write fails the dialog stays open with its counts for
// another try.
void TfmMNG01_02::BitBtn2Click()
{
    if (!SetCloseData())
        return;
    PrintReceipt();
    done(mrOk);
}
