/*
 * Builds the manual dispense screen at fixed positions and hands each action to the ManualDispense
 * it owns, showing only what that object returns. A voucher is looked up by a typed or scanned
 * number, and its requested, paid and owed figures are shown; the pay-out key is enabled only
 * while something is owed. The on-screen keypad types into whichever of the three line edits last
 * took focus, which the event filter records. The date-range history reset sits under a cover
 * panel that hides once the typed access code matches. FormShow runs once, on the first show, to
 * apply the language texts and the machine type.
 */
#include "manager/day/TfmMNG06.h"

#include "core/store/DataModule.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/settings/Settings.h"
#include "manager/CountEntry.h"
#include "manager/ManagerForm.h"
#include "printing/ManagerPrintout.h"

#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

using mngform::Look;

namespace {

// Buttons never take focus, so pressing a keypad or action key leaves focus, and so FocusControl,
// on the edit being typed into.
QPushButton *button(QWidget *parent, const QString &name, const QRect &r, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(r);
    b->setFocusPolicy(Qt::NoFocus);
    QFont f = b->font();
    f.setPointSize(18);
    f.setBold(true);
    b->setFont(f);
    return b;
}

QLineEdit *edit(QWidget *parent, const QString &name, const QRect &r)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(r);
    QFont f = e->font();
    f.setPointSize(22);
    e->setFont(f);
    return e;
}

QString money(qint64 v)
{
    return mngprint::amountText(v);
}

} // namespace

