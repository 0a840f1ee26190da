/*
 * Drives the Smartro agent through a library control that lives for one request. LoadClient
 * resolves six exports and creates a control whose events reach eventThunk, SmtSndProtocol sets
 * numbered fields and sends them to the local agent, and SendProtocol waits in a nested event loop
 * until finish records the first outcome. Events are queued to m_receiver, tagged with
 * m_generation, and releaseControl frees the control and bumps the generation so late events are
 * dropped. A cancel or the wait limit sends an abort but keeps waiting up to abortWaitMs, since an
 * approval may still arrive; SmartroClient lists the holders of a control for abortHeld.
 */
#include "adapters/SmartroAdapter.h"

#include "adapters/AdapterCommon.h"
#include "adapters/AnsiField.h"
#include "adapters/ClientCall.h"
#include "adapters/VanNetworks.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/settings/Settings.h"
#include "core/runtime/WaitClock.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>
#include <array>
#include <vector>

using vancommon::fillCashReceiptCommon;
using vancommon::fillVanRowCommon;

namespace {

// LoadClient passes all six names to the library load, then resolves each one by the same name.
const QStringList kExports = {QStringLiteral("SmtVCat_Create"),     QStringLiteral("SmtVCat_Free"),
                              QStringLiteral("SmtVCat_InitData"),   QStringLiteral("SmtVCat_SetTRData"),
                              QStringLiteral("SmtVCat_SendToVCat"), QStringLiteral("SmtVCat_GetResDataCount")};

constexpr int kFieldBuffer = 1024; // UTF-16 units of one answer field; a longer one is cut
constexpr int kStateLength = 16;   // a state code is two characters; never read further

// The pointer is valid only while the QString lives; callers pass temporaries that last to the end
// of the call expression, and that covers the library call.
const char16_t *wide(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// Index i holds answer field i + 1, as SmtSnd_TermComplete reads them: RcvServiceType is field 1
// and RcvCode is field 17, the numbers handleEvent and SmtSnd_TermComplete also read directly.
std::array<QString *, 26> rcvFields(TSMT_RCV_PROTOCOL &r)
{
    return {&r.RcvServiceType, &r.RcvTradeCode, &r.RcvCard,        &r.RcvTradePrice, &r.RcvTradeTax, &r.RcvTradeTip,
            &r.RcvHalbu,       &r.RcvTradeNumb, &r.RcvTradeDate,   &r.RcvTradeTime,  &r.RcvPKNumb,   &r.RcvMatchNumb,
            &r.RcvReaderNumb,  &r.RcvPurchase,  &r.RcvIssuer,      &r.RcvDDC,        &r.RcvCode,     &r.RcvMsg,
            &r.RcvPrtTitle,    &r.RcvPrtMsg,    &r.RcvMasterIndex, &r.RcvWorkingKey, &r.RcvSignInfo, &r.RcvSignData,
            &r.RcvField1,      &r.RcvField2};
}

// Blanks around the number are accepted but nothing else is: " 1500 " gives 1500 and true, while
// an empty text or "1,000" gives false. This is why SmtSnd_TermComplete strips commas from a cash
// price.
bool strictInteger(const QString &text, qint64 *out)
{
    bool ok = false;
    *out = text.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

// Read afresh on each LoadClient. A negative pause or abort wait becomes 0, so pause skips its
// call and the abort timer fires on the next loop pass; the overall wait limit is used as
// configured.
SmartroTiming smartroTimingSetting()
{
    const TSettings &s = settings();
    SmartroTiming t;
    t.waitLimitMs = s.SmartroWaitMs;
    t.pauseMs = qMax(0, s.SmartroPauseMs);
    t.abortWaitMs = qMax(0, s.SmartroAbortWaitMs);
    return t;
}

SmartroClient::SmartroClient()
    : VanClient(QStringLiteral("SmtSndRcvVCAT.dll"))
{
}

SmartroAdapter::SmartroAdapter()
    : SmartroAdapter(smartroClient())
{
}

// The abort timer belongs to m_receiver and goes with it. Its timeout ends the wait only while an
// abort is in progress, and then with that abort's reason.
SmartroAdapter::SmartroAdapter(SmartroClient &client)
    : m_client(client)
    , m_library(client.libraryName())
    , m_abortLimit(new QTimer(&m_receiver))
{
    m_abortLimit->setSingleShot(true);
    QObject::connect(m_abortLimit, &QTimer::timeout, &m_receiver, [this] {
        if (m_aborting)
            finish(m_abortReason);
    });
}

// Any control still held is freed, which also takes this adapter off the client's holder list.
SmartroAdapter::~SmartroAdapter()
{
    releaseControl();
}

SmartroClient &smartroClient()
{
    return networkClient<SmartroClient>(VanNetwork::Smartro);
}

void SmartroClient::abortHeld()
{
    // each abort frees its control, and with it its place in the list; a request still waiting
    // is its own run's to abort (the restart's reversal waits on this thread while a screen is up)
    const QList<SmartroAdapter *> holders = m_holders;
    // The contains check skips a holder that left the live list while this loop ran.
    for (SmartroAdapter *holder : holders)
        if (m_holders.contains(holder) && !holder->m_loop)
            holder->SmtCancel();
}

// Aborts this adapter's own request when it holds a control; without one, it aborts the other
// holders that are not waiting.
void SmartroAdapter::abortCall()
{
    if (m_control)
        SmtCancel();
    else
        m_client.abortHeld();
}

// An earlier control is released first, so a repeated load cannot leave one behind. If the control
// cannot be created the library is unloaded again. On success the adapter joins the holder list
// and CancelChk becomes "Y", which is what lets SmtCancel act.
bool SmartroAdapter::LoadClient()
{
    releaseControl();
    m_timing = smartroTimingSetting();
    if (!m_library.load(kExports))
        return false;
    m_create = reinterpret_cast<SmtVCat_Create_t>(m_library.symbol("SmtVCat_Create"));
    m_free = reinterpret_cast<SmtVCat_Free_t>(m_library.symbol("SmtVCat_Free"));
    m_initData = reinterpret_cast<SmtVCat_InitData_t>(m_library.symbol("SmtVCat_InitData"));
    m_setTRData = reinterpret_cast<SmtVCat_SetTRData_t>(m_library.symbol("SmtVCat_SetTRData"));
    m_send = reinterpret_cast<SmtVCat_SendToVCat_t>(m_library.symbol("SmtVCat_SendToVCat"));
    m_getRes = reinterpret_cast<SmtVCat_GetResDataCount_t>(m_library.symbol("SmtVCat_GetResDataCount"));
    // the control's events come to this exchange, whose requests it sends
    m_control = m_create(&SmartroAdapter::eventThunk, this);
    if (!m_control) {
        m_library.unload();
        return false;
    }
    m_client.m_holders.append(this);
    CancelChk = QStringLiteral("Y");
    return true;
}

bool SmartroAdapter::UnloadClient()
{
    releaseControl();
    return m_library.unload();
}

void SmartroAdapter::releaseControl()
{
    // no request may be aborted without a control (the cancel button must not reach a freed one)
    CancelChk.clear();
    if (!m_control)
        return;
    ++m_generation; // events already queued belong to the released control
    m_free(m_control);
    m_control = nullptr;
    m_client.m_holders.removeOne(this);
}

void SmartroAdapter::eventThunk(void *context, int32_t event, const char16_t *state)
{
    // may run on the control's own thread: only queue the event to the user-interface thread
    auto *self = static_cast<SmartroAdapter *>(context);
    // At most kStateLength units are read, stopping at the first zero. The text is copied before
    // queueing, so the queued call carries no pointer into the library's buffer.
    int n = 0;
    while (state && n < kStateLength && state[n] != u'\0')
        ++n;
    const QString text = state ? QString::fromUtf16(state, n) : QString();
    // The generation at callback time travels with the event, and handleEvent drops the event if
    // releaseControl ran in between.
    const int generation = self->m_generation.load();
    QMetaObject::invokeMethod(
        &self->m_receiver, [self, generation, event, text] { self->handleEvent(generation, event, text); },
        Qt::QueuedConnection);
}

// Runs on m_receiver's thread. A state event only updates the status text. A completion reads the
// service type to tell the answer to an abort from the request's own answer. An exit ends the wait
// only during an abort.
void SmartroAdapter::handleEvent(int generation, int event, const QString &state)
{
    if (generation != m_generation.load() || !m_control)
        return;
    switch (event) {
    case SMT_OnRcvState:
        m_lastState = state.trimmed();
        showStatus(SmtSnd_RcvState(state));
        break;
    case SMT_OnTermComplete:
        m_heard = true;
        // read through the request's own handle: an abort sent meanwhile does not replace it
        SMT_RCV_PROTOCOL.RcvServiceType = resField(1);
        // An empty service type counts as the abort's answer only while aborting; otherwise it is
        // handled as the request's own answer.
        if (SMT_RCV_PROTOCOL.RcvServiceType == QLatin1String("9902")
            || (m_aborting && SMT_RCV_PROTOCOL.RcvServiceType.isEmpty())) {
            // the answer to our own abort: after an abort it is the last word, else ignored
            if (m_aborting) {
                m_abortAnswered = true;
                finish(m_abortReason);
            }
            return;
        }
        if (m_aborting)
            SetErrorLog(
                QStringLiteral("Smartro: the request answered the abort (%1)").arg(SMT_RCV_PROTOCOL.RcvServiceType));
        // finish keeps only the first outcome, so a completion arriving after the wait has already
        // ended changes nothing.
        finish(SmtSnd_TermComplete() ? Outcome::Approved : Outcome::Declined);
        break;
    case SMT_OnTermExit:
        m_heard = true;
        if (m_aborting) {
            m_abortAnswered = true;
            finish(m_abortReason);
        } else {
            // An exit outside an abort sends an abort of its own without ending the wait; the wait
            // then ends with a later completion or the wait limit.
            SmtSnd_TermExit();
        }
        break;
    default: break;
    }
}

void SmartroAdapter::finish(Outcome outcome)
{
    // the first word decides: an approval is not overwritten by a later abort or limit
    if (m_outcome != Outcome::Waiting)
        return;
    // Quitting the nested loop returns control to SendProtocol, whose while condition now sees the
    // outcome.
    m_outcome = outcome;
    m_abortLimit->stop();
    if (m_loop)
        m_loop->quit();
}

// A waiting request is aborted; the agent may still answer it (an approval made before the
// abort reached it counts as paid), so the wait goes on for the abort wait.
void SmartroAdapter::startAbort(Outcome reason)
{
    // There is one abort per wait: a limit firing after a cancel keeps the cancel as the reason.
    if (m_outcome != Outcome::Waiting || m_aborting)
        return;
    m_aborting = true;
    m_abortReason = reason;
    SmtSnd_TermExit(); // its pause lets an answer already on its way in
    // Queued events may finish the wait during SmtSnd_TermExit's pause, so the abort timer starts
    // only if the outcome is still open.
    if (m_outcome == Outcome::Waiting)
        m_abortLimit->start(m_timing.abortWaitMs);
}

void SmartroAdapter::showStatus(const QString &text)
{
    m_status = text;
    if (onStatus)
        onStatus(text);
}

void SmartroAdapter::pause(int msecs)
{
    if (msecs > 0)
        clientcall::letPendingMessagesRun(msecs);
}

// A field counts as set only when the library returns exactly 1.
bool SmartroAdapter::setField(int number, const QString &value)
{
    return m_setTRData(m_control, number, wide(value)) == 1;
}

// Reads field number through the request's handle ReqVal. With no control, or with a reported
// length of zero or less, the result is empty. Otherwise the text is cut at the first zero, at the
// length and at 1023 units, so a reported length of 5000 yields at most 1023.
QString SmartroAdapter::resField(int number) const
{
    if (!m_control)
        return {};
    std::vector<char16_t> buffer(kFieldBuffer, u'\0');
    const int length = m_getRes(m_control, ReqVal, number, buffer.data(), kFieldBuffer);
    if (length <= 0)
        return {};
    int n = 0;
    while (n < kFieldBuffer - 1 && n < length && buffer[size_t(n)] != u'\0')
        ++n;
    return QString::fromUtf16(buffer.data(), n);
}

// The kind and context are kept for the answer and save steps, the outcome flag and text are
// reset, and the send record is emptied. The receive record keeps the last answer until a new one
// is read.
void SmartroAdapter::InitProtocol(int kind, const AdapterContext &ctx)
{
    m_kind = kind;
    m_ctx = ctx;
    m_approved = false;
    m_message.clear();
    SMT_SND_PROTOCOL = {};
}

void SmartroAdapter::FillRequest(const VanRequest &q)
{
    auto &s = SMT_SND_PROTOCOL;
    const QString blank = QStringLiteral(" ");
    const bool cancel = isCancelKind(q.kind);
    s.ReqSign = QStringLiteral("3");
    s.ReqPrtItem = s.ReqField1 = s.ReqField2 = blank;
    // A card approval sends only the amounts and the installment count; the reference fields stay
    // empty from InitProtocol.
    if (isCardKind(q.kind)) {
        s.ReqPassword = QStringLiteral("NULL");
        if (!cancel) {
            s.ReqTradePrice = QString::number(q.total);
            s.ReqTradeTax = QString::number(q.vat);
            s.ReqTradeTip = QString::number(q.service);
            s.ReqHalbu = QString::number(q.installment);
            return;
        }
        // A card cancellation pauses first, then sends the original approval number, the first
        // eight characters of its date and cancel type "1". An empty price or month division goes
        // out as "0", and the other empty fields as one blank.
        pause(m_timing.pauseMs);
        s.ReqTradePrice = QString::number(q.total);
        s.ReqTradeTax = QString::number(q.vat);
        s.ReqTradeTip = QString::number(q.service);
        s.ReqHalbu = q.monthDiv;
        s.ReqTradeNumb = ansi::trim(q.approvalNo);
        s.ReqTradeDate = q.approvalDate.left(8);
        s.ReqCancelType = QStringLiteral("1");
        if (s.ReqTradePrice.isEmpty())
            s.ReqTradePrice = QStringLiteral("0");
        if (s.ReqHalbu.isEmpty())
            s.ReqHalbu = QStringLiteral("0");
        for (QString *f : {&s.ReqTradeTax, &s.ReqTradeTip, &s.ReqTradeNumb, &s.ReqTradeDate})
            if (f->isEmpty())
                *f = blank;
        return;
    }
    if (!isCashKind(q.kind))
        return;
    s.ReqTradePrice = QString::number(q.total);
    s.ReqTradeTax = QString::number(q.vat);
    // A cash cancellation sends the tax-free amount in the tip field; a cash approval sends the
    // service amount there.
    s.ReqTradeTip = QString::number(cancel ? q.taxFree : q.service);
    if (cancel) {
        s.ReqTradeNumb = q.approvalNo;
        s.ReqTradeDate = q.approvalDate;
        s.ReqCancelType = QStringLiteral("1");
    }
    s.ReqSignData = q.identity;
    s.ReqSignHash = blank;
    s.ReqPassword = cancel ? blank : QStringLiteral("NULL");
    const int idLength = int(q.identity.size());
    // The first character is "1" for purpose "1" and "0" otherwise. The second follows the
    // identity's length: "0" for none, "1" for 13, "2" for 10 and "3" for any other length above
    // 9. An identity shorter than 10 forces "03" whatever the purpose. So purpose "1" with a
    // 10-character identity gives "12".
    QString use = q.purpose == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
    if (idLength == 0)
        use += QLatin1Char('0');
    else if (idLength < 10)
        use = QStringLiteral("03");
    else if (idLength == 13)
        use += QLatin1Char('1');
    else if (idLength == 10)
        use += QLatin1Char('2');
    else
        use += QLatin1Char('3');
    s.ReqHalbu = use;
    m_purpose = q.purpose;
}

bool SmartroAdapter::SmtSndProtocol(int ReqType)
{
    auto &s = SMT_SND_PROTOCOL;
    static const char *const services[4] = {"0101", "2101", "0111", "2111"};
    if (!isKnownKind(ReqType)) {
        plainNotice(QString(), QStringLiteral("잘못된 요청입니다."));
        return false;
    }
    if (!m_control)
        return false;
    // The kind indexes the four service codes directly, so the isKnownKind check above has to come
    // before this lookup.
    s.ReqServiceType = QLatin1String(services[ReqType]);
    s.ReqTradeCode = isCardKind(ReqType) ? QStringLiteral("01") : QStringLiteral("02");
    m_initData(m_control);

    const std::pair<int, const QString *> all[] = {
        {1, &s.ReqServiceType}, {2, &s.ReqTradeCode},   {3, &s.ReqTradePrice}, {4, &s.ReqTradeTax},
        {5, &s.ReqTradeTip},    {6, &s.ReqHalbu},       {7, &s.ReqPassword},   {8, &s.ReqPrtItem},
        {9, &s.ReqSign},        {10, &s.ReqField1},     {11, &s.ReqField2},    {12, &s.ReqTradeNumb},
        {13, &s.ReqTradeDate},  {14, &s.ReqCancelType}, {68, &s.ReqSignData},  {69, &s.ReqSignHash}};
    // A number missing from the table reads as an empty string; every number in both orders is
    // listed.
    auto value = [&](int number) -> const QString & {
        for (const auto &[n, v] : all)
            if (n == number)
                return *v;
        static const QString none;
        return none;
    };
    // Cancellations add fields 12, 13 and 14, and cash adds 68 and 69. The first field the library
    // refuses stops the send, and its number goes into the message.
    QList<int> order = isCancelKind(ReqType) ? QList<int>{1, 2, 3, 4, 5, 6, 12, 13, 7, 8, 9, 14, 10, 11}
                                             : QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    if (isCashKind(ReqType))
        order << 68 << 69;
    for (int number : order)
        if (!setField(number, value(number))) {
            m_message = QStringLiteral("결제요청 전달실패(항목 %1) - 결제가 진행되지 않았습니다.").arg(number);
            return false;
        }
    // ReqVal is the handle that answer fields are read through; SendProtocol treats a negative one
    // as nothing sent.
    ReqVal = m_send(m_control, wide(QStringLiteral("127.0.0.1")), kAgentPort, kAgentWait);
    return true;
}

// Resets every per-request flag, then sends. A refused field or a negative handle releases the
// control, so a new LoadClient is needed before another attempt.
bool SmartroAdapter::SendProtocol(int kind)
{
    m_approved = false;
    m_refused = false;
    m_sent = false;
    m_heard = false;
    m_codeEnd = VanEnd::NotSent;
    m_abortAnswered = false;
    m_lastState.clear();
    m_kind = kind;
    if (!m_control) {
        m_message = QString::fromUtf8(kModuleLoadFailed);
        return false;
    }
    if (!SmtSndProtocol(kind)) {
        m_refused = true;
        releaseControl();
        return false;
    }
    if (ReqVal < 0) {
        // not sent: no answer will ever come
        m_message = QStringLiteral("결제단말기 요청실패(%1) - 다시 결제하세요.").arg(ReqVal);
        m_refused = true;
        releaseControl();
        return false;
    }
    m_sent = true;
    QEventLoop loop;
    SystemWaitClock systemClock;
    // The client's clock, when it has one, times the wait limit instead of the system clock.
    WaitClock &limit = m_client.clock() ? *m_client.clock() : systemClock;
    m_outcome = Outcome::Waiting;
    m_aborting = false;
    m_loop = &loop;
    // a silent agent is aborted as a cancel is; its last word is still awaited
    limit.wakeIn(m_timing.waitLimitMs, [this] { startAbort(Outcome::TimedOut); });
    while (m_outcome == Outcome::Waiting)
        if (loop.exec() < 0)
            break; // the program is ending
    // The loop pointer is unset and both timers stopped before the outcome is read, so no late
    // timer can start an abort or quit a loop that has already ended.
    m_loop = nullptr;
    limit.cancelWake();
    m_abortLimit->stop();
    const bool aborted = m_aborting;
    m_aborting = false;

    switch (m_outcome) {
    case Outcome::Approved:
        m_approved = true;
        if (aborted)
            SetErrorLog(QStringLiteral("Smartro: approval made despite the abort, kept: ")
                        + SMT_RCV_PROTOCOL.RcvTradeNumb + QStringLiteral(" card ")
                        + maskSensitive(SMT_RCV_PROTOCOL.RcvCard));
        releaseControl(); // the completion event has been handled: now the control may go
        return true;
    case Outcome::TimedOut:
        releaseControl();
        m_message = QStringLiteral("결제단말기 응답시간 초과 - 결제가 취소되었습니다.");
        showStatus(m_message);
        return false;
    case Outcome::Cancelled:
        releaseControl();
        m_message = QStringLiteral("사용자 취소");
        return false;
    // This branch is reached for a decline and also when the loop ended with the outcome still
    // Waiting. Without an abort the control is kept.
    default:
        // declined: the agent's code says whether anything may have happened
        m_codeEnd = SmtEndOfCode(SMT_RCV_PROTOCOL.RcvCode);
        if (aborted)
            releaseControl();
        return false;
    }
}

// Does nothing while CancelChk is empty, that is, before LoadClient or after releaseControl.
// During a wait it starts an abort and leaves the rest to the wait. Outside one it sends the
// abort, frees the control and sets the cancel message at once.
void SmartroAdapter::SmtCancel()
{
    if (CancelChk.isEmpty())
        return;
    if (m_loop && m_outcome == Outcome::Waiting) {
        startAbort(Outcome::Cancelled);
        return;
    }
    SmtSnd_TermExit();
    releaseControl();
    m_message = QStringLiteral("사용자 취소");
}

// The abort overwrites the shared send record's service type and fields 10 and 11, and is sent
// only when all three are accepted. The send's return value is dropped, so ReqVal still names the
// request. The pause runs even when nothing was sent.
void SmartroAdapter::SmtSnd_TermExit()
{
    if (!m_control)
        return;
    auto &s = SMT_SND_PROTOCOL;
    m_initData(m_control);
    s.ReqServiceType = QStringLiteral("9901");
    s.ReqField1 = s.ReqField2 = QStringLiteral(" ");
    // the abort's own handle: the request's (ReqVal) still reads the request's answer
    if (setField(1, s.ReqServiceType) && setField(10, s.ReqField1) && setField(11, s.ReqField2))
        m_send(m_control, wide(QStringLiteral("127.0.0.1")), kAgentPort, kAgentWait);
    pause(m_timing.pauseMs);
}

namespace {

// The agent's result codes: their text, and what each says of the request. Most are the reader's
// or the agent's own failures before anything went out; "FF" (the transaction failed), "D9" (a
// bad message), "VR" (the agent must be restarted) and "IC" (while talking to the server) may come
// when the request was at the network already.
struct SmtCode
{
    const char *code;
    const char *text;
    VanEnd end;
};
// clang-format off
const SmtCode kSmtCodes[] = {
        {"FE", "카드 인식 실패 (IC, MS 모두 실패)", VanEnd::NotSent},
        {"FF", "거래실패", VanEnd::NoWord},
        {"CB", "FallBack Fail 비정상적", VanEnd::NotSent},
        {"F2", "카드 대기 TimeOut", VanEnd::NotSent},
        {"F9", "Invalid Command (Command ID 없음)", VanEnd::NotSent},
        {"F8", "입력 데이터 불량", VanEnd::NotSent},
        {"EA", "복수카드 선택, OfflinePinInput 대기", VanEnd::NotSent},
        {"EB", "리더기 무결성 검증 실패", VanEnd::NotSent},
        {"EC", "IC 카드 제거 요망", VanEnd::NotSent},
        {"ED", "암호화 키 교환 요망", VanEnd::NotSent},
        {"EE", "암호화 Pin 처리 실패", VanEnd::NotSent},
        {"S1", "사인패드장치에러", VanEnd::NotSent},
        {"L1", "환경파일 없음", VanEnd::NotSent},
        {"E0", "환경설정 오류", VanEnd::NotSent},
        {"L2", "인증파일 없음", VanEnd::NotSent},
        {"L3", "인증오류", VanEnd::NotSent},
        {"L0", "환경, 인증파일 없음", VanEnd::NotSent},
        {"D0", "단말기 포트 미설정", VanEnd::NotSent},
        {"D1", "무결성 오류", VanEnd::NotSent},
        {"W0", "위킹키 오류", VanEnd::NotSent},
        {"OE", "OCX 오류", VanEnd::NotSent},
        {"D9", "전문 오류", VanEnd::NoWord},
        {"UC", "사용자 취소", VanEnd::NotSent},
        {"NR", "초기상태가 아님", VanEnd::NotSent},
        {"AE", "이미 실행중", VanEnd::NotSent},
        {"VR", "VCAT 재실행 요망", VanEnd::NoWord},
        {"IC", "서버통신중 초기화 불가", VanEnd::NoWord},
        {"X0", "위킹키 에러", VanEnd::NotSent},
        {"I2", "카드번호 불일치", VanEnd::Refused},
        {"32", "유효기간 에러", VanEnd::Refused},
        {"IR", "정보 확인 요망", VanEnd::Refused},
};
// clang-format on

} // namespace

// The code is compared exactly, without trimming, so "FE " is not found. found, when given,
// separates a known code from an unknown one.
QString SmartroAdapter::SmtRcvErrText(const QString &code, bool *found)
{
    for (const SmtCode &c : kSmtCodes)
        if (code == QLatin1String(c.code)) {
            if (found)
                *found = true;
            return QString::fromUtf8(c.text);
        }
    if (found)
        *found = false;
    return {};
}

// "00" is an approval and a listed code takes its table verdict. Any other two to four letters or
// digits, such as "05", is a refusal, while an empty or unreadable code such as "0-" says nothing.
VanEnd SmartroAdapter::SmtEndOfCode(const QString &code)
{
    const QString c = code.trimmed();
    if (c == QLatin1String("00"))
        return VanEnd::Approved;
    for (const SmtCode &known : kSmtCodes)
        if (c == QLatin1String(known.code))
            return known.end;
    // another readable code is the network's own refusal; nothing readable says nothing
    static const QRegularExpression readable(QStringLiteral("^[0-9A-Za-z]{2,4}$"));
    return readable.match(c).hasMatch() ? VanEnd::Refused : VanEnd::NoWord;
}

// True for an empty state or one of the ten listed states, compared after trimming.
bool SmartroAdapter::SmtStateBeforeRequest(const QString &state)
{
    static const QStringList before = {
        QStringLiteral("1I"), QStringLiteral("1M"), QStringLiteral("2D"), QStringLiteral("2C"), QStringLiteral("2P"),
        QStringLiteral("2M"), QStringLiteral("3C"), QStringLiteral("3P"), QStringLiteral("NI"), QStringLiteral("AU")};
    const QString s = state.trimmed();
    return s.isEmpty() || before.contains(s);
}

// The result code is read first, and for cards there is a pause before it is judged. A code other
// than "00" fails the payment, with the table text added when the code is known. Only an approval
// reads all 26 fields, fields 1 and 17 again among them.
bool SmartroAdapter::SmtSnd_TermComplete()
{
    auto &r = SMT_RCV_PROTOCOL;
    const bool card = isCardKind(m_kind);
    r.RcvCode = resField(17);
    if (card)
        pause(m_timing.pauseMs);
    // the code read trimmed, as SmtEndOfCode reads it: "00 " is an approval
    if (r.RcvCode.trimmed() != QLatin1String("00")) {
        bool found = false;
        const QString text = SmtRcvErrText(r.RcvCode, &found);
        if (found) {
            if (card)
                showStatus(QStringLiteral("카드를 빼주시고 다시 결제하세요."));
            // the refusal's words are the dialog's to show, no box waits for a touch
            m_message = QStringLiteral("응답에러코드 : ") + r.RcvCode + QLatin1Char('\r') + text;
            SetErrorLog(m_message);
            if (!card)
                pause(m_timing.pauseMs / 2);
        } else {
            // an unknown code still fails the payment; say which
            m_message = QStringLiteral("응답에러코드 : ") + r.RcvCode;
        }
        return false;
    }
    const auto fields = rcvFields(r);
    for (int i = 0; i < int(fields.size()); ++i)
        *fields[size_t(i)] = resField(i + 1);
    m_message = r.RcvMsg;
    vancommon::logApproval(QStringLiteral("Smartro"), QString::number(m_kind), r.RcvTradeNumb,
                           r.RcvTradeDate + r.RcvTradeTime, r.RcvCard);
    // Cash answers are prepared for SmtDataSave_Cash: commas are removed so "1,000" becomes "1000"
    // and parses, an empty tax or tip becomes "0", and an empty position number in settings and in
    // the kept context becomes "1".
    if (!card) {
        r.RcvTradePrice.remove(QLatin1Char(','));
        if (r.RcvTradeTax.isEmpty())
            r.RcvTradeTax = QStringLiteral("0");
        if (r.RcvTradeTip.isEmpty())
            r.RcvTradeTip = QStringLiteral("0");
        if (settings().CurPosNO.isEmpty())
            settings().CurPosNO = QStringLiteral("1");
        if (m_ctx.CurPosNO.isEmpty())
            m_ctx.CurPosNO = QStringLiteral("1");
    }
    return true;
}

// The state is compared exactly as received, untrimmed, unlike m_lastState; an unknown or padded
// state gets the generic retry text.
QString SmartroAdapter::SmtSnd_RcvState(const QString &state)
{
    // clang-format off
    static const std::pair<const char *, const char *> states[] = {
        {"1I", "신용카드를 삽입해주세요."},
        {"1M", "신용카드를 MS로 결제하세요."},
        {"1P", "신용 PIN 입력 대기"},
        {"1S", "전자서명 대기"},
        {"1T", "전자서명 입력대기"},
        {"2D", "현금영수증-화면패드 대기"},
        {"2C", "현금영수증 M/S 카드번호 대기"},
        {"2P", "현금영수증-서명패드번호입력 대기"},
        {"2M", "현금영수증-M/S카드번호 및 서명패드번호입력 대기 "},
        {"3C", "포인트-M/S카드 대기"},
        {"3P", "포인트-비밀번호 대기"},
        {"CK", "카드정상처리"},
        {"PK", "핀정상처리"},
        {"SK", "사인정상처리"},
        {"NK", "번호입력정상처리"},
        {"VK", "5만원 이하 무서명 처리중"},
        {"4P", "현금IC 복수계좌리스트 비밀번호 대기"},
        {"4K", "현금IC 복수계좌리스트 비밀번호 종료"},
        {"4W", "복수 계좌 리스트 선택 대기~"},
        {"5P", "현금 IC 계좌 비밀번호 대기"},
        {"5W", "현금 IC 계좌 비밀번호 종료"},
        {"NI", "거래 초기화 실패"},
        {"AU", "거래 요청 받을 수 없음"},
        {"TS", "VAN 서버 통신중"},
        {"TE", "VAN 서버 통신처리중"},
    };
    // clang-format on
    for (const auto &[code, text] : states)
        if (state == QLatin1String(code))
            return QString::fromUtf8(text);
    return QStringLiteral("기타응답 재거래 요망");
}

VanAnswer SmartroAdapter::answer(int kind) const
{
    const auto &r = SMT_RCV_PROTOCOL;
    VanAnswer a;
    a.approved = m_approved;
    a.message = m_message;
    // A failed request reports only the flag and the message; every other field keeps its default.
    if (!a.approved)
        return a;
    a.approvalNo = r.RcvTradeNumb;
    a.dateTime = r.RcvTradeDate + r.RcvTradeTime;
    a.cardNo = r.RcvCard;
    a.amount = r.RcvTradePrice;
    if (isCashKind(kind)) {
        a.monthDiv = m_purpose;
        a.cardName = cashReceiptPurposeName(m_purpose);
    } else {
        a.monthDiv = r.RcvHalbu;
        // RcvPurchase starts with a four-character code, so the name is read from the fifth
        // character on, at most 32 of them, as SmtDataSave_Credit splits it too.
        a.cardName = ansi::trim(r.RcvPurchase.mid(4, 32));
    }
    return a;
}

int SmartroAdapter::SmtDataSave_Credit(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey)
{
    const auto &r = SMT_RCV_PROTOCOL;
    // the terminal id of this run is the reader's, as the agent reports it
    settings().TermNO = r.RcvReaderNumb;
    m_ctx.TermNO = r.RcvReaderNumb;
    VanRow row;
    fillVanRowCommon(row, ctx);
    // a cancellation request is never booked as an approval, whatever service type its answer carries
    row.TRS = r.RcvServiceType == QLatin1String("0102") && !isCancelKind(m_kind) ? QStringLiteral("CB")
                                                                                 : QStringLiteral("CD");
    row.TERMNO = r.RcvReaderNumb;
    row.CustNo = r.RcvTradeDate;
    row.SERINO = r.RcvPKNumb;
    row.SALEDATE = r.RcvTradeDate + r.RcvTradeTime;
    // The message is split into two halves of up to 100 units each; purchase and issuer each give
    // a four-character code and a name of up to 32.
    row.MESSAGE1 = r.RcvMsg.mid(0, 100);
    row.MESSAGE2 = r.RcvMsg.mid(100, 100);
    row.PASSNO = r.RcvTradeNumb;
    row.CRDKND = r.RcvPurchase.mid(4, 32);
    row.SNDCOD = r.RcvPurchase.left(4);
    row.RCVNAM = r.RcvIssuer.mid(4, 32);
    row.RCVCOD = r.RcvIssuer.left(4);
    row.SHOPNO = r.RcvMatchNumb;
    row.WRKINDEX = r.RcvMasterIndex;
    row.WRKKEY.clear(); // the terminal's working key is a secret no reader needs: never stored
    row.NOTICE = r.RcvPrtMsg;
    row.TRKDATA = r.RcvCard;
    row.MONTHDIV = r.RcvHalbu;
    row.TOTAMOUNT = r.RcvTradePrice;
    row.SRVAMOUNT = r.RcvTradeTax;
    return storeVanRow(store, row, cancelledKey);
}

// GPOINT repeats the price and NPOINT is always 0, and OGPOINT takes only the first character of
// RcvHalbu, so "12" stores 1.
int SmartroAdapter::SmtDataSave_Cash(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey)
{
    const auto &r = SMT_RCV_PROTOCOL;
    CashReceiptRow row;
    fillCashReceiptCommon(row, ctx);
    row.INPUTDT = r.RcvTradeDate;
    row.OGMZNO = r.RcvMatchNumb;
    row.CARDNO = r.RcvCard;
    row.SERIALNO = r.RcvTradeTime;
    row.APPRNO = r.RcvTradeNumb;
    row.GRTM = r.RcvTradeTime;
    row.APPRGB = r.RcvServiceType == QLatin1String("0102") && !isCancelKind(m_kind) ? QStringLiteral("01")
                                                                                    : QStringLiteral("02");
    row.TRACKII = r.RcvCard;
    row.NPOINT = 0;
    qint64 price = 0, tax = 0, tip = 0;
    // The receipt is saved only when price, tax and tip all parse as whole numbers.
    const bool numbers = strictInteger(r.RcvTradePrice, &price) && strictInteger(r.RcvTradeTax, &tax)
                         && strictInteger(r.RcvTradeTip, &tip);
    const qint64 purpose = vancommon::informationalNumber(r.RcvHalbu.left(1), QStringLiteral("Smartro"), "Halbu");
    row.POINT = price;
    row.GPOINT = price;
    row.BPOINT = tax;
    row.ONPOINT = tip;
    row.OGPOINT = purpose;

    QString error;
    // On success the row's REGNO is returned. After a failed parse or save, the row is logged with
    // the card number masked, and 0 is returned.
    if (numbers && store.saveCashReceipt(row, cancelledKey, &error))
        return row.REGNO;
    if (!numbers)
        error = QStringLiteral("'%1/%2/%3' is not a valid integer").arg(r.RcvTradePrice, r.RcvTradeTax, r.RcvTradeTip);
    // the receipt was issued: keep its data in the log for staff
    SetErrorLog(QStringLiteral("승인자료 저장실패(현금영수증): APPRGB=%1 원거래REGNO=%2 INPUTDT=%3 GRTM=%4 APPRNO=%5 "
                               "POINT=%6 CARDNO=%7 VanFee=%8 오류=%9")
                    .arg(row.APPRGB)
                    .arg(cancelledKey)
                    .arg(row.INPUTDT, row.GRTM, row.APPRNO, r.RcvTradePrice, maskSensitive(row.CARDNO))
                    .arg(row.VanFee)
                    .arg(error));
    // the payment goes on: the words to the log beside the engine's, no box waits for a touch
    SetErrorLog(QStringLiteral("현금내역을 저장하지못하였습니다"));
    return 0;
}
