#include "payment/cash/TfmCASH_01.h"
#include "payment/cash/HeldNoteCounts.h"
#include "access/AccessMode.h"

#include "sale/MoneyGuard.h"

#include "printing/CashReturnReceipt.h"
#include "core/store/BusinessDay.h"
#include "core/store/CashJournal.h"
#include "core/runtime/Clock.h"
#include "core/store/DataModule.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/devices/CashLink.h"
#include "core/devices/SoundPlayer.h"
#include "core/widgets/ScreenWidgets.h"
#include "core/devices/VoicePrompt.h"
#include "cart/CartTotals.h"
#include "payment/cash/CashPaymentWait.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QShowEvent>
#include <QTreeWidget>
#include <utility>

namespace {

// Fixed places on the 1080 x 1920 screen.
struct Place
{
    const char *name;
    QRect rect;
};
constexpr int kCaptionY = 1290, kAmountY = 1350;
// clang-format off
const Place kPlaces[] = {
    {"Image1", {40, 40, 1000, 600}},
    {"LV", {40, 670, 1000, 580}},
    {"cTOTAL", {40, kCaptionY, 320, 56}},
    {"cRECV", {380, kCaptionY, 320, 56}},
    {"cSEND", {720, kCaptionY, 320, 56}},
    {"lTOTAL", {40, kAmountY, 320, 110}},
    {"lRECV", {380, kAmountY, 320, 110}},
    {"lSEND", {720, kAmountY, 320, 110}},
    {"lMSG", {40, 1500, 1000, 140}},
    {"Image2", {340, 1690, 400, 160}},
};
// clang-format on

QRect placeOf(const char *name)
{
    for (const Place &p : kPlaces)
        if (qstrcmp(p.name, name) == 0)
            return p.rect;
    return {};
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &style)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(placeOf(name));
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("QLabel#%1{%2}").arg(QLatin1String(name), style));
    return l;
}

} // namespace

TfmCASH_01::TfmCASH_01(OrderInProgress &order, CashLink *link, SerialDevices *receipt, QWidget *owner,
                       SoundPlayer *sound, QSqlDatabase db)
    : QDialog(owner, Qt::FramelessWindowHint | Qt::Dialog)
    , m_link(link)
    , m_receipt(receipt)
    , m_sound(sound)
    , m_db(db.isValid() ? db : storeDb())
    , m_payment(order, *this)
    , m_order(order)
{
    setObjectName(QStringLiteral("fmCASH_01"));
    setFixedSize(1080, 1920);
    setStyleSheet(QStringLiteral("QDialog#fmCASH_01{background:white;}"));

    Image1 = makeLabel(this, "Image1", QString());
    Image1->setScaledContents(true);

    LV = new QTreeWidget(this);
    LV->setObjectName(QStringLiteral("LV"));
    LV->setGeometry(placeOf("LV"));
    LV->setColumnCount(4);
    LV->setRootIsDecorated(false);
    LV->setColumnWidth(0, 420);
    LV->setColumnWidth(1, 280);
    LV->setColumnWidth(2, 100);
    LV->header()->setSectionsClickable(false);
    LV->setSelectionMode(QAbstractItemView::NoSelection);
    LV->setFocusPolicy(Qt::NoFocus);
    QFont lf = LV->font();
    lf.setPixelSize(pixelsOfPoints(20));
    LV->setFont(lf);
    LV->header()->setFont(lf);

    const QString caption = QStringLiteral("color:#555; font-size:30px;");
    QLabel *captions[] = {makeLabel(this, "cTOTAL", caption), makeLabel(this, "cRECV", caption),
                          makeLabel(this, "cSEND", caption)};
    captions[0]->setText(shownWord("결제금액", "Amount"));
    captions[1]->setText(shownWord("투입금액", "Inserted"));
    captions[2]->setText(shownWord("남은금액", "To pay"));
    for (QLabel *c : captions)
        c->setProperty("accessSkip", true); // the voice says each with its amount
    const QString amount = QStringLiteral("color:black; font-size:64px; font-weight:bold;");
    lTOTAL = makeLabel(this, "lTOTAL", amount);
    lRECV = makeLabel(this, "lRECV", amount);
    lSEND = makeLabel(this, "lSEND", QStringLiteral("color:#c00000; font-size:64px; font-weight:bold;"));
    lMSG = makeLabel(this, "lMSG", QStringLiteral("color:#003399; font-size:36px;"));
    // for the barrier-free mode's voice: each amount with its caption, as money
    for (QLabel *l : {lTOTAL, lRECV, lSEND})
        l->setProperty("accessWon", true);
    lTOTAL->setProperty("accessCaption", captions[0]->text());
    lRECV->setProperty("accessCaption", captions[1]->text());
    lSEND->setProperty("accessCaption", captions[2]->text());
    lMSG->setWordWrap(true);

    Image2 = new ClickLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(placeOf("Image2"));
    QFont bf = Image2->font();
    bf.setPixelSize(48);
    bf.setBold(true);
    Image2->setFont(bf);
    Image2->setPicture(loadPicture(QStringLiteral("image/KIOSK_CH01_CANCEL.png"), QStringLiteral("TfmCASH_01")),
                       shownWord("취 소", "Cancel"));
    Image2->setAccessibleName(shownWord("취소", "Cancel"));
    Image2->setProperty("accessBack", true); // by keys, the screen returned to is named
    connect(Image2, &ClickLabel::clicked, this, &TfmCASH_01::Image2Click);

    answerWaitMs = cashWaitRuleSetting().limitMs;
    m_answerLimit.setSingleShot(true);
    connect(&m_answerLimit, &QTimer::timeout, this, &TfmCASH_01::answerLimitReached);

    if (owner)
        move(owner->mapToGlobal(QPoint((owner->width() - width()) / 2, (owner->height() - height()) / 2)));
    // The customer stands before it: a notice while it is open (the machine's trouble, the
    // voucher's) opens no box; its words go on this dialog's line and on to whatever outlet the
    // screen that opened it set, for they outlive the dialog when it closes.
    const std::function<void(const QString &)> before = setNoticeOutlet({});
    m_outletBefore = before;
    m_outletSet = true;
    setNoticeOutlet([self = QPointer<TfmCASH_01>(this), before](const QString &text) {
        if (self)
            self->outletNotice(text);
        if (before)
            before(text);
    });
}

