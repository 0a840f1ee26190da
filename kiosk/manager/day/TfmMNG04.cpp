/*
 * Builds the cash in/out screen for two boxes: cash added to the change box and cash taken from
 * the deposit box. Each Row holds one denomination's current, change and after columns; GetInout
 * loads this kiosk's balances into current and after, and the textChanged slots recompute the
 * change amounts and after values as counts are keyed. OK journals the counts through
 * SetCashINOUT, clears the change columns and reloads the balances so the current column shows the
 * state after the write.
 */
#include "manager/day/TfmMNG04.h"

#include "core/store/BusinessDay.h"
#include "core/store/CashJournal.h"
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
// Columns: caption, current count and amount, change field and amount, after count and amount.
constexpr int kX[7] = {40, 194, 298, 462, 576, 740, 844};
// Each x plus width stays below the next x, e.g. 40 + 150 = 190 < 194, leaving a gap between
// columns.
constexpr int kW[7] = {150, 100, 160, 110, 160, 100, 196};
// Rows are laid out 60 pixels apart, leaving a 4-pixel gap.
constexpr int kRowH = 56;

QString amountOf(qint64 v)
{
    return mngprint::amountText(v);
}
} // namespace

// Names derive from the row name: "po1000" gives po1Q1000, po1A1000, po2A1000 and the edit
// edo2Q1000, whose letter comes from index 1. Only rows built with editable false get the q2
// label; the others get the edit instead.
TfmMNG04::Row TfmMNG04::makeRow(const QString &name, int value, const QString &caption, int y, bool editable)
{
    Row r;
    r.value = value;
    const QString n = name;
    r.caption = mngform::panel(this, n + QStringLiteral("Caption"), {kX[0], y, kW[0], kRowH}, caption);
    r.q1 = mngform::panel(this, n.left(2) + QStringLiteral("1Q") + n.mid(2), {kX[1], y, kW[1], kRowH},
                          QStringLiteral("0"), Look::Value, Qt::AlignRight);
    r.a1 = mngform::panel(this, n.left(2) + QStringLiteral("1A") + n.mid(2), {kX[2], y, kW[2], kRowH},
                          QStringLiteral("0"), Look::Value, Qt::AlignRight);
    if (editable) {
        r.edit = new TCountEdit(this);
        r.edit->setObjectName(QStringLiteral("ed") + n.mid(1, 1) + QStringLiteral("2Q") + n.mid(2));
        r.edit->setGeometry(kX[3], y, kW[3], kRowH);
        QFont f = r.edit->font();
        f.setPointSize(22);
        r.edit->setFont(f);
    } else {
        r.q2 = mngform::panel(this, n.left(2) + QStringLiteral("2Q") + n.mid(2), {kX[3], y, kW[3], kRowH},
                              QStringLiteral("0"), Look::Value, Qt::AlignRight);
    }
    r.a2 = mngform::panel(this, n.left(2) + QStringLiteral("2A") + n.mid(2), {kX[4], y, kW[4], kRowH},
                          QStringLiteral("0"), Look::Value, Qt::AlignRight);
    r.q3 = mngform::panel(this, n.left(2) + QStringLiteral("3Q") + n.mid(2), {kX[5], y, kW[5], kRowH},
                          QStringLiteral("0"), Look::Value, Qt::AlignRight);
    r.a3 = mngform::panel(this, n.left(2) + QStringLiteral("3A") + n.mid(2), {kX[6], y, kW[6], kRowH},
                          QStringLiteral("0"), Look::Value, Qt::AlignRight);
    return r;
}

