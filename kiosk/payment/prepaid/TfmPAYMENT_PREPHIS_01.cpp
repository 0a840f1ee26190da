#include "payment/prepaid/TfmPAYMENT_PREPHIS_01.h"
#include "payment/PaymentOutcome.h"

#include "access/AccessMode.h"

#include <QRegularExpression>

#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "core/store/DataModule.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/store/OrderRecord.h"
#include "core/runtime/Paths.h"
#include "core/settings/Settings.h"
#include "payment/LoginCheck.h"
#include "payment/HeldApprovals.h"
#include "payment/PaymentCommit.h"
#include "sale/OpenOrder.h"
#include "payment/prepaid/PrepaidProtocol.h"
#include "payment/prepaid/PrepaidRow.h"
#include "sale/MoneyGuard.h"

#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMovie>
#include <QPushButton>
#include <QSqlError>
#include <QTcpSocket>

namespace {

// What the dialog asks of the customer while no card is read, in the language on view.
QString waitingText()
{
    return orderText(DSP_MSG_HOLD_CARD_ON_READER, "카드를 리더기에 대주세요");
}

struct Place
{
    const char *name;
    int x, y, w, h;
};
// Fixed geometry of the form's controls.
// clang-format off
constexpr Place kPlaces[] = {
    {"Image1", 0, 0, 744, 610},
    {"Shape2", 16, 16, 712, 578},
    {"lOrder", 40, 30, 664, 90}, // over the four blank keys
    {"SpeedButton1", 40, 40, 150, 60},
    {"SpeedButton2", 210, 40, 150, 60},
    {"SpeedButton3", 384, 40, 150, 60},
    {"SpeedButton4", 554, 40, 150, 60},
    {"Image2", 322, 130, 100, 100},
    {"Shape1", 40, 250, 664, 190},
    {"lMsg", 56, 262, 632, 166},
    {"Image3", 247, 476, 250, 90},
};
// clang-format on

void place(QWidget *w)
{
    for (const Place &p : kPlaces)
        if (w->objectName() == QLatin1String(p.name))
            w->setGeometry(p.x, p.y, p.w, p.h);
}

} // namespace

TfmPAYMENT_PREPHIS_01::TfmPAYMENT_PREPHIS_01(OrderInProgress &order, QWidget *parent, QSqlDatabase db)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
    , m_db(db)
    , m_order(order)
{
    setObjectName(QStringLiteral("fmPAYMENT_PREPHIS_01"));
    Order.posNo = settings().CurPosNO;
    setFixedSize(kWidth, kHeight);
    setStyleSheet(QStringLiteral("#Image1 { background-color: #1d3557; }"
                                 "#Shape2 { border: 3px solid white; background: transparent; }"
                                 "#Shape1 { border: 4px solid white; border-radius: 12px; background: transparent; }"
                                 "#lMsg, #lOrder { color: white; background: transparent; }"
                                 "#Image3 { color: #1d3557; background-color: white; border-radius: 14px; }"
                                 "#SpeedButton1, #SpeedButton2, #SpeedButton3, #SpeedButton4 {"
                                 " border: none; background: transparent; }"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Shape2 = new QFrame(this);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    for (int n = 1; n <= 4; ++n) {
        SpeedButton[n] = new QPushButton(this);
        SpeedButton[n]->setObjectName(QStringLiteral("SpeedButton%1").arg(n));
        SpeedButton[n]->setFocusPolicy(Qt::NoFocus);
    }
    lOrder = new QLabel(this);
    lOrder->setObjectName(QStringLiteral("lOrder"));
    lOrder->setAlignment(Qt::AlignCenter);
    lOrder->setWordWrap(true);
    QFont orderFont = font();
    orderFont.setPixelSize(30);
    orderFont.setBold(true);
    lOrder->setFont(orderFont);
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setAlignment(Qt::AlignCenter);
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->hide();
    lMsg = new QLabel(this);
    lMsg->setObjectName(QStringLiteral("lMsg"));
    lMsg->setAlignment(Qt::AlignCenter);
    lMsg->setWordWrap(true);
    QFont msgFont = font();
    msgFont.setPixelSize(32);
    lMsg->setFont(msgFont);
    Image3 = new QPushButton(commonText(DSP_MSG_COMMON_CANCEL, "취소"), this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setFocusPolicy(Qt::NoFocus);
    QFont cancelFont = font();
    cancelFont.setPixelSize(36);
    cancelFont.setBold(true);
    Image3->setFont(cancelFont);
    connect(Image3, &QPushButton::clicked, this, &TfmPAYMENT_PREPHIS_01::Image3Click);
    ReaderListBox = new QListWidget(this);
    ReaderListBox->setObjectName(QStringLiteral("ReaderListBox"));
    ReaderListBox->hide();
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        place(w);

    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TfmPAYMENT_PREPHIS_01::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setInterval(3000);
    connect(Timer2, &QTimer::timeout, this, &TfmPAYMENT_PREPHIS_01::Timer2Timer);
    EndTimer = new QTimer(this);
    EndTimer->setSingleShot(true);
    connect(EndTimer, &QTimer::timeout, this, [this] { done(QDialog::Accepted); });
    m_answerLimit = new QTimer(this);
    m_answerLimit->setSingleShot(true);
    connect(m_answerLimit, &QTimer::timeout, this, &TfmPAYMENT_PREPHIS_01::answerNotWaitedFor);

    CS = new QTcpSocket(this);
    connect(CS, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::ConnectingState)
            CSConnecting();
    });
    connect(CS, &QTcpSocket::connected, this, &TfmPAYMENT_PREPHIS_01::CSConnect);
    connect(CS, &QTcpSocket::readyRead, this, &TfmPAYMENT_PREPHIS_01::CSRead);
    connect(CS, &QTcpSocket::disconnected, this, [this] { replyComplete(true); });
    connect(CS, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError e) { CSError(static_cast<int>(e)); });
}

