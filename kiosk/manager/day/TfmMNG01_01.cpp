/*
 * This is the business-day opening screen. Staff type how many of each note and coin they loaded
 * into the cash machine's change box, and the screen shows each row's amount and the totals. OK
 * journals the float through SetCashREADY and may reset the day stock. It then prints the opening
 * slip, marks the business day open, and gives one combined notice. The constructor builds the
 * widgets. FormShow runs once, on the first show, to switch rows on for the machine type and apply
 * language captions. Every edit recomputes the amounts.
 */
#include "manager/day/TfmMNG01_01.h"

#include "printing/ReceiptRules.h"
#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/text/Common.h"
#include "core/store/DataModule.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/text/Message.h"
#include "core/settings/Settings.h"
#include "manager/CountEntry.h"
#include "manager/day/ManagerCashData.h"
#include "manager/ManagerForm.h"
#include "printing/ManagerPrintout.h"

#include <QPushButton>
#include <QStringList>

using mngform::Look;

namespace {
// Screen geometry: caption column, count column, amount column; rows of 64 pixels.
constexpr int kCapX = 48, kCapW = 300, kQtyX = 352, kQtyW = 300, kAmtX = 656, kAmtW = 376, kRowH = 64;
constexpr int kHeadY = 500;
// Row 0 sits one step (64 + 4 pixels) under the heading. Example: row 0 is at y 568, and row 4
// (the total) is at 500 + 5 * 68 = 840.
int rowY(int row)
{
    return kHeadY + (row + 1) * (kRowH + 4);
}
} // namespace

TfmMNG01_01::TfmMNG01_01(QWidget *parent, SerialDevices *printer, QSqlDatabase db)
    : TfmMNG_STD(parent)
    , m_printer(printer)
    , m_db(db.isValid() ? db : storeDb())
{
    setObjectName(QStringLiteral("fmMNG01_01"));
    Label3->setText(QStringLiteral("업무개시"));
    Panel1 = mngform::panel(this, QStringLiteral("Panel1"), {48, 250, 984, 70},
                            QStringLiteral("  준비금등록-반환용 현금(배출BOX)"), Look::Title, Qt::AlignLeft);
    Panel3 = mngform::panel(this, QStringLiteral("Panel3"), {kCapX, 340, kCapW, kRowH}, QStringLiteral("영업일자"));
    Panel6 = mngform::panel(this, QStringLiteral("Panel6"), {kQtyX, 340, 680, kRowH}, {}, Look::Value);
    Panel4 = mngform::panel(this, QStringLiteral("Panel4"), {kCapX, 408, kCapW, kRowH}, QStringLiteral("개점시간"));
    Panel7 = mngform::panel(this, QStringLiteral("Panel7"), {kQtyX, 408, 680, kRowH}, {}, Look::Value);

    Panel2 = mngform::panel(this, QStringLiteral("Panel2"), {kCapX, kHeadY, kCapW, kRowH}, QStringLiteral("권종"),
                            Look::Heading);
    Panel13 = mngform::panel(this, QStringLiteral("Panel13"), {kQtyX, kHeadY, kQtyW, kRowH}, QStringLiteral("수량"),
                             Look::Heading);
    Panel12 = mngform::panel(this, QStringLiteral("Panel12"), {kAmtX, kHeadY, kAmtW, kRowH}, QStringLiteral("금액"),
                             Look::Heading);

    // Index i names the same denomination in every array: 0 is 5,000, 1 is 1,000, 2 is 500 and 3
    // is 100. printOpening walks the edits and labels in this same order.
    const QString names[4] = {QStringLiteral("5000"), QStringLiteral("1000"), QStringLiteral("500"),
                              QStringLiteral("100")};
    const QString captions[4] = {QStringLiteral("5,000원"), QStringLiteral("1,000원"), QStringLiteral("500원"),
                                 QStringLiteral("100원")};
    QLabel **caps[4] = {&Caption5000, &Caption1000, &Caption500, &Caption100};
    TCountEdit **edits[4] = {&Edit1, &Edit2, &Edit3, &Edit4};
    QLabel **amounts[4] = {&Label4, &Label5, &Label6, &Label7};
    for (int i = 0; i < 4; ++i) {
        *caps[i] =
            mngform::panel(this, QStringLiteral("Caption") + names[i], {kCapX, rowY(i), kCapW, kRowH}, captions[i]);
        auto *e = new TCountEdit(this);
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        e->setGeometry(kQtyX, rowY(i), kQtyW, kRowH);
        QFont f = e->font();
        f.setPointSize(24);
        e->setFont(f);
        *edits[i] = e;
        *amounts[i] = mngform::panel(this, QStringLiteral("Label%1").arg(i + 4), {kAmtX, rowY(i), kAmtW, kRowH},
                                     QStringLiteral("0"), Look::Value, Qt::AlignRight);
    }
    Panel10 = mngform::panel(this, QStringLiteral("Panel10"), {kCapX, rowY(4), kCapW, kRowH}, QStringLiteral("합 계"),
                             Look::Heading);
    Panel19 = mngform::panel(this, QStringLiteral("Panel19"), {kQtyX, rowY(4), kQtyW, kRowH}, QStringLiteral("0"),
                             Look::Value, Qt::AlignRight);
    Label8 = mngform::panel(this, QStringLiteral("Label8"), {kAmtX, rowY(4), kAmtW, kRowH}, QStringLiteral("0"),
                            Look::Value, Qt::AlignRight);

    Keypad = new TManagerKeypad(this, 160, 110);
    Keypad->move((width() - Keypad->width()) / 2, 980);
    BitBtn2 = mngform::okButton(this, QStringLiteral("BitBtn2"), {390, 1500, 300, 150});
    connect(BitBtn2, &QPushButton::clicked, this, &TfmMNG01_01::BitBtn2Click);

    // The 5,000-won box is never filled at the opening.
    Edit1->setEnabled(false);
    for (TCountEdit *e : {Edit1, Edit2, Edit3, Edit4}) {
        // The keypad types into whichever edit was entered last.
        connect(e, &TCountEdit::entered, this, [this](TCountEdit *f) { Keypad->FocusControl = f; });
        // Any change in any edit recomputes the amounts and totals.
        connect(e, &QLineEdit::textChanged, this, [this] { recompute(); });
    }
}