TfmMNG04::TfmMNG04(QWidget *parent, QSqlDatabase db)
    : TfmMNG_STD(parent)
    , m_db(db.isValid() ? db : storeDb())
{
    setObjectName(QStringLiteral("fmMNG04"));
    Label3->setText(QStringLiteral("현금 입출금"));

    // Seven headings on the row columns, named prefix + column index so FormShow can retitle them.
    auto heading = [this](int y, const QString &prefix) {
        const QString texts[7] = {QStringLiteral("권종"),      QStringLiteral("수량"),       QStringLiteral("현재잔액"),
                                  QStringLiteral("수량"),      QStringLiteral("추가증감액"), QStringLiteral("수량"),
                                  QStringLiteral("증감후잔액")};
        for (int c = 0; c < 7; ++c)
            mngform::panel(this, prefix + QString::number(c), {kX[c], y, kW[c], kRowH}, texts[c], Look::Heading);
    };

    Panel1 = mngform::panel(this, QStringLiteral("Panel1"), {40, 250, 1000, 64},
                            QStringLiteral("반환용 현금(배출BOX) - 입금"), Look::Title, Qt::AlignLeft);
    heading(320, QStringLiteral("HeadPo"));
    po5000 = makeRow(QStringLiteral("po5000"), 5000, QStringLiteral("5,000원"), 380, true);
    po1000 = makeRow(QStringLiteral("po1000"), 1000, QStringLiteral("1,000원"), 440, true);
    po500 = makeRow(QStringLiteral("po500"), 500, QStringLiteral("500원"), 500, true);
    po100 = makeRow(QStringLiteral("po100"), 100, QStringLiteral("100원"), 560, true);
    // Total rows carry value 0; their amounts are summed explicitly, not from count × value.
    poTotal = makeRow(QStringLiteral("poTotal"), 0, QStringLiteral("합계"), 620, false);

    Panel40 = mngform::panel(this, QStringLiteral("Panel40"), {40, 710, 1000, 64},
                             QStringLiteral("  입금된 현금(입금BOX) - 출금"), Look::Title, Qt::AlignLeft);
    heading(780, QStringLiteral("HeadPi"));
    pi50000 = makeRow(QStringLiteral("pi50000"), 50000, QStringLiteral("50,000원"), 840, true);
    pi10000 = makeRow(QStringLiteral("pi10000"), 10000, QStringLiteral("10,000원"), 900, true);
    pi5000 = makeRow(QStringLiteral("pi5000"), 5000, QStringLiteral("5,000원"), 960, true);
    pi1000 = makeRow(QStringLiteral("pi1000"), 1000, QStringLiteral("1,000원"), 1020, true);
    piTotal = makeRow(QStringLiteral("piTotal"), 0, QStringLiteral("합계"), 1080, false);
    // Renamed so the Edit1 stylesheet selector matches it.
    pi50000.edit->setObjectName(QStringLiteral("Edit1"));

    Keypad = new TManagerKeypad(this, 150, 90);
    Keypad->move(120, 1190);
    BitBtn2 = mngform::okButton(this, QStringLiteral("BitBtn2"), {700, 1290, 300, 150});
    connect(BitBtn2, &QPushButton::clicked, this, &TfmMNG04::BitBtn2Click);

    // The 5,000-won change field and the 50,000-won field have no change handling; the
    // 50,000 one is never read.
    mngform::setRowActive(po5000.edit, nullptr, nullptr, true);
    // The selector matches the name makeRow gave the po5000 edit.
    po5000.edit->setStyleSheet(QStringLiteral("QLineEdit#edo2Q5000 { background:#808080; color:black; }"));
    pi50000.edit->setStyleSheet(QStringLiteral("QLineEdit#Edit1 { background:#808080; color:black; }"));
    for (Row *r : {&po5000, &po1000, &po500, &po100, &pi50000, &pi10000, &pi5000, &pi1000})
        connect(r->edit, &TCountEdit::entered, this, [this](TCountEdit *f) { Keypad->FocusControl = f; });
    // Only the 1,000, 500 and 100 change edits recompute; the 5,000 count is still keyed and
    // journalled but shows no amount.
    for (Row *r : {&po1000, &po500, &po100})
        connect(r->edit, &QLineEdit::textChanged, this, &TfmMNG04::changeBoxChanged);
    for (Row *r : {&pi10000, &pi5000, &pi1000})
        connect(r->edit, &QLineEdit::textChanged, this, &TfmMNG04::depositBoxChanged);
    // The 500 row is inactive unless the machine pays 500-won coins.
    mngform::setRowActive(po500.edit, po500.a2, po500.caption, false);
}