TfmPAYMENT_PREPHIS_01::~TfmPAYMENT_PREPHIS_01()
{
    CS->disconnect(this); // the socket's own close below must not reach a form half gone
    FormDestroy();
}

TReaderObject *TfmPAYMENT_PREPHIS_01::itemReader(int row) const
{
    QListWidgetItem *item = ReaderListBox->item(row);
    return item ? qobject_cast<TReaderObject *>(item->data(Qt::UserRole).value<QObject *>()) : nullptr;
}

void TfmPAYMENT_PREPHIS_01::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

QSqlDatabase TfmPAYMENT_PREPHIS_01::intentDb() const
{
    return m_db.isValid() ? m_db : storeDb();
}

void TfmPAYMENT_PREPHIS_01::settleIntent(int state, const QString &result)
{
    if (m_intent > 0)
        moneyguard::MoneyGuard(intentDb()).settle(m_intent, payintent::State(state), result);
    m_intent = 0;
}

void TfmPAYMENT_PREPHIS_01::done(int result)
{
    // once approved the meals are paid: no key, time-out or escape makes it a cancel
    if (m_paid)
        result = QDialog::Accepted;
    EndTimer->stop();
    // Closed while a sent request waits for its answer: the server may have taken the meals.
    if (m_written) {
        if (m_intent > 0)
            staffCalled();
        settleIntent(int(payintent::State::Staff), QStringLiteral("closed before the answer"));
    } else
        settleIntent(int(payintent::State::Refused), QStringLiteral("not sent"));
    FormDestroy();
    QDialog::done(result);
}

// The meals may have been debited and nobody knows: staff are called once (the record goes to
// them right after) and the customer reads so.
void TfmPAYMENT_PREPHIS_01::staffCalled()
{
    showMessage(paymentoutcome::unknown(QStringLiteral("선불카드"), m_order.record().PAY_AMT));
}

void TfmPAYMENT_PREPHIS_01::showMessage(const QString &text)
{
    lMsg->setText(text);
}

void TfmPAYMENT_PREPHIS_01::tellOnLine(const QString &text)
{
    showMessage(text);
    accessMode().tell(this, text);
}