TfmCASH_01::~TfmCASH_01()
{
    releaseNotices();
}

void TfmCASH_01::releaseNotices()
{
    if (std::exchange(m_outletSet, false))
        setNoticeOutlet(m_outletBefore);
}

void TfmCASH_01::addCartLine(const QString &name, const QString &option, int qty, qint64 amount)
{
    new QTreeWidgetItem(LV, {name, option, QString::number(qty), amountText(amount)});
}

void TfmCASH_01::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfmCASH_01::FormShow()
{
    QFont f = lMSG->font();
    f.setFamily(settings().ApplicationFontName);
    lMSG->setFont(f);
    lTOTAL->setText(amountText(iPay_Amt));
    const TLanguage &l = lang();
    LV->setHeaderLabels({l.sMSG_ARRAY_COMMON[DSP_MSG_COMMON_ITEM_NAME], QStringLiteral("OPTION"),
                         l.sMSG_ARRAY_COMMON[DSP_MSG_COMMON_QTY], l.sMSG_ARRAY_COMMON[DSP_MSG_COMMON_AMOUNT]});
    const QPixmap picture = loadPicture(QStringLiteral("image/KIOSK_CH01.jpg"), QStringLiteral("TfmCASH_01"));
    if (!picture.isNull())
        Image1->setPixmap(picture);
    if (m_sound)
        m_sound->SoundPlay(Voice::InsertCash);

    m_payment.iPay_Amt = iPay_Amt;
    m_payment.iRecv_Amt = iRecv_Amt;
    m_payment.restored10000 = restored10000;
    m_payment.restored5000 = restored5000;
    m_payment.restored1000 = restored1000;
    m_payment.machineType = kioskSettings().CASH_MACHINE_TYPE;
    holdReplies();
    m_payment.start();
}

void TfmCASH_01::holdReplies()
{
    if (!m_wait)
        m_wait = std::make_unique<CashReplyWait>(this);
}

void TfmCASH_01::CashRun(const QString &reply)
{
    m_payment.CashRun(reply);
}

void TfmCASH_01::Image2Click()
{
    if (!Image2->isEnabled())
        return;
    m_payment.cancel();
    if (m_payment.stopping() && m_payment.result() == 0)
        Image2->setEnabled(false);
}

void TfmCASH_01::CashReturnReceipt()
{
    ::CashReturnReceipt(m_order.record(), m_receipt, VoucherForm::Reduced);
}

void TfmCASH_01::done(int result)
{
    m_answerLimit.stop();
    // Replies after closing belong to whoever waits next.
    m_wait.reset();
    CashReplyRegistry::instance().noteClosedCashPayment(m_order.record().ORDER_TIME);
    if (result != 0)
        SetErrorLog(QStringLiteral("CASH_01 closed with %1 (order %2)").arg(result).arg(m_order.record().ORDER_TIME));
    releaseNotices();
    QDialog::done(result);
}

bool TfmCASH_01::linkConnected() const
{
    return m_link && m_link->isConnected();
}

bool TfmCASH_01::sendCommand(const TCASH_MACHINE &cmd)
{
    holdReplies();
    return m_link && m_link->send(cmd);
}

bool TfmCASH_01::resend(const TCASH_MACHINE &cmd)
{
    return m_link && m_link->send(cmd);
}