// An invalid db falls back to the store connection; the same connection is handed to
// ManualDispense and used for the history reset.
TfmMNG06::TfmMNG06(QWidget *parent, QSqlDatabase db, CashLink *link, int machineType, int limitMs)
    : TfmMNG_STD(parent)
    , m_db(db.isValid() ? db : storeDb())
    , m_machineType(machineType)
{
    setObjectName(QStringLiteral("fmMNG06"));
    Label3->setText(QStringLiteral("수동배출"));
    Panel1 = mngform::panel(this, QStringLiteral("Panel1"), {40, 240, 1000, 60}, QStringLiteral("교환번호배출"),
                            Look::Heading);
    Panel2 = mngform::panel(this, QStringLiteral("Panel2"), {40, 310, 240, 60}, QStringLiteral("처리번호"));
    Edit1 = edit(this, QStringLiteral("Edit1"), {284, 310, 500, 60});
    BitBtn1 = button(this, QStringLiteral("BitBtn1"), {790, 310, 250, 60}, QStringLiteral("검색"));
    Panel3 = mngform::panel(this, QStringLiteral("Panel3"), {40, 380, 240, 60}, QStringLiteral("지불예정금액"));
    Panel6 = mngform::panel(this, QStringLiteral("Panel6"), {284, 380, 500, 60}, QString(), Look::Value,
                            Qt::AlignRight | Qt::AlignVCenter);
    Panel4 = mngform::panel(this, QStringLiteral("Panel4"), {40, 450, 240, 60}, QStringLiteral("지불한금액"));
    Panel7 = mngform::panel(this, QStringLiteral("Panel7"), {284, 450, 500, 60}, QString(), Look::Value,
                            Qt::AlignRight | Qt::AlignVCenter);
    Panel5 = mngform::panel(this, QStringLiteral("Panel5"), {40, 520, 240, 60}, QStringLiteral("미처리금액"));
    Panel8 = mngform::panel(this, QStringLiteral("Panel8"), {284, 520, 500, 60}, QString(), Look::Value,
                            Qt::AlignRight | Qt::AlignVCenter);
    BitBtn2 = button(this, QStringLiteral("BitBtn2"), {790, 380, 250, 200}, QStringLiteral("잔액배출"));
    BitBtn2->setEnabled(false);
    Panel14 = mngform::panel(this, QStringLiteral("Panel14"), {40, 610, 240, 60}, QStringLiteral("금액배출"));
    Edit3 = edit(this, QStringLiteral("Edit3"), {284, 610, 500, 60});
    bAmount = button(this, QStringLiteral("bAmount"), {790, 610, 250, 60}, QStringLiteral("금액배출"));
    Panel9 = mngform::panel(this, QStringLiteral("Panel9"), {40, 700, 1000, 60}, QStringLiteral("  동전일괄배출"),
                            Look::Heading);
    Panel10 = mngform::panel(this, QStringLiteral("Panel10"), {40, 770, 240, 60}, QStringLiteral("500원"));
    BitBtn3 = button(this, QStringLiteral("BitBtn3"), {284, 770, 370, 60}, QStringLiteral("모두배출"));
    BitBtn5 = button(this, QStringLiteral("BitBtn5"), {670, 770, 370, 60}, QStringLiteral("초기화"));
    Panel11 = mngform::panel(this, QStringLiteral("Panel11"), {40, 840, 240, 60}, QStringLiteral("100원"));
    BitBtn4 = button(this, QStringLiteral("BitBtn4"), {284, 840, 370, 60}, QStringLiteral("모두배출"));
    BitBtn6 = button(this, QStringLiteral("BitBtn6"), {670, 840, 370, 60}, QStringLiteral("초기화"));
    Panel12 = mngform::panel(this, QStringLiteral("Panel12"), {40, 930, 1000, 60},
                             QStringLiteral("개점/마감/현금이력 초기화"), Look::Heading);
    DT1 = new QDateEdit(this);
    DT1->setObjectName(QStringLiteral("DT1"));
    DT1->setGeometry(40, 1000, 330, 60);
    DT2 = new QDateEdit(this);
    DT2->setObjectName(QStringLiteral("DT2"));
    DT2->setGeometry(380, 1000, 330, 60);
    // Both dates show as year-month-day with a calendar pop-up; FormShow sets both to today.
    for (QDateEdit *d : {DT1, DT2}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    BitBtn8 = button(this, QStringLiteral("BitBtn8"), {720, 1000, 320, 60}, QStringLiteral("초기화"));
    // the cover over the dates and the reset button until the access code is typed
    Panel13 = mngform::panel(this, QStringLiteral("Panel13"), {40, 1000, 1000, 60}, QString());
    PasswordCaption =
        mngform::panel(Panel13, QStringLiteral("PasswordCaption"), {0, 0, 240, 60}, QStringLiteral("비밀번호"));
    Edit2 = edit(Panel13, QStringLiteral("Edit2"), {244, 0, 500, 60});
    Edit2->setEchoMode(QLineEdit::Password);
    // Keeps the cover above DT1, DT2 and BitBtn8, which share its rectangle, so they can't be
    // reached before the code is typed.
    Panel13->raise();

    // Click focus only, so a keypad press can't move focus away. The filter watches all three
    // edits, the password edit included, so the keypad can also type the access code.
    for (QLineEdit *e : {Edit1, Edit2, Edit3}) {
        e->installEventFilter(this);
        e->setFocusPolicy(Qt::ClickFocus);
    }
    // Keypad: 1-9 (Tags 1-9), "<", 0, CLEAR.
    for (int i = 1; i <= 12; ++i) {
        QString caption = QString::number(i);
        int tag = i;
        QString hint;
        // Keys 10 and 12 are told apart by their tool-tip hint and key 11 by its tag of 0; the
        // CLEAR hint is also the lookup key for that key's caption in the store's words.
        if (i == 10) {
            caption = QStringLiteral("←");
            hint = QStringLiteral("<");
        } else if (i == 11) {
            caption = QStringLiteral("0");
            tag = 0;
        } else if (i == 12) {
            hint = QStringLiteral("CLEAR");
            caption = Words::store().keypadCaption(hint);
        }
        // Three columns of 180 px and rows of 100 px: i = 10 gives column 9 % 3 = 0 and row 9 / 3
        // = 3, so it sits at x 40, y 1400.
        auto *b = button(this, QStringLiteral("SpeedButton%1").arg(i),
                         {40 + ((i - 1) % 3) * 180, 1100 + ((i - 1) / 3) * 100, 170, 92}, caption);
        b->setProperty("Tag", tag);
        b->setToolTip(hint);
        SpeedButton[i] = b;
        connect(b, &QPushButton::clicked, this, [this, b] { BitBtn7Click(b); });
    }

    ManualDispense::Hooks h;
    // a notice of a voucher's pay-out is read over the voucher as it stands now, not over the
    // figures from before and a key still saying it pays
    h.notice = [this](const QString &text) {
        if (m_payingVoucher)
            endVoucherPayout();
        DunmoMsg(text, 2);
    };
    // A scanned number runs the same search as the search key, so scanning and typing end the same
    // way.
    h.scanned = [this](const QString &number) {
        Edit1->setText(number);
        BitBtn1Click();
    };
    // The device's retry count n is shown on the pay-out key itself, replacing its caption until
    // endVoucherPayout sets it back.
    h.retryShown = [this](int n) { BitBtn2->setText(QStringLiteral("CASHDEVICE RETRY") + QString::number(n)); };
    // Created after the widgets and hooks, because the hooks touch Edit1, BitBtn2 and the voucher
    // panels.
    m_cash = std::make_unique<ManualDispense>(m_db, link, this, machineType, limitMs, h);

    connect(BitBtn1, &QPushButton::clicked, this, &TfmMNG06::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfmMNG06::BitBtn2Click);
    connect(bAmount, &QPushButton::clicked, this, &TfmMNG06::bAmountClick);
    // Both empty-all keys call the same emptyHopper and both reset keys the same resetMachine,
    // with no argument naming a row; FormShow disables the pair that doesn't apply to the machine
    // type.
    for (QPushButton *b : {BitBtn3, BitBtn4})
        connect(b, &QPushButton::clicked, this, [this] { m_cash->emptyHopper(); });
    for (QPushButton *b : {BitBtn5, BitBtn6})
        connect(b, &QPushButton::clicked, this, [this] { m_cash->resetMachine(); });
    connect(BitBtn8, &QPushButton::clicked, this, &TfmMNG06::BitBtn8Click);
    connect(Edit2, &QLineEdit::textChanged, this, &TfmMNG06::Edit2Change);
}

TfmMNG06::~TfmMNG06() = default;

void TfmMNG06::showEvent(QShowEvent *event)
{
    TfmMNG_STD::showEvent(event);
    // The flag makes FormShow run on the first show only, so a later show keeps the typed numbers
    // and chosen dates.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

bool TfmMNG06::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && (watched == Edit1 || watched == Edit2 || watched == Edit3))
        FocusControl = static_cast<QLineEdit *>(watched);
    // Enter is consumed as a search only while Edit1 holds text; otherwise the key goes on to the
    // base filter.
    if (event->type() == QEvent::KeyPress && (watched == Edit1 || watched == Edit3)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !Edit1->text().isEmpty()) {
            BitBtn1Click();
            return true;
        }
    }
    return TfmMNG_STD::eventFilter(watched, event);
}