void TfmMNG04::showEvent(QShowEvent *event)
{
    TfmMNG_STD::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfmMNG04::FormShow()
{
    // Type 1 pays 500-won coins, so the 500 row is reactivated and the 100 row made inactive.
    if (kioskSettings().CASH_MACHINE_TYPE == 1) {
        mngform::setRowActive(po500.edit, po500.a2, po500.caption, true);
        mngform::setRowActive(po100.edit, po100.a2, po100.caption, false);
    }
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    const auto &label = storeLang().sDSP_ARRAY_LABEL;
    auto caption = [](QLabel *l, const QString &text) {
        if (l && !text.isEmpty())
            l->setText(text);
    };
    caption(Label3, label[DSP_LABEL_CASH_IN_OUT]);
    caption(Panel1, label[DSP_LABEL_CHANGE_BOX_IN]);
    caption(Panel40, label[DSP_LABEL_DEPOSIT_BOX_OUT]);
    for (const QString &prefix : {QStringLiteral("HeadPo"), QStringLiteral("HeadPi")}) {
        // Columns 1, 3 and 5 are all count columns and share one message.
        const int numbers[7] = {15, 22, 89, 22, 90, 22, 91};
        for (int c = 0; c < 7; ++c)
            caption(findChild<QLabel *>(prefix + QString::number(c)), msg[numbers[c]]);
    }
    caption(pi50000.caption, msg[DSP_MSG_COMMON_NOTE_50000]);
    caption(pi10000.caption, msg[DSP_MSG_COMMON_NOTE_10000]);
    caption(po5000.caption, msg[DSP_MSG_COMMON_NOTE_5000]);
    caption(pi5000.caption, msg[DSP_MSG_COMMON_NOTE_5000]);
    caption(po1000.caption, msg[DSP_MSG_COMMON_NOTE_1000]);
    caption(pi1000.caption, msg[DSP_MSG_COMMON_NOTE_1000]);
    caption(po500.caption, msg[DSP_MSG_COMMON_COIN_500]);
    caption(po100.caption, msg[DSP_MSG_COMMON_COIN_100]);
    caption(poTotal.caption, msg[DSP_MSG_COMMON_TOTAL]);
    caption(piTotal.caption, msg[DSP_MSG_COMMON_TOTAL]);
    GetInout();
}

void TfmMNG04::GetInout()
{
    QString error;
    // Only this kiosk's rows: with several kiosks on one database each has its own boxes.
    if (!loadCashBoxBalances(m_db, businessDay().SALEORIGIN, settings().CurPosNO, &m_balances, &error))
        SetErrorLog(QStringLiteral("cash in and out: balances not read: ") + error);
    const CashBoxBalances &b = m_balances;
    // Current and after start equal since nothing has been changed yet; 7 × 1,000 shows 7,000.
    auto setCurrent = [](Row &r, int count) {
        r.q1->setText(QString::number(count));
        r.a1->setText(amountOf(qint64(count) * r.value));
        r.q3->setText(r.q1->text());
        r.a3->setText(r.a1->text());
    };
    setCurrent(po5000, b.return5000);
    setCurrent(po1000, b.return1000);
    setCurrent(po500, b.return500);
    setCurrent(po100, b.return100);
    // Totals are summed from the balances in 64-bit, not read back from the row labels.
    const qint64 poCount = qint64(b.return5000) + b.return1000 + b.return500 + b.return100;
    const qint64 poAmount = 5000LL * b.return5000 + 1000LL * b.return1000 + 500LL * b.return500 + 100LL * b.return100;
    poTotal.q1->setText(QString::number(poCount));
    poTotal.a1->setText(amountOf(poAmount));
    poTotal.q3->setText(poTotal.q1->text());
    poTotal.a3->setText(poTotal.a1->text());

    // The 50,000 row is never filled, so its current column keeps its initial "0".
    setCurrent(pi10000, b.input10000);
    setCurrent(pi5000, b.input5000);
    setCurrent(pi1000, b.input1000);
    const qint64 piCount = qint64(b.input10000) + b.input5000 + b.input1000;
    const qint64 piAmount = 10000LL * b.input10000 + 5000LL * b.input5000 + 1000LL * b.input1000;
    piTotal.q1->setText(QString::number(piCount));
    piTotal.a1->setText(amountOf(piAmount));
    piTotal.q3->setText(piTotal.q1->text());
    piTotal.a3->setText(piTotal.a1->text());
}

// Adding raises the box: after = current + added, so 20 current and 5 added gives 25 and 25,000.
// Only the 1,000 row and the active coin row enter the totals; the other coin row still shows its
// own change amount.
void TfmMNG04::changeBoxChanged()
{
    for (Row *r : {&po1000, &po500, &po100})
        r->a2->setText(amountOf(qint64(r->edit->count()) * r->value));
    // Type 0 pays 1,000 and 100, type 1 pays 1,000 and 500; other machines show no change.
    const int type = kioskSettings().CASH_MACHINE_TYPE;
    if (type != 0 && type != 1)
        return;
    Row *coin = type == 1 ? &po500 : &po100;
    qint64 q2 = 0, a2 = 0, q3 = 0, a3 = 0;
    for (Row *r : {&po1000, coin}) {
        // countOf reads the current count back from its label text.
        const qint64 after = countOf(r->q1->text()) + qint64(r->edit->count());
        r->q3->setText(QString::number(after));
        r->a3->setText(amountOf(after * r->value));
        q2 += r->edit->count();
        a2 += qint64(r->edit->count()) * r->value;
        q3 += after;
        a3 += after * r->value;
    }
    poTotal.q2->setText(QString::number(q2));
    poTotal.a2->setText(amountOf(a2));
    poTotal.q3->setText(QString::number(q3));
    poTotal.a3->setText(amountOf(a3));
}

// Taking out lowers the box: after = current − taken, so 10 current and 3 taken gives 7 and 70,000
// for the 10,000 row.
void TfmMNG04::depositBoxChanged()
{
    qint64 q2 = 0, a2 = 0, q3 = 0, a3 = 0;
    for (Row *r : {&pi10000, &pi5000, &pi1000}) {
        const qint64 change = r->edit->count();
        r->a2->setText(amountOf(change * r->value));
        const qint64 after = countOf(r->q1->text()) - change;
        r->q3->setText(QString::number(after));
        r->a3->setText(amountOf(after * r->value));
        q2 += change;
        a2 += change * r->value;
        q3 += after;
        a3 += after * r->value;
    }
    piTotal.q2->setText(QString::number(q2));
    piTotal.a2->setText(amountOf(a2));
    piTotal.q3->setText(QString::number(q3));
    piTotal.a3->setText(amountOf(a3));
}

void TfmMNG04::BitBtn2Click()
{
    // A failed journal write returns before anything is cleared, so the keyed counts stay for
    // another try.
    if (!SetCashINOUT(po1000.edit->count(), po100.edit->count(), po5000.edit->count(), po500.edit->count(),
                      pi10000.edit->count(), pi5000.edit->count(), pi1000.edit->count(), 0, 0, 0, m_db))
        return;
    DunmoMsg(storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_SAVED], 2);
    // The 5,000-won count is cleared with the others, so it is journalled once only.
    for (Row *r : {&po5000, &po1000, &po500, &po100, &pi10000, &pi5000, &pi1000}) {
        r->edit->setText(QStringLiteral("0"));
        r->a2->setText(QStringLiteral("0"));
    }
    for (Row *r : {&poTotal, &piTotal}) {
        r->q2->setText(QStringLiteral("0"));
        r->a2->setText(QStringLiteral("0"));
    }
    // Reloads the balances so the current column now includes the counts just journalled.
    GetInout();
}