// What the card pays, in the language on view: the meals and the amount to pay, and once it
// is approved the same as paid.
void TfmPAYMENT_PREPHIS_01::showOrder(bool paid)
{
    const bool en = Words::customer().english();
    const QString amount = QLocale(QLocale::English).toString(m_order.record().ACCEPT_AMT);
    const QString meals = en ? QStringLiteral("%1 meal%2").arg(iQTY).arg(QLatin1String(iQTY == 1 ? "" : "s"))
                             : QStringLiteral("식권 %1매").arg(iQTY);
    lOrder->setText(paid ? shownWord("%1 · %2원 결제 완료", "%1 · %2 won paid").arg(meals, amount)
                         : shownWord("%1 · 결제금액 %2원", "%1 · to pay %2 won").arg(meals, amount));
}

// The sale's end: what was paid and what to take stay on screen, with no key to press, until
// the dialog closes by itself.
void TfmPAYMENT_PREPHIS_01::showPaid()
{
    m_paid = true;
    Timer1->stop();
    Timer2->stop();
    Image3->hide();
    showOrder(true);
    const QString take =
        shownWord("결제가 완료되었습니다. 식권을 받아 가세요.", "Payment complete. Please take your meal tickets.");
    showMessage(take);
    accessMode().tell(this, lOrder->text() + QLatin1Char('\n') + take);
    EndTimer->start(endShownMs);
}

void TfmPAYMENT_PREPHIS_01::FormShow()
{
    for (int n = 1; n <= 4; ++n)
        SpeedButton[n]->setEnabled(false);
    showOrder(false);
    const QString gif = Paths::programFile(QStringLiteral("image/loading.gif"));
    if (QFile::exists(gif)) {
        auto *movie = new QMovie(gif, QByteArray(), Image2);
        Image2->setMovie(movie);
        movie->start();
        QCoreApplication::processEvents();
    }
    FPCSCRaw = new PcscLibrary;
    InitPCSC();
    ReaderListChanged();
    FReaderListThread = new TReaderListThread(FPCSCRaw);
    connect(FReaderListThread, &TReaderListThread::OnReaderListChanged, this, &TfmPAYMENT_PREPHIS_01::ReaderListChanged,
            Qt::QueuedConnection);
    FReaderListThread->start();
    ReaderListChanged();
}

void TfmPAYMENT_PREPHIS_01::logPcscFailure(const QString &call, LONG code)
{
    SetErrorLog(call + QStringLiteral(" failed with error code ") + pcscCodeHex(code) + QLatin1Char(' '));
    SetErrorLog(QLatin1Char('(') + pcscCodeName(code) + QStringLiteral(")."));
}

bool TfmPAYMENT_PREPHIS_01::InitPCSC()
{
    const QString name = PcscLibrary::libraryName();
    if (!FPCSCRaw->load(name)) {
        SetErrorLog(QStringLiteral("Cannot access ") + name + QLatin1Char('.'));
        showMessage(orderText(DSP_MSG_READER_UNAVAILABLE, "카드모듈에 접근할수없습니다"));
        Timer2->start();
    } else {
        SetErrorLog(name + QStringLiteral(" successfully loaded."));
    }
    const LONG rv = FPCSCRaw->EstablishContext(SCARD_SCOPE_SYSTEM, &FPCSCDeviceContext);
    if (rv == SCARD_S_SUCCESS) {
        showMessage(waitingText());
        SetErrorLog(QStringLiteral("SCardEstablishContext succeeded."));
        return true;
    }
    FPCSCDeviceContext = 0;
    m_contextError = rv;
    Timer2->start();
    showMessage(orderText(DSP_MSG_READER_ERROR, "리더기접근오류:") + pcscCodeHex(rv));
    logPcscFailure(QStringLiteral("SCardEstablishContext"), rv);
    return false;
}

bool TfmPAYMENT_PREPHIS_01::GetPCSCReaderList(QStringList &names)
{
    names.clear();
    DWORD size = 0;
    // Without a context the reason it is missing (no service, no library) is the answer.
    LONG rv = !FPCSCRaw            ? SCARD_F_INTERNAL_ERROR
              : FPCSCDeviceContext ? FPCSCRaw->ListReaders(FPCSCDeviceContext, nullptr, &size)
                                   : m_contextError;
    if (rv == SCARD_S_SUCCESS) {
        QByteArray buffer(static_cast<int>(qMin<DWORD>(size, 1 << 20)) + 2, '\0');
        size = static_cast<DWORD>(buffer.size() - 2);
        rv = FPCSCRaw->ListReaders(FPCSCDeviceContext, buffer.data(), &size);
        if (rv == SCARD_S_SUCCESS) {
            // Names separated by zero bytes, ended by two; the buffer ends in zeros whatever
            // the library wrote.
            for (const QByteArray &n : buffer.left(static_cast<int>(qMin<DWORD>(size, buffer.size() - 2))).split('\0'))
                if (!n.isEmpty())
                    names << QString::fromLocal8Bit(n);
            SetErrorLog(QStringLiteral("SCardListReaders suceeded."));
            return true;
        }
    }
    Timer2->start();
    showMessage(orderText(DSP_MSG_READER_ERROR, "리더기접근오류:") + pcscCodeHex(rv));
    logPcscFailure(QStringLiteral("SCardListReaders"), rv);
    return false;
}