void TfmCASH_01::logCounts(int input10000, int input5000, int input1000)
{
    CashLogRow row;
    row.POSNO = cashLogPosNo(settings().CurPosNO);
    row.TABLENO = tableNo;
    row.ORDNO = m_order.record().ORDER_TIME;
    row.INPUTDT = Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    row.INPUT_10000 = input10000;
    row.INPUT_5000 = input5000;
    row.INPUT_1000 = input1000;
    row.MJDT = businessDay().SALEORIGIN;
    // Counted notes are money taken: what the store cannot take is kept on disk (and, once
    // anything of this acceptance is, the rest after it, in order) until it can.
    HeldNoteCounts held;
    if (held.holds(row.ORDNO, m_acceptIntent)) {
        held.holdCount(row, m_acceptIntent);
        return;
    }
    const QSqlError error = insertCashLogRow(row, m_db);
    if (error.type() != QSqlError::NoError) {
        SetErrorLog(lang().sMSG_ARRAY[DSP_MSG_CASH_RECORD_ERROR] + QLatin1Char('\r') + error.text());
        held.holdCount(row, m_acceptIntent);
    }
}

QString TfmCASH_01::journalVoucher()
{
    return GetReCashBarcodeOrder(m_order.record(), m_db);
}

void TfmCASH_01::printVoucher()
{
    const DeviceSendResult r = ::CashReturnReceipt(m_order.record(), m_receipt, VoucherForm::Reduced);
    if (voucherPrinted(r))
        return;
    // never words that promise a voucher the customer does not hold
    SetErrorLog(QStringLiteral("CASH_01: change voucher %1 not printed, %2 won owed")
                    .arg(m_order.record().CASH_BARCODE)
                    .arg(m_order.record().RES_AMT));
    notice(voucherNotPrintedText(m_order.record().RES_AMT, false));
}

// Through the notice outlet of this dialog: on its line and to the screen that opened it.
void TfmCASH_01::notice(const QString &text)
{
    DunmoMsg(text, 2);
}

void TfmCASH_01::plainMessage(const QString &text)
{
    plainNotice(QString(), text);
}

void TfmCASH_01::outletNotice(const QString &text)
{
    // a notice written for a box reads with spaces on one line; the message hook said it aloud
    lMSG->setText(QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')).simplified());
}

void TfmCASH_01::messageLine(const QString &text)
{
    lMSG->setText(text);
    accessMode().tell(this, text);
}

void TfmCASH_01::showAmounts(int received, int remainder)
{
    lRECV->setText(amountText(received));
    lSEND->setText(amountText(remainder));
    if (received > 0) // the notes counted, and what is left or the change
        accessMode().cashCounted(this, received, remainder);
}

void TfmCASH_01::answerLimitReached()
{
    m_answerLimit.stop();
    if (m_link)
        m_link->takeArrived();
    // a stop's answer read now that asked for a pay-back ended this wait (the pay-back keeps
    // its own limit); else the limit ends the payment
    m_payment.answerWaitExpired();
}

void TfmCASH_01::startAnswerWait()
{
    if (!m_answerLimit.isActive())
        m_answerLimit.start(answerWaitMs);
}

void TfmCASH_01::finish(int result)
{
    done(result);
}

bool TfmCASH_01::acceptAsked(int amount)
{
    m_acceptIntent = moneyguard::MoneyGuard(m_db)
                         .begin(moneyguard::Request::forOrder(
                             m_order.record(), moneyguard::Effect::CashAccept, tableNo, amount, QStringLiteral("CASH"),
                             payintent::keyText({{QStringLiteral("before"), QString::number(iRecv_Amt)},
                                                 {QStringLiteral("due"), QString::number(iPay_Amt)}})))
                         .id;
    return m_acceptIntent > 0;
}

void TfmCASH_01::acceptEnded(int received, int result)
{
    const QString outcome = payintent::keyText(
        {{QStringLiteral("received"), QString::number(received)}, {QStringLiteral("result"), QString::number(result)}});
    // With counts held on disk the record settles with them; a store that cannot take the
    // settle keeps it there too.
    HeldNoteCounts held;
    const QString stamp = m_order.record().ORDER_TIME;
    if (m_acceptIntent > 0
        && (held.holds(stamp, m_acceptIntent)
            || !moneyguard::MoneyGuard(m_db).settle(m_acceptIntent, payintent::State::Done, outcome)))
        held.holdEnd(stamp, cashLogPosNo(settings().CurPosNO), m_acceptIntent, outcome);
    m_acceptIntent = 0;
}

void TfmCASH_01::payBack(int amount, int logged)
{
    // The pay-out routine waits for the machine in a loop of its own: it runs once the reply
    // that asked for it is handled, so the replies it waits for can reach it.
    m_answerLimit.stop();
    QMetaObject::invokeMethod(
        this,
        [this, amount, logged] {
            m_payback = std::make_unique<CashPayback>(m_order, m_link, this, kioskSettings().CASH_MACHINE_TYPE,
                                                      answerWaitMs, m_db, tableNo, CashDispense::Hooks());
            const PaybackResult r = m_payback->run(amount, logged);
            m_payment.paidBack(r);
        },
        Qt::QueuedConnection);
}