void TfmMNG06::FormShow()
{
    // Type 0 disables the keys in the 500 row (BitBtn3, BitBtn5) and type 1 those in the 100 row
    // (BitBtn4, BitBtn6); any other type leaves all four enabled.
    if (m_machineType == 0) {
        BitBtn3->setEnabled(false);
        BitBtn5->setEnabled(false);
    } else if (m_machineType == 1) {
        BitBtn4->setEnabled(false);
        BitBtn6->setEnabled(false);
    }
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    const auto &label = storeLang().sDSP_ARRAY_LABEL;
    // An empty language entry leaves the caption the constructor gave, so a short language file
    // still shows a text on every widget.
    auto set = [](auto *w, const QString &text) {
        if (w && !text.isEmpty())
            w->setText(text);
    };
    set(Label3, label[DSP_LABEL_VOUCHER_PAYOUT]);
    set(Panel9, label[DSP_LABEL_COIN_HOPPERS]);
    set(Panel2, msg[DSP_MSG_COMMON_VOUCHER_NO]);
    // (common message 51 is the bill number's word: the search button keeps its own)
    BitBtn1->setText(Words::store().word("검색", "Search"));
    set(Panel3, msg[DSP_MSG_COMMON_REFUND]);
    set(Panel4, msg[DSP_MSG_COMMON_PAID_OUT]);
    set(Panel5, msg[DSP_MSG_COMMON_NOT_PAID_OUT]);
    Panel1->setText(Words::store().word("교환번호배출", "Pay out by voucher"));
    Panel14->setText(Words::store().word("금액배출", "Amount"));
    bAmount->setText(Words::store().word("금액배출", "Pay out amount"));
    set(Panel10, msg[DSP_MSG_COMMON_COIN_500]);
    set(Panel11, msg[DSP_MSG_COMMON_COIN_100]);
    set(PasswordCaption, label[DSP_LABEL_LOGIN_PASSWORD]);
    set(BitBtn2, msg[DSP_MSG_COMMON_DISPENSE]);
    set(BitBtn3, msg[DSP_MSG_COMMON_EMPTY_ALL]);
    set(BitBtn4, msg[DSP_MSG_COMMON_EMPTY_ALL]);
    set(BitBtn5, msg[DSP_MSG_COMMON_RESET]);
    set(BitBtn6, msg[DSP_MSG_COMMON_RESET]);
    set(BitBtn8, msg[DSP_MSG_COMMON_RESET]);
    // (common message 56 is the cash receipt's word of the sales screen: the heading keeps its own)
    Panel12->setText(Words::store().word("개점/마감/현금이력 초기화", "Reset opening, close and cash history"));
    DT1->setDate(QDate::currentDate());
    DT2->setDate(QDate::currentDate());
    Edit1->setFocus();
}