void TfmPAYMENT_PREPHIS_01::UpdatePCSCReaderList()
{
    QStringList attached;
    GetPCSCReaderList(attached);
    for (int row = ReaderListBox->count() - 1; row >= 0; --row) {
        const QString name = ReaderListBox->item(row)->text();
        if (attached.contains(name))
            continue;
        SetErrorLog(QStringLiteral("Reader removed: ") + name);
        delete itemReader(row);
        delete ReaderListBox->takeItem(row);
    }
    for (const QString &name : attached) {
        if (!ReaderListBox->findItems(name, Qt::MatchExactly).isEmpty())
            continue;
        auto *reader = new TReaderObject(name, FPCSCRaw, this);
        connect(reader, &TReaderObject::OnCardStateChanged, this, &TfmPAYMENT_PREPHIS_01::CardStateChanged);
        auto *item = new QListWidgetItem(name, ReaderListBox);
        item->setData(Qt::UserRole, QVariant::fromValue<QObject *>(reader));
        SetErrorLog(QStringLiteral("New reader found: ") + name);
    }
}

void TfmPAYMENT_PREPHIS_01::ReaderListChanged()
{
    if (!FPCSCRaw)
        return; // closed: a notification still queued
    SetErrorLog(QStringLiteral("Reader list changed"));
    UpdatePCSCReaderList();
    if (ReaderListBox->count() > 0 && ReaderListBox->currentRow() <= 0)
        ReaderListBox->setCurrentRow(0);
}

void TfmPAYMENT_PREPHIS_01::CardStateChanged(TReaderObject *sender)
{
    const TCardState state = sender->CardState();
    SetErrorLog(QStringLiteral("Card State changed in ") + sender->ReaderName() + QStringLiteral(" to ")
                + cardStateWord(state));
    if (state != csShared && state != csAvailable)
        return;
    if (m_paid)
        return; // the paid end stays as it is
    if (!FCardID.isEmpty()) {
        showMessage(orderText(DSP_MSG_PROCESSING, "처리중"));
        return;
    }
    showMessage(orderText(DSP_MSG_READING_CARD, "카드번호읽는중"));
    // The ATR of the state just reported: the reader's ATR text may still hold an earlier card.
    const QByteArray atr = sender->lastReportedState().atr;
    if (atr.isEmpty()) {
        Timer2->start(); // no id to ask about: ready for the next card in a moment
        return;
    }
    FCardID = atrText(atr).remove(QLatin1Char(' '));
    // The ATR is the card's whole identity: on screen it is masked like any card number,
    // in pairs as the reader gives it.
    const QString masked = maskSensitive(FCardID);
    QString shown;
    for (int i = 0; i < masked.size(); i += 2)
        shown += masked.mid(i, 2) + QLatin1Char(' ');
    showMessage(commonText(DSP_MSG_COMMON_CARD_NO, "카드번호") + QLatin1Char(':') + shown);
    Shape1->show();
    Timer1->start();
}