void TfmMNG01_01::showEvent(QShowEvent *event)
{
    TfmMNG_STD::showEvent(event);
    // m_shown keeps FormShow to the first show, so showing the screen again keeps what staff
    // typed.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfmMNG01_01::FormShow()
{
    // Type 0: 1,000-won notes and 100-won coins; 1: 1,000-won notes and 500-won coins.
    const bool fiveHundred = kioskSettings().CASH_MACHINE_TYPE == 1;
    // The coin row for the coin the machine does not hold is switched off.
    mngform::setRowActive(Edit3, Label6, Caption500, fiveHundred);
    mngform::setRowActive(Edit4, Label7, Caption100, !fiveHundred);
    mngform::setRowActive(Edit1, Label4, Caption5000, false);

    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    const auto &label = storeLang().sDSP_ARRAY_LABEL;
    // A missing language text keeps the Korean caption set in the constructor.
    auto caption = [](QLabel *l, const QString &text) {
        if (!text.isEmpty())
            l->setText(text);
    };
    caption(Label3, label[DSP_LABEL_OPEN_DAY]);
    caption(Panel1, label[DSP_LABEL_OPEN_FLOAT]);
    caption(Panel3, msg[DSP_MSG_COMMON_SALE_DATE]);
    caption(Panel4, msg[DSP_MSG_COMMON_OPENED_AT]);
    caption(Panel2, msg[DSP_MSG_COMMON_NOTE]);
    caption(Panel13, msg[DSP_MSG_COMMON_QTY]);
    caption(Panel12, msg[DSP_MSG_COMMON_AMOUNT]);
    caption(Caption5000, msg[DSP_MSG_COMMON_NOTE_5000]);
    caption(Caption1000, msg[DSP_MSG_COMMON_NOTE_1000]);
    caption(Caption500, msg[DSP_MSG_COMMON_COIN_500]);
    caption(Caption100, msg[DSP_MSG_COMMON_COIN_100]);
    caption(Panel10, msg[DSP_MSG_COMMON_TOTAL]);
    // Fills the date and time panels now rather than on the timer's first tick.
    Timer1Timer();
}

void TfmMNG01_01::Timer1Timer()
{
    TfmMNG_STD::Timer1Timer();
    if (!Panel6)
        return;
    // Before OK the panels follow the clock. After a successful OK they freeze on the opening
    // moment, which the printout then copies.
    const QDateTime now = m_openedAt.isValid() ? m_openedAt : Clock::now();
    Panel6->setText(now.toString(QStringLiteral("yyyy/MM/dd")));
    Panel7->setText(now.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
}

void TfmMNG01_01::recompute()
{
    // Label4 (5,000) is not recomputed here and keeps its "0". The total amount reads the row
    // labels back through NoComma. Example: 20 × 1,000 and 50 × 100 give 20,000 + 5,000 = 25,000,
    // with a count of 70.
    Label5->setText(mngprint::amountText(qint64(countOf(Edit2->text())) * 1000));
    Label6->setText(mngprint::amountText(qint64(countOf(Edit3->text())) * 500));
    Label7->setText(mngprint::amountText(qint64(countOf(Edit4->text())) * 100));
    qint64 count = 0;
    for (TCountEdit *e : {Edit1, Edit2, Edit3, Edit4})
        count += countOf(e->text());
    Panel19->setText(QString::number(count));
    qint64 sum = 0;
    for (QLabel *l : {Label4, Label5, Label6, Label7})
        sum += qint64(NoComma(l->text()));
    Label8->setText(mngprint::amountText(sum));
}

void TfmMNG01_01::BitBtn2Click()
{
    // countOf reads each edit's text.
    const int n5000 = countOf(Edit1->text()), n1000 = countOf(Edit2->text()), n500 = countOf(Edit3->text()),
              n100 = countOf(Edit4->text());
    // One moment for the journal row, the screen and the printout.
    const QDateTime at = Clock::now();
    // If SetCashREADY fails, the screen stays open with its counts and nothing else happens.
    if (!SetCashREADY(n1000, n100, n5000, n500, m_db, at, false)) // the screen says it opened, below
        return;
    m_openedAt = at;
    Timer1Timer();
    // Staff read one notice: the day opened, then whatever else they must know.
    QStringList notes;
    // A failed stock reset does not stop the opening; its error is added to the notice.
    if (kioskSettings().useJaegoReset) {
        QString error;
        if (!resetDayStockFromDefault(m_db, Clock::now().date(), &error))
            notes << QStringLiteral("다음오류로 재고리셋 실패하였습니다. 품절설정을 확인하세요") + QLatin1Char('\r')
                         + error;
    }
    if (!printOpening())
        notes << storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_NO_RECEIPT_PRINTER];
    // The business day is marked open only after the journal row was written. SALEORIGIN comes
    // from the same moment as that row.
    businessDay().OpenStatus = QStringLiteral("1");
    businessDay().SALEORIGIN = at.toString(QStringLiteral("yyyyMMdd"));
    // The opening line leads the notice, and any problems follow it line by line.
    notes.prepend(InMask(businessDay().SALEORIGIN, QStringLiteral("@@@@-@@-@@"))
                  + storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_DAY_OPENED]);
    DunmoMsg(notes.join(QLatin1Char('\n')), 2);
    done(mrOk);
}

bool TfmMNG01_01::printOpening()
{
    // The only false result: a disabled receipt printer gives the "no receipt printer" notice.
    if (!settings().useRecPrn)
        return false;
    mngprint::OpeningPrint p;
    p.title = Label3->text();
    p.dateText = Panel6->text();
    p.timeText = Panel7->text();
    p.totalAmount = Label8->text();
    TCountEdit *edits[4] = {Edit1, Edit2, Edit3, Edit4};
    QLabel *amounts[4] = {Label4, Label5, Label6, Label7};
    // The slip copies the texts shown on screen, so it matches what staff saw.
    for (int i = 0; i < 4; ++i) {
        p.countText[i] = edits[i]->text();
        p.amountText[i] = amounts[i]->text();
    }
    p.printedAt = Clock::now();
    // The day is open whether the printout came out or not.
    mngprint::sendPrintout(m_printer, mngprint::openingPrintout(p), settings().RecpCnt);
    return true;
}