// Keys are told apart by tool tip, not by caption, because the CLEAR caption comes from the
// store's words. FocusControl is a QPointer, null until an edit takes focus.
void TfmMNG06::BitBtn7Click(QPushButton *key)
{
    const QString hint = key->toolTip();
    if (hint == QLatin1String("CLEAR")) {
        if (FocusControl)
            FocusControl->clear();
        return;
    }
    if (hint == QLatin1String("<")) {
        typeIntoFocused(this, FocusControl.data(), Qt::Key_Backspace, QString());
        return;
    }
    const int digit = key->property("Tag").toInt();
    // Digits go in as synthetic key presses: tag 7 sends Qt::Key_7 with the text "7", so the edit
    // handles it as typed input.
    typeIntoFocused(this, FocusControl.data(), Qt::Key_0 + digit, QString::number(digit));
}

// An unknown number turns the pay-out key off and empties the number field, ready for the next
// entry.
void TfmMNG06::showVoucher(const VoucherView &v)
{
    if (!v.found) {
        BitBtn2->setEnabled(false);
        Edit1->clear();
        return;
    }
    // the figures as they stand now, also for a voucher just paid in full
    Panel6->setText(money(v.REQ_AMT));
    // The paid figure is REQ_AMT − RES_AMT + OUTAMT, computed in 64 bits: REQ 10,000, RES 4,000
    // and OUTAMT 1,000 show 7,000.
    Panel7->setText(money(qint64(v.REQ_AMT) - v.RES_AMT + v.OUTAMT));
    Panel8->setText(money(v.owed()));
    Panel8->setProperty("Tag", v.OUTAMT);
    // Pay-out is offered only while owed() is above zero; at zero the number is cleared so the
    // next scan starts in an empty field.
    BitBtn2->setEnabled(v.owed() > 0);
    if (v.owed() <= 0)
        Edit1->clear();
}

void TfmMNG06::BitBtn1Click()
{
    const QString number = Edit1->text().trimmed();
    if (number.isEmpty()) {
        m_cash->search(number);
        return;
    }
    showVoucher(m_cash->search(number));
}

void TfmMNG06::BitBtn2Click()
{
    if (!m_cash->current().found)
        return;
    // inputs locked while the machine pays
    BitBtn2->setEnabled(false);
    BitBtn1->setEnabled(false);
    Edit1->setEnabled(false);
    BitBtn2->setText(storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_DISPENSING]);
    // The flag is true only during payVoucher, so a notice raised inside it first restores the
    // inputs and re-reads the voucher before its message shows. The call after it does the same
    // for a pay-out that raised no notice.
    m_payingVoucher = true;
    m_cash->payVoucher();
    m_payingVoucher = false;
    endVoucherPayout();
}

void TfmMNG06::endVoucherPayout()
{
    Edit1->setEnabled(true);
    BitBtn1->setEnabled(true);
    const QString caption = storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_DISPENSE];
    // An empty language entry falls back to the built-in caption, also undoing a retry count left
    // on the key.
    BitBtn2->setText(caption.isEmpty() ? QStringLiteral("잔액배출") : caption);
    showVoucher(m_cash->current());
}

void TfmMNG06::bAmountClick()
{
    // Disabled only for the duration of dispenseAmount, so a second press can't start another
    // pay-out. Edit3's text goes over unparsed.
    bAmount->setEnabled(false);
    m_cash->dispenseAmount(Edit3->text());
    bAmount->setEnabled(true);
}

void TfmMNG06::Edit2Change()
{
    // Checked on every text change, so the cover hides as soon as the code is complete, with no
    // confirm key; this form never shows it again.
    if (historyResetCodeMatches(Edit2->text()))
        Panel13->hide();
}

void TfmMNG06::BitBtn8Click()
{
    // Only an explicit mrOK from the confirm box goes on to the reset.
    if (DunmoMsg(storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_CASH_HISTORY_RESET_ASK], 1) != QLatin1String("mrOK"))
        return;
    HistoryResetCounts counts;
    QString error;
    // The range DT1 to DT2 is reset for this POS number; on failure, the DB error text is followed
    // on a new line by the error returned.
    if (!resetHistory(m_db, DT1->date(), DT2->date(), settings().CurPosNO, &counts, &error))
        DunmoMsg(storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_DB_ERROR] + QLatin1Char('\r')
                     + couldNotWriteText(Words::store().word("현금 내역 초기화", "the cash history reset"), error),
                 2);
}