void TfmPAYMENT_PREPHIS_01::Timer1Timer()
{
    Timer1->stop();
    const TSettings &s = settings();
    SendStr = buildPrepaidRequest(Clock::now(), iQTY, FCardID, s.PrePhisID);
    SetErrorLog(QStringLiteral("Send : ") + cp949::decode(maskPrepaidCardField(SendStr, FCardID.size())));
    m_reply.clear();
    // On record before it is sent: a kill while the server answers leaves it for the next start.
    const moneyguard::Ticket ticket =
        moneyguard::MoneyGuard(intentDb())
            .begin(moneyguard::Request::forOrder(
                m_order.record(), moneyguard::Effect::PrepaidCharge, Order.tableNo, m_order.record().ACCEPT_AMT,
                s.PrePhisIP.left(20),
                payintent::keyText({{QStringLiteral("card"), FCardID},
                                    {QStringLiteral("meals"), QString::number(iQTY)},
                                    {QStringLiteral("sent"), QString::fromLatin1(SendStr.mid(4, 14))},
                                    {QStringLiteral("store"), s.PrePhisID}})));
    m_intent = ticket.id;
    if (m_intent <= 0 && ticket.verdict.go != moneyguard::Go::Busy && !storeAnswersNow()) {
        // the store went away before the request was on record: nothing was sent; the order
        // screen says that ordering is paused
        SetErrorLog(
            QStringLiteral("prepaid request not on record, the store does not answer: back to the order screen"));
        done(QDialog::Rejected);
        return;
    }
    if (m_intent <= 0) {
        // an earlier payment of the order waiting for staff is told as such
        showMessage(ticket.verdict.go == moneyguard::Go::Busy
                        ? paymentoutcome::waitsForStaff()
                        : orderText(DSP_MSG_REQUEST_NOT_RECORDED, "결제요청 기록실패"));
        Timer2->start();
        return;
    }
    m_written = false;
    m_awaitingReply = true;
    if (CS->state() == QAbstractSocket::ConnectedState) {
        m_written = true;
        CS->write(SendStr);
    }
    if (CS->state() == QAbstractSocket::UnconnectedState)
        CS->connectToHost(s.PrePhisIP, static_cast<quint16>(s.PrePhisPort));
}

void TfmPAYMENT_PREPHIS_01::Timer2Timer()
{
    Timer2->stop();
    FCardID.clear();
    showMessage(waitingText());
    Shape1->hide();
}

void TfmPAYMENT_PREPHIS_01::CSConnecting()
{
    showMessage(orderText(DSP_MSG_CONNECTING, "통신연결중"));
}

void TfmPAYMENT_PREPHIS_01::CSConnect()
{
    showMessage(orderText(DSP_MSG_SENDING, "통신연결-전문전송"));
    if (!m_awaitingReply)
        return;
    m_written = true;
    CS->write(SendStr);
}

void TfmPAYMENT_PREPHIS_01::CSRead()
{
    const QByteArray bytes = CS->readAll();
    if (!m_awaitingReply)
        return; // nothing asked: not a reply
    if (!m_cancelPending)
        showMessage(orderText(DSP_MSG_RECEIVING, "수신중"));
    m_reply += bytes;
    // However slowly the pieces come, the reply is read until it is whole or the server
    // closes: the meals may be debited already, a piece is never an answer.
    if (m_reply.size() >= kPrepaidReplySize)
        replyComplete(false);
}

