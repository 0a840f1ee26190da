/*
 * Runs one cash-receipt approval or cancellation through a VanPaymentRun and shows its progress on
 * lMSG. The constructor starts Timer2, whose timeout runs startApproval once the dialog's loop
 * runs. The client's notices, the adapter's status lines and agent messages all end up on lMSG,
 * and finishRun turns the outcome into a close or a message. While a call is in progress, any
 * close only aborts it and records m_pendingClose, which finishRun then honours. A result of 1
 * stands only when m_stored is set.
 */
#include "payment/card/TfmCASH_03.h"

#include "adapters/ClientCall.h"
#include "core/store/DataModule.h"
#include "core/settings/Language.h"
#include "core/runtime/Paths.h"
#include "core/settings/Settings.h"
#include "core/text/Message.h"
#include "core/devices/SoundPlayer.h"
#include "core/widgets/ScreenWidgets.h"
#include "core/devices/VoicePrompt.h"

#include <QMovie>
#include <QPointer>
#include <QScopeGuard>

namespace {

ClickLabel *touchLabel(QWidget *parent, const char *name, const QRect &place)
{
    auto *l = new ClickLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(place);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

TfmCASH_03::TfmCASH_03(OrderInProgress &order, QWidget *owner, SoundPlayer *sound, QSqlDatabase db)
    : QDialog(owner, Qt::FramelessWindowHint | Qt::Dialog)
    , m_sound(sound)
    , m_db(db.isValid() ? db : storeDb())
    , m_order(order)
{
    setObjectName(QStringLiteral("fmCASH_03"));
    setFixedSize(587, 619);
    setStyleSheet(QStringLiteral("QDialog#fmCASH_03{background:white;}"));
    Image1 = touchLabel(this, "Image1", {0, 0, 587, 619});
    Image4 = touchLabel(this, "Image4", {143, 90, 300, 240});
    Image4->setScaledContents(true);
    connect(Image4, &ClickLabel::clicked, this, &TfmCASH_03::Image3Click);
    lMSG = new QLabel(this);
    lMSG->setObjectName(QStringLiteral("lMSG"));
    lMSG->setGeometry(30, 350, 527, 120);
    lMSG->setAlignment(Qt::AlignCenter);
    lMSG->setWordWrap(true);
    lMSG->setStyleSheet(QStringLiteral("QLabel#lMSG{color:#003399; font-size:28px;}"));
    Image2 = touchLabel(this, "Image2", {193, 500, 200, 80});
    Image2->setText(words().word("취소", "Cancel"));
    Image2->setStyleSheet(QStringLiteral(
        "QLabel#Image2{background:#c00000; color:white; font-size:34px; font-weight:bold; border-radius:12px;}"));
    connect(Image2, &ClickLabel::clicked, this, &TfmCASH_03::Image2Click);

    // the start timer runs from the dialog's creation
    Timer2.setInterval(500);
    Timer2.setSingleShot(true);
    connect(&Timer2, &QTimer::timeout, this, &TfmCASH_03::Timer2Timer);
    Timer2.start();
    Timer3.setInterval(500);
    Timer3.setSingleShot(true);
    connect(&Timer3, &QTimer::timeout, this, [this] { done(1); });

    // Every network agent's messages arrive here; only those for the cash-receipt window reach
    // WndProc.
    for (VanAgent *agent : networkAgents())
        connect(agent, &VanAgent::agentMessage, this, [this](int window, int message, const QString &text) {
            if (window == VanAgent::kCashReceiptDialog)
                WndProc(message, text);
        });
}

TfmCASH_03::~TfmCASH_03()
{
    if (m_run && !m_run->isRunning())
        m_run->unload();
}

void TfmCASH_03::play(int prompt)
{
    if (m_sound)
        m_sound->SoundPlay(prompt);
}

void TfmCASH_03::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfmCASH_03::FormShow()
{
    Image1->setPicture(
        loadPicture(QStringLiteral("image/KIOSK_CH03_1.jpg"), QStringLiteral("TfmCASH_03"), words().language()));
    // The animation depends on whether an identity number was typed. Only without one is the
    // message shown and the reading prompt played.
    const bool none = sID.isEmpty();
    m_movie = new QMovie(
        Paths::findFile(none ? QStringLiteral("image/KIOSK_CH03_1_1.gif") : QStringLiteral("image/KIOSK_CH03_1_2.gif")),
        QByteArray(), Image4);
    Image4->setMovie(m_movie);
    m_movie->start();
    if (none) {
        lMSG->setText(words().tables().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_ENTER_CASH_RECEIPT_ID]);
        play(Voice::ReadingCard);
    }
}

void TfmCASH_03::Timer2Timer()
{
    Timer2.stop();
    startApproval();
}

void TfmCASH_03::startApproval()
{
    // m_run is set on the first call and never reset, so at most one approval is attempted per
    // dialog. With no network the dialog just waits for a touch.
    if (m_run || !hasVanNetwork(settings().VANGB))
        return;
    const VanDialogRules &rules = dialogRulesFor(settings().VANGB);
    // A notice of the network's client during the customer's receipt goes on this dialog's line
    // (from whichever thread the client calls): no box waits for a touch in the middle of a
    // payment. Staff's cancel keeps its boxes.
    std::function<void(const QString &)> before;
    if (!CancelGb)
        before = setNoticeOutlet([self = QPointer<TfmCASH_03>(this)](const QString &text) {
            // Carriage returns become spaces and whitespace runs collapse, so "A\r\nB" becomes "A
            // B". The text then runs in the dialog's thread, and the QPointer is checked again
            // there because the dialog may close in between.
            const QString words = QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')).simplified();
            if (self)
                QMetaObject::invokeMethod(self.data(), [self, words] {
                    if (self)
                        self->lMSG->setText(words);
                });
        });
    // The guard restores the previous outlet on every return, including the early one when no
    // adapter exists.
    const auto restore = qScopeGuard([&] {
        if (!CancelGb)
            setNoticeOutlet(before);
    });
    m_run = std::make_unique<VanPaymentRun>(adapterContextFromSettings(), m_db, m_order.record(),
                                            CancelGb ? OpenOrderRef{} : Order);
    VanAdapter *adapter = m_run->adapter();
    if (!adapter)
        return;
    VanRequest request;
    if (CancelGb) {
        CancelTarget t;
        t.pay = iPay_Amt, t.net = iNet, t.vat = iVat, t.nonet = iNonet, t.svc = iSvc;
        t.apprNo = ApprNo, t.apprDate = ApprDate, t.tradeValue = Trade_Value, t.identity = sID;
        request = cancelRequest(kCashCancel, t);
    } else {
        request = cashSaleRequest(m_order.record(), sID, Trade_Value);
    }
    if (rules.namesReceiptKindFirst)
        m_order.record().CARD_NAME = cashReceiptKindWord(Trade_Value);
    adapter->setStatusLine([self = QPointer<TfmCASH_03>(this)](const QString &text) {
        if (self)
            self->lMSG->setText(text);
    });
    // While run is in progress, done and the buttons only record m_pendingClose and abort it. The
    // earlier sequence number goes in only for a cancellation.
    const VanRunResult result = m_run->run(request, CancelGb ? oCashSEq : 0);
    adapter->setStatusLine(nullptr);
    if (rules.freesClientAfterCall)
        m_run->unload();
    finishRun(result);
}

void TfmCASH_03::finishRun(const VanRunResult &r)
{
    const VanDialogRules &rules = dialogRulesFor(settings().VANGB);
    switch (r.state) {
    case VanRunState::Approved:
        m_stored = true;
        if (CancelGb)
            CashSEq = int(r.key);
        else
            applyCashApproval(m_order.record(), r.answer, r.key);
        lMSG->setText(r.message);
        // When the client lingers, its messages are let run and it is unloaded. Timer3 then closes
        // with 1 half a second later.
        if (rules.cashReceiptLingers) {
            clientcall::letPendingMessagesRun(100);
            m_run->unload();
            Timer3.start();
            return;
        }
        play(rules.saysCashApproved && !CancelGb ? Voice::CashApproved : Voice::CardApproved);
        done(1);
        return;
    case VanRunState::NoTransactionId: break; // the client's notice said why on the line, which keeps it
    case VanRunState::NotDelivered:
        raise();
        lMSG->setText(r.message);
        break;
    case VanRunState::NoNetwork: break;
    default:
        lMSG->setText(r.message);
        // a request the client refused ends the receipt: the customer chooses again
        if (m_run->adapter()->requestRefused()) {
            done(2);
            return;
        }
        break;
    }
    // A close asked during the call ends the dialog with 2, whichever button asked; an approval
    // has already returned above.
    if (m_pendingClose)
        done(2);
}

void TfmCASH_03::closeWhenCallEnds(int result)
{
    if (isApproving()) {
        m_pendingClose = result;
        m_run->abort();
        return;
    }
    done(result);
}

void TfmCASH_03::Image2Click()
{
    // what the client still holds (a call given up at its time limit, a control) is aborted
    if (!isApproving())
        if (const std::unique_ptr<VanAdapter> adapter = newVanExchange(settings().VANGB))
            adapter->abortCall();
    closeWhenCallEnds(2);
}

void TfmCASH_03::Image3Click()
{
    // a receipt counts as issued only once it is approved and stored
    closeWhenCallEnds(m_stored ? 1 : 2);
}

void TfmCASH_03::WndProc(int message, const QString &text)
{
    // The listed message numbers put their text on the line; all others are ignored.
    if ((message >= 1325 && message <= 1333) || message == 1365 || message == 1366)
        lMSG->setText(text);
}

void TfmCASH_03::done(int result)
{
    Timer2.stop();
    Timer3.stop();
    if (isApproving()) {
        m_pendingClose = result;
        m_run->abort();
        return;
    }
    if (m_run)
        m_run->unload();
    // done(1) before anything was stored closes with 2, and done(2) always closes with 2.
    QDialog::done(m_stored || result != 1 ? result : 2);
}