// The reply is whole (154 bytes) or the server closed. Parsed once. A reply cut before its
// result code says neither yes nor no: it is no refusal, the card stays taken (presenting it
// again sends nothing) and staff are told.
void TfmPAYMENT_PREPHIS_01::replyComplete(bool closed)
{
    if (!m_awaitingReply)
        return;
    m_awaitingReply = false;
    m_answerLimit->stop();
    RecvStr = m_reply.left(kPrepaidReplySize);
    m_reply.clear();
    const QString masked = cp949::decode(maskPrepaidCardField(RecvStr, FCardID.size()));
    // A result code that is no code (garbled, blanks) says no more than a cut reply.
    static const QRegularExpression readable(QStringLiteral("^[0-9A-Za-z]{4}$"));
    const bool codeRead =
        RecvStr.size() >= kCodeEnd && readable.match(parsePrepaidReply(RecvStr).resultCode).hasMatch();
    if (!codeRead) {
        SetErrorLog(
            QStringLiteral("Recv (%1, %2 bytes, server %3): ")
                .arg(RecvStr.size() < kCodeEnd ? QStringLiteral("incomplete") : QStringLiteral("no result code"))
                .arg(RecvStr.size())
                .arg(closed ? QStringLiteral("closed") : QStringLiteral("open"))
            + masked);
        // No box waits for a touch: which card to check is staff's, in the log; the customer
        // reads on the dialog that the answer was cut off and that staff are called.
        const QString cutOff =
            orderText(DSP_MSG_PREPAID_ANSWER_CUT_OFF, "선불카드 승인 응답을 끝까지 받지 못했습니다.");
        SetErrorLog(
            cutOff + QLatin1Char(' ')
            + orderText(DSP_MSG_CHECK_CARD_CHARGED, "카드 %1 의 결제 여부를 확인하세요.").arg(maskSensitive(FCardID)));
        if (m_intent > 0)
            tellOnLine(cutOff + QLatin1Char(' ')
                       + paymentoutcome::unknown(QStringLiteral("선불카드"), m_order.record().PAY_AMT));
        else
            tellOnLine(cutOff);
        settleIntent(int(payintent::State::Staff),
                     QStringLiteral("%1 reply, %2 bytes")
                         .arg(RecvStr.size() < kCodeEnd ? QStringLiteral("incomplete") : QStringLiteral("unreadable"))
                         .arg(RecvStr.size()));
        if (m_cancelPending)
            done(QDialog::Rejected);
        return;
    }
    SetErrorLog(QStringLiteral("Recv : ") + masked);
    const PrepaidReply reply = parsePrepaidReply(RecvStr);
    if (!reply.approved()) {
        m_written = false;
        settleIntent(int(payintent::State::Refused), reply.resultCode + QLatin1Char(' ') + reply.message.left(100));
        showMessage(reply.message);
        if (m_cancelPending) {
            done(QDialog::Rejected);
            return;
        }
        Timer2->start();
        return;
    }
    m_order.record().ADV_NAME = reply.company;
    m_order.record().ADV_DATE = reply.approvedAt;
    m_order.record().ADV_QTY = iQTY;
    m_order.record().ADV_AMT = m_order.record().ACCEPT_AMT;
    PointProcess();
    if (m_cancelPending)
        SetErrorLog(QStringLiteral("prepaid approval after the cancel touch stored: card ") + maskSensitive(FCardID));
    showPaid();
}

// The cancel waited its limit and no answer came: the payment is unknown, staff are told.
void TfmPAYMENT_PREPHIS_01::answerNotWaitedFor()
{
    if (!m_awaitingReply)
        return;
    m_awaitingReply = false;
    SetErrorLog(QStringLiteral("prepaid: no answer within %1 ms after the cancel, card %2, meals %3, %4 bytes received")
                    .arg(answerWaitMs)
                    .arg(maskSensitive(FCardID))
                    .arg(iQTY)
                    .arg(m_reply.size()));
    // staff's words in the log; the dialog closes and the order screen says that the payment
    // waits for staff, who are called as it closes
    SetErrorLog(
        orderText(DSP_MSG_PREPAID_NO_ANSWER, "선불카드 승인 응답이 없습니다.") + QLatin1Char(' ')
        + orderText(DSP_MSG_CHECK_CARD_CHARGED, "카드 %1 의 결제 여부를 확인하세요.").arg(maskSensitive(FCardID)));
    done(QDialog::Rejected);
}

void TfmPAYMENT_PREPHIS_01::CSError(int socketError)
{
    // Qt reports the server closing the connection as an error; for this dialog that is the
    // disconnect, which ends a reply and otherwise needs nothing.
    if (socketError == QAbstractSocket::RemoteHostClosedError)
        return;
    if (!m_written) {
        // never reached the server: nothing can have been debited
        m_awaitingReply = false;
        m_answerLimit->stop();
        settleIntent(int(payintent::State::Refused), QStringLiteral("not sent: ") + QString::number(socketError));
        showMessage(orderText(DSP_MSG_CONNECTION_ERROR, "통신오류:") + QString::number(socketError));
        if (m_cancelPending)
            done(QDialog::Rejected);
        return;
    }
    showMessage(orderText(DSP_MSG_CONNECTION_ERROR, "통신오류:") + QString::number(socketError));
    // Nothing reached the server, or the connection broke: an answer can no longer come.
    if (CS->state() != QAbstractSocket::ConnectedState)
        replyComplete(true);
}

void TfmPAYMENT_PREPHIS_01::PointProcess()
{
    PrepaidApproval a;
    a.now = Clock::now();
    a.businessDate = businessDay().SALEORIGIN;
    a.cardId = FCardID;
    a.amount = m_order.record().PAY_AMT;
    a.meals = iQTY;
    a.userId = UserID;
    a.posNo = settings().CurPosNO;

    QSqlDatabase db = m_db.isValid() ? m_db : storeDb();
    // The row and its key in the open order commit together; the meals are debited already,
    // so a failure is told to staff and the dialog still reports the payment.
    QString lost;
    const qint64 key = commitPayment(
        db, Order, PaymentKeyColumn::AdvSeq,
        [&](ApprovalStore &, QString *error) { return insertPrepaidRow(db, a, error); },
        [&](const QString &error) { lost = error; }, m_intent);
    m_written = false;
    const QString facts = QStringLiteral("card ") + maskSensitive(FCardID) + QStringLiteral(", meals ")
                          + QString::number(iQTY) + QStringLiteral(", amount ") + QString::number(a.amount)
                          + QStringLiteral(", approved ") + m_order.record().ADV_DATE + QStringLiteral(": ") + lost;
    // The store could not take it: the meals are kept on the kiosk's disk and stored with their
    // record once the store answers; the engine's words go to the log only.
    if (key <= 0 && !Order.isNone() && Order.tableNo == openorder::kKioskTable && m_intent > 0
        && !m_order.record().ORDER_TIME.isEmpty()) {
        HeldApprovals::Entry held;
        held.kind = HeldApprovals::Entry::Kind::Prepaid;
        held.prepaid = a;
        held.order = Order;
        held.orderStamp = m_order.record().ORDER_TIME;
        held.column = PaymentKeyColumn::AdvSeq;
        held.intent = m_intent;
        if (HeldApprovals().hold(held)) {
            SetErrorLog(QStringLiteral("Prepaid approval kept on disk until the store takes it: ") + facts);
            m_intent = 0;
            m_order.record().ADVSEQ = 0;
            return;
        }
    }
    // the meals are debited: the customer reads the paid end, the engine's words go to the log
    // beside the approval's facts, and the record to staff below
    if (key <= 0 && !lost.isEmpty())
        SetErrorLog(QStringLiteral("Prepaid approval not stored: ") + facts + QLatin1Char(' ')
                    + orderText(DSP_MSG_NOT_SAVED, "오류로 저장하지못하였습니다."));
    if (key > 0)
        m_intent = 0;
    else
        settleIntent(int(payintent::State::Staff),
                     payintent::keyText({{QStringLiteral("approved"), m_order.record().ADV_DATE},
                                         {QStringLiteral("why"), QStringLiteral("not stored")}}));
    m_order.record().ADVSEQ = static_cast<int>(key);
}

// A cancel while the request is under way does not walk away from its answer: the meals may
// be debited. It waits for the answer (at most answerWaitMs) and an approval that comes is
// stored.
void TfmPAYMENT_PREPHIS_01::Image3Click()
{
    if (m_awaitingReply && CS->state() == QAbstractSocket::ConnectedState) {
        if (m_cancelPending)
            return;
        m_cancelPending = true;
        Image3->setEnabled(false);
        showMessage(orderText(DSP_MSG_WAITING_APPROVAL, "승인 응답을 기다리는 중입니다"));
        SetErrorLog(QStringLiteral("prepaid: cancel touched with a request under way, waiting for its answer"));
        m_answerLimit->start(answerWaitMs);
        return;
    }
    done(QDialog::Rejected);
}

void TfmPAYMENT_PREPHIS_01::FormDestroy()
{
    if (!FPCSCRaw)
        return;
    Timer1->stop();
    Timer2->stop();
    if (FReaderListThread)
        FReaderListThread->Terminate();
    for (int row = ReaderListBox->count() - 1; row >= 0; --row) {
        delete itemReader(row);
        delete ReaderListBox->takeItem(row);
    }
    if (FPCSCDeviceContext) {
        FPCSCRaw->Cancel(FPCSCDeviceContext);
        FPCSCRaw->ReleaseContext(FPCSCDeviceContext);
        FPCSCDeviceContext = 0;
    }
    delete FReaderListThread;
    FReaderListThread = nullptr;
    FPCSCRaw->unload();
    delete FPCSCRaw;
    FPCSCRaw = nullptr;
}
