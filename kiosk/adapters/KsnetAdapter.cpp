/*
 * Runs one card or cash-receipt exchange through a client library that all exchanges share.
 * KsnetClient owns the library, its function pointers, a holder count and at most one PendingCall.
 * KsnetAdapter builds a length-prefixed frame, hands it to KSCATApproval on a worker thread and
 * waits in a local event loop for up to m_callTimeLimit. On timeout it aborts and waits
 * m_abortGrace; a call still running is left pending, and lateAnswer later reads its answer into a
 * fresh exchange against the request as it was sent. Agent messages arrive on the library's thread
 * through agentNotify and reach the dialog as queued signals. The library is freed only when no
 * exchange holds it and no call is pending.
 */
#include "adapters/KsnetAdapter.h"

#include "adapters/AdapterCommon.h"
#include "adapters/AnsiField.h"
#include "adapters/ClientCall.h"
#include "adapters/VanNetworks.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/runtime/Paths.h"

#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <array>
#include <cstring>
#include <vector>

using vancommon::fillCashReceiptCommon;
using vancommon::fillVanRowCommon;
using vancommon::blanks;

namespace {

// The failure text whenever no answer was read: a library not loaded, a busy client, an oversize
// frame, a timeout or a result below 1.
const QString kCallFailed = QStringLiteral("호출실패");
// Shown for an unapproved answer whose two message lines are blank.
const QString kBadAnswer = QStringLiteral("기타 응답데이터 오류");

QString zeros(int n)
{
    return QString(n, QLatin1Char('0'));
}

// Control characters of the frame written visibly, so the log keeps one line per request.
QString visible(const QByteArray &bytes)
{
    // Each byte below 0x20 becomes "<hh>" in lowercase hex: STX becomes "<02>" and FS becomes
    // "<1c>".
    QByteArray out;
    for (char c : bytes) {
        if (uchar(c) < 0x20)
            out += "<" + QByteArray::number(uchar(c), 16).rightJustified(2, '0') + ">";
        else
            out += c;
    }
    return ansi::text(out);
}

void agentNotify(int32_t window, int32_t message)
{
    // Called by the client on its own thread while KSCATApproval is pending.
    KsnetClient &client = ksnetClient();
    // Written from the library's thread. SendProtocol reads m_pastCard only after the call has
    // finished.
    client.noteAgentMessage(message);
    KsnetAgent *agent = client.agent();
    // The message's text is looked up and emitted on the agent's thread through a queued call, so
    // slots connected to agentMessage never run on the library's thread. take() makes the agent
    // beforehand, so it is never created here.
    QMetaObject::invokeMethod(
        agent,
        [agent, window, message] {
            const QString text = KsnetAdapter::ReturnMessage(message);
            // Codes ReturnMessage does not know produce empty text and no signal.
            if (!text.isEmpty())
                emit agent->agentMessage(window, message, text);
        },
        Qt::QueuedConnection);
}

} // namespace

struct KsnetClient::PendingCall
{
    // Both buffers are kBufferSize bytes and zero-filled. SendProtocol copies the frame into
    // request, and the library writes answer.
    std::vector<char> answer = std::vector<char>(KsnetAdapter::kBufferSize, 0);
    std::vector<char> request = std::vector<char>(KsnetAdapter::kBufferSize, 0);
    // Set by the worker thread and read by the main thread, hence atomic. result is read only
    // after done is true or the thread has finished.
    std::atomic<bool> done{false};
    int result = 0;
    std::atomic<bool> aborted{false}; // the kiosk told the agent to drop it while it ran
    // Guarded, because the thread deletes itself when it finishes.
    QPointer<QThread> thread;
    VanLateRun run; // what the run that sent it wants done with a late answer
    // The request as it was sent and its run's context and kind: a late answer is stored against
    // them, whatever exchange is up by then.
    TKSCAT_SND_PROTOCOL sent;
    AdapterContext ctx;
    int kind = kCardApproval;
};

KsnetClient::KsnetClient()
    : VanClient(QStringLiteral("ksnetcomm.dll"))
    , m_library(libraryName())
{
}

KsnetClient::~KsnetClient() = default;

KsnetClient &ksnetClient()
{
    return networkClient<KsnetClient>(VanNetwork::KSNET);
}

void KsnetClient::noteAgentMessage(int message)
{
    // Any message outside 1325 to 1328, which are the card-presenting prompts in ReturnMessage,
    // marks that the run got past reading the card. SendProtocol clears the flag before each call,
    // and endOfCall uses it to tell an early abort from a late one.
    if (message < 1325 || message > 1328)
        m_pastCard = true;
}

KsnetAgent *KsnetClient::agent()
{
    // Created on first use and kept for the client's lifetime.
    if (!m_agent)
        m_agent = std::make_unique<KsnetAgent>();
    return m_agent.get();
}

bool KsnetClient::isCallPending() const
{
    // Pending means a call was started and its worker has not yet set done.
    return m_pending && !m_pending->done;
}

bool KsnetClient::take(bool alreadyHeld)
{
    // Cancels a deferred free, so a late answer's handling cannot unload the library from under
    // the new run.
    m_freeWhenIdle = false; // a run takes over a library a closed dialog left loaded
    if (!m_library.load({QStringLiteral("KSCATApproval"), QStringLiteral("KSCATSetNotify"),
                         QStringLiteral("KSCATSignTaken"), QStringLiteral("KSCATAbort")}))
        return false;
    // Resolved again on each take, since freeLibrary clears the pointers.
    InitExternalFunction();
    agent(); // the client's thread tells it of the call's messages: it is made here, not there
    // alreadyHeld keeps a second LoadDll by the same exchange from counting it twice.
    if (!alreadyHeld)
        ++m_holders;
    return true;
}

void KsnetClient::letGo()
{
    // Returns while other holders remain. With no holder recorded it goes on to free, and while a
    // call is pending it only marks the library to be freed once that call ends.
    if (m_holders > 0 && --m_holders > 0)
        return;
    if (!m_library.isLoaded())
        return;
    if (isCallPending())
        m_freeWhenIdle = true;
    else
        freeLibrary();
}

void KsnetClient::InitExternalFunction()
{
    KSCATApproval = reinterpret_cast<ApprovalFn>(m_library.symbol("KSCATApproval"));
    KSCATSetNotify = reinterpret_cast<SetNotifyFn>(m_library.symbol("KSCATSetNotify"));
    KSCATSignTaken = reinterpret_cast<ActFn>(m_library.symbol("KSCATSignTaken"));
    KSCATAbort = reinterpret_cast<ActFn>(m_library.symbol("KSCATAbort"));
    // Registers agentNotify on every take, so a reloaded library reports its messages too.
    if (KSCATSetNotify)
        KSCATSetNotify(&agentNotify);
}

bool KsnetClient::waitForPending(int msecs) const
{
    // Returns at once with no call pending.
    if (!isCallPending())
        return true;
    QPointer<QThread> thread = m_pending->thread;
    if (thread) {
        QEventLoop loop;
        // The wait ends at the thread's finish or after msecs, whichever comes first. done is
        // checked before exec so an already finished call costs no wait, and a thread already
        // deleted skips the wait.
        QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
        if (!m_pending->done)
            loop.exec();
    }
    return !isCallPending();
}

void KsnetClient::watchLateAnswer(const std::shared_ptr<PendingCall> &call)
{
    // Both triggers below can fire when the worker finishes between the connect and the done
    // check. The exchange on handled lets only the first one through.
    auto handled = std::make_shared<std::atomic<bool>>(false);
    auto handle = [this, call, handled] {
        if (!handled->exchange(true))
            lateAnswer(call);
    };
    if (call->thread)
        QObject::connect(call->thread, &QThread::finished, agent(), handle, Qt::QueuedConnection);
    if (call->done) // finished before the connection was made
        QTimer::singleShot(0, agent(), handle);
}

void KsnetClient::lateAnswer(const std::shared_ptr<PendingCall> &call)
{
    // Cleared only if no newer call has taken its place.
    if (m_pending == call)
        m_pending.reset();
    // the library a closed dialog kept for this call goes once the answer (read from our own
    // buffers) is handled
    const auto freeAfter = qScopeGuard([this] {
        if (m_freeWhenIdle && !isCallPending())
            freeLibrary();
    });
    const VanLateRun &run = call->run;
    const int kind = call->kind;
    // A result below 1 carries no answer to read, so the run is told it failed.
    if (call->result < 1) {
        SetErrorLog(QStringLiteral("KSNET: 시간초과 거래 종료, 응답 없음 (결과=%1)").arg(call->result));
        if (run.ended)
            run.ended(false, kCallFailed);
        return;
    }
    SetErrorLog(QStringLiteral("KSNET: 시간초과 후 늦은 응답"));
    // read into an exchange of its own with the request as it was sent, never into the exchange
    // of whatever run is up now
    KsnetAdapter exchange;
    exchange.KSCAT_SND_PROTOCOL = call->sent;
    exchange.m_ctx = call->ctx;
    exchange.m_kind = kind;
    exchange.readAnswer(*call);
    // The result is at least 1 here, so only the return code decides the end, and the pastCard
    // argument has no effect.
    exchange.m_end = KsnetAdapter::endOfCall(call->result, call->aborted, exchange.KSCAT_RCV_PROTOCOL.ReturnCode, true);
    const VanAnswer a = exchange.answer(kind);
    // (the call was given up: lastEnd says no word for it whatever came, so read it by its end)
    const VanVerdict v = readVerdict(exchange.m_end, a.approvalNo, a.amount);
    if (!v.approved()) {
        // an approval without its number or a readable amount is no word, as at once
        if (v.end == VanEnd::NoWord)
            exchange.m_end = VanEnd::NoWord;
        // a readable refusal ends it; an answer that says nothing readable is no word
        if (run.ended)
            run.ended(exchange.m_end == VanEnd::Refused, a.message);
        return;
    }
    const AdapterContext &ctx = call->ctx;
    const int cancelledKey = run.cancelledKey;
    // The row kind follows the kind sent: card kinds save a card row, the rest a cash-receipt row.
    auto save = [&exchange, kind, ctx, cancelledKey](ApprovalStore &store) {
        return isCardKind(kind) ? exchange.KSCreditDataSave(store, ctx, cancelledKey)
                                : exchange.KSCashRDataSave(store, ctx, cancelledKey);
    };
    int key = 0;
    // The sending run's own store comes first. late.store is the fallback when the run left none.
    if (run.store) {
        key = run.store(save, a);
    } else if (late.store) {
        const std::unique_ptr<ApprovalStore> store = late.store();
        if (store)
            key = save(*store);
    }
    // A key of 0 means nothing was stored, so the approval is at least written to the log.
    if (key == 0)
        vancommon::logApproval(QStringLiteral("KSNET"), QString::number(kind), a.approvalNo, a.dateTime, a.cardNo);
    // Only a charge with a run store returns here. Cancellations, and approvals without one, also
    // raise the alarm.
    if (run.store && !isCancelKind(kind))
        return; // the charge's run put it on its record and called staff
    if (late.alarm)
        late.alarm(QStringLiteral("%1 KSNET 시간초과 후 승인 %2원 (승인번호 %3) 확인바랍니다")
                       .arg(ctx.CurPosNO,
                            ansi::trim(call->sent.TotalPrice).remove(QRegularExpression(QStringLiteral("^0+(?=.)"))),
                            a.approvalNo));
}

bool KsnetClient::SignTaken()
{
    // False when the library or the export is missing. Otherwise the export's result of 0 or more
    // means success.
    if (!m_library.isLoaded() || !KSCATSignTaken)
        return false;
    SetErrorLog(QStringLiteral("KSNET: 사인완료 전달"));
    return KSCATSignTaken() >= 0;
}

bool KsnetClient::AbortPending()
{
    if (!m_library.isLoaded() || !KSCATAbort)
        return false;
    // Marked only on a call still running, so endOfCall can tell an abort from a plain failure.
    if (m_pending && !m_pending->done)
        m_pending->aborted = true;
    return KSCATAbort() >= 0;
}

void KsnetClient::freeLibrary()
{
    m_freeWhenIdle = false;
    // Pending state and pointers are cleared before unloading, so nothing keeps a way into the
    // freed code.
    m_pending.reset();
    KSCATApproval = nullptr;
    KSCATSetNotify = nullptr;
    KSCATSignTaken = nullptr;
    KSCATAbort = nullptr;
    m_library.unload();
    SetErrorLog(QStringLiteral("UnLoadDll:FreeLib"));
}

VanEnd KsnetAdapter::endOfCall(int result, bool aborted, const QString &returnCode, bool pastCard)
{
    // A result of 1 or more means an answer came back. Only "0000" approves, a readable
    // four-character code refuses, and anything else is no word.
    if (result >= 1) {
        const QString code = ansi::trim(returnCode);
        if (code == QLatin1String("0000"))
            return VanEnd::Approved;
        static const QRegularExpression readable(QStringLiteral("^[0-9A-Za-z]{4}$"));
        return readable.match(code).hasMatch() ? VanEnd::Refused : VanEnd::NoWord;
    }
    switch (result) {
    // A result of 0 after an abort while the card was still being presented means not sent. Past
    // that point, or without an abort, the outcome is unknown.
    case 0: return aborted && !pastCard ? VanEnd::NotSent : VanEnd::NoWord;
    case -1: // the agent not reached
    case -2: // the request not handed over
        return VanEnd::NotSent;
    default: return VanEnd::NoWord;
    }
}

KsnetAdapter::KsnetAdapter()
    : KsnetAdapter(ksnetClient())
{
}

KsnetAdapter::KsnetAdapter(KsnetClient &client)
    : m_client(client)
{
    // The request starts from its blank layout even before InitProtocol(kind, ctx) runs.
    InitProtocol();
}

KsnetAdapter::~KsnetAdapter()
{
    // an exchange that goes without its close lets go of the library all the same
    if (m_holdsLibrary)
        m_client.letGo();
}

bool KsnetAdapter::LoadDll()
{
    // Passes the current hold, so an exchange that loads twice is counted once.
    if (!m_client.take(m_holdsLibrary))
        return false;
    m_holdsLibrary = true;
    return true;
}

bool KsnetAdapter::LoadClient()
{
    return LoadDll();
}

void KsnetAdapter::InitProtocol()
{
    auto &s = KSCAT_SND_PROTOCOL;
    // STX, FS, ETX and CR are single control characters. buildRequest writes them as raw bytes.
    s.STX = QString(QChar(0x02));
    s.TradeDiv = blanks(2);
    s.WorkDiv = blanks(2);
    s.ProtocolDiv = blanks(4);
    s.TradeType = QStringLiteral("N");
    s.TerminalNo = blanks(10);
    s.CompanyInfo = blanks(4);
    s.ProtocolSEQ = zeros(12);
    s.POSEntryMode = blanks(1);
    s.TradeSEQ = blanks(20);
    s.NoENCCardNo = blanks(20);
    s.ENC = blanks(1);
    s.SWModelNo = blanks(16);
    s.CATModelNo = blanks(16);
    s.ENCInfo = blanks(40);
    s.TrackII = blanks(37);
    s.FS = QString(QChar(0x1C));
    s.TradeValue = QStringLiteral("00");
    s.TotalPrice = s.ServicePrice = s.TaxPrice = s.SupplyPrice = s.TaxFreePrice = zeros(12);
    s.WorkingKeyIndex = blanks(2);
    s.Password = blanks(16);
    s.AcceptNo = blanks(12);
    s.AcceptDate = blanks(6);
    s.UserInfo = blanks(13);
    s.FranchiseeID = blanks(2);
    s.FranchiseeData = blanks(30);
    s.Reserved = blanks(4);
    s.KSNETReserved = blanks(20);
    s.DongleDiv = s.DeviceDiv = s.TelecomDiv = s.CreditCard = blanks(1);
    s.Filler = blanks(30);
    s.DCCExchangeRateData = blanks(60);
    s.ESignType = blanks(1);
    s.ETX = QString(QChar(0x03));
    s.CR = QString(QChar(0x0D));

    auto &r = KSCAT_RCV_PROTOCOL;
    r.TradeDiv = blanks(2);
    r.WorkDiv = blanks(2);
    r.ProtocolDiv = blanks(4);
    r.TradeType = blanks(1);
    r.TerminalNo = blanks(10);
    r.CompanyInfo = blanks(4);
    r.ProtocolSEQ = zeros(12);
    r.Status = blanks(1);
    r.ReturnCode = blanks(4);
    r.CardCompReturnCode = blanks(4);
    r.TradeDate = blanks(12);
    r.CardType = blanks(1);
    r.Message1 = r.Message2 = blanks(16);
    r.ApprovalNO = blanks(12);
    r.CardCompSEQ = blanks(20);
    r.FranchiseeNo = blanks(15);
    r.IssueCompCode = blanks(2);
    r.CardKindName = blanks(16);
    r.PurchaseCompCode = blanks(2);
    r.PurchaseCompName = blanks(16);
    r.WorkingKeyIndex = blanks(2);
    r.WorkingKey = blanks(16);
    r.Balance = r.Point1 = r.Point2 = r.Point3 = zeros(9);
    r.Notice1 = blanks(20);
    r.Notice2 = blanks(40);
    r.Reserved = blanks(5);
    r.KSNETReserved = blanks(40);
    r.Filler = blanks(30);
    r.DCCExchangeRateData = blanks(90);
    // answer() reports the failure text until an answer has been read.
    m_answered = false;
    m_failure.clear();
}

void KsnetAdapter::InitProtocol(int kind, const AdapterContext &ctx)
{
    m_kind = kind;
    // Kept for the request a late answer is stored against.
    m_ctx = ctx;
    InitProtocol();
}

void KsnetAdapter::FillRequest(const VanRequest &r)
{
    auto &s = KSCAT_SND_PROTOCOL;
    const bool card = isCardKind(r.kind);
    const bool cancel = isCancelKind(r.kind);
    // Card requests use "IC" and the rest "HK". ProtocolDiv "0200" marks a sale and "0420" a
    // cancellation, and both save methods test "0200" to tell the row's kind.
    s.TradeDiv = card ? QStringLiteral("IC") : QStringLiteral("HK");
    s.WorkDiv = QStringLiteral("01");
    s.ProtocolDiv = cancel ? QStringLiteral("0420") : QStringLiteral("0200");
    s.TradeType = QStringLiteral("N");
    s.TerminalNo = m_ctx.TermNO; // a ten-character KSNET terminal id, sent as it stands
    s.ENC = card ? QStringLiteral("K") : blanks(1);
    // A card sale pads the installment (3 becomes "03") and a cancellation repeats the original.
    // Cash sends "0" or "1" followed by the purpose.
    if (card)
        s.TradeValue = cancel ? r.monthDiv : ansi::zeroPad(r.installment, 2);
    else
        s.TradeValue = (cancel ? QStringLiteral("1") : QStringLiteral("0")) + r.purpose;
    if (!card)
        s.TrackII = ansi::padRight(r.identity, 37);
    // The dialog's window number travels in the software-model field, padded to 16.
    s.SWModelNo = ansi::padRight(QString::number(card ? kCardDialogWindow : kCashDialogWindow), 16);
    s.TotalPrice = ansi::zeroPad(r.total, 12);
    s.SupplyPrice = ansi::zeroPad(r.supply, 12);
    s.TaxPrice = ansi::zeroPad(r.vat, 12);
    s.TaxFreePrice = ansi::zeroPad(r.taxFree, 12);
    s.ServicePrice = ansi::zeroPad(r.service, 12);
    if (cancel) {
        s.AcceptNo = ansi::padRight(r.approvalNo, 12);
        s.AcceptDate = r.approvalDate.mid(2, 6);
    }
    // Only a card total above 50000 asks for "T". A total of exactly 50000 sends "X".
    s.ESignType = card && r.total > 50000 ? QStringLiteral("T") : QStringLiteral("X");
}

QByteArray KsnetAdapter::buildRequest(bool forLog) const
{
    const auto &s = KSCAT_SND_PROTOCOL;
    // The log copy masks the identity and pads it back to 37, keeping later fields at their
    // positions.
    const QString trackII = forLog ? ansi::padRight(maskSensitive(ansi::trim(s.TrackII)), 37) : s.TrackII;
    const std::array<const QString *, 41> fields = {&s.STX,
                                                    &s.TradeDiv,
                                                    &s.WorkDiv,
                                                    &s.ProtocolDiv,
                                                    &s.TradeType,
                                                    &s.TerminalNo,
                                                    &s.CompanyInfo,
                                                    &s.ProtocolSEQ,
                                                    &s.POSEntryMode,
                                                    &s.TradeSEQ,
                                                    &s.NoENCCardNo,
                                                    &s.ENC,
                                                    &s.SWModelNo,
                                                    &s.CATModelNo,
                                                    &s.ENCInfo,
                                                    &trackII,
                                                    &s.FS,
                                                    &s.TradeValue,
                                                    &s.TotalPrice,
                                                    &s.ServicePrice,
                                                    &s.TaxPrice,
                                                    &s.SupplyPrice,
                                                    &s.TaxFreePrice,
                                                    &s.WorkingKeyIndex,
                                                    &s.Password,
                                                    &s.AcceptNo,
                                                    &s.AcceptDate,
                                                    &s.UserInfo,
                                                    &s.FranchiseeID,
                                                    &s.FranchiseeData,
                                                    &s.Reserved,
                                                    &s.KSNETReserved,
                                                    &s.DongleDiv,
                                                    &s.DeviceDiv,
                                                    &s.TelecomDiv,
                                                    &s.CreditCard,
                                                    &s.Filler,
                                                    &s.DCCExchangeRateData,
                                                    &s.ESignType,
                                                    &s.ETX,
                                                    &s.CR};
    // The frame characters go in as raw bytes: the CP949 codec maps FS (0x1C) to 0x1A.
    QByteArray bytes;
    for (const QString *f : fields) {
        // Any one-character field below 0x20 goes in unconverted, not only the frame characters.
        if (f->size() == 1 && f->at(0).unicode() < 0x20)
            bytes += char(f->at(0).unicode());
        else
            bytes += ansi::bytes(*f);
    }
    // The four-digit prefix counts the body only: a 400-byte body becomes "0400" followed by the
    // body.
    return ansi::zeroPad(bytes.size(), 4).toLatin1() + bytes;
}

QByteArray KsnetAdapter::SetSNDProtocol() const
{
    return buildRequest(false);
}

bool KsnetAdapter::SendProtocol()
{
    KsnetClient &client = m_client;
    m_answered = false;
    m_leftPending = false;
    m_end = VanEnd::NotSent;
    // Moved out and cleared, so each LateRun belongs to exactly one send.
    const LateRun run = std::move(m_nextRun);
    m_nextRun = {};
    if (!client.isLoaded() || !client.KSCATApproval) {
        m_failure = QString::fromUtf8(kModuleLoadFailed);
        return false;
    }
    // Only one call may be in flight. A second send fails without touching the pending one.
    if (client.isCallPending()) {
        SetErrorLog(QStringLiteral("KSNET: 이전 거래 진행중"));
        m_failure = kCallFailed;
        return false;
    }
    const QByteArray text = SetSNDProtocol();
    // Strictly smaller, so the zero-filled request buffer always keeps a zero after the frame.
    if (text.size() >= kBufferSize) {
        m_failure = kCallFailed;
        return false;
    }
    SetErrorLog(QStringLiteral("KSNET 요청: ") + visible(buildRequest(true)));

    // Cleared before the call, so only this call's messages mark that the card stage was passed.
    client.m_pastCard = false;
    auto call = std::make_shared<KsnetClient::PendingCall>();
    call->run = run;
    std::memcpy(call->request.data(), text.constData(), size_t(text.size()));
    const int length = int(text.size());
    const KsnetClient::ApprovalFn fn = client.KSCATApproval;
    // The worker captures the shared call and a copy of the function pointer, not the adapter, so
    // it can outlive this exchange.
    QThread *thread = QThread::create([call, fn, length] {
        // Given up before the thread got to the library (a busy machine can take longer than the
        // time limit to start it): nothing goes out, and the agent never sees an abort it would
        // take for a call not begun.
        if (!call->aborted)
            call->result = fn(call->answer.data(), "127.0.0.1", kAgentPort, call->request.data(), length, 0);
        call->done = true;
    });
    call->thread = thread;
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Set before the thread starts, so isCallPending is true for the whole call.
    client.m_pending = call;
    {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        // Started only after both connections exist, so the finished signal cannot be missed.
        thread->start();
        limit.start(client.m_callTimeLimit);
        loop.exec();
    }
    if (!call->done) {
        SetErrorLog(QStringLiteral("KSNET: 응답 시간초과, 거래 중단"));
        // Asks the library to stop, then waits a grace period for the worker to finish.
        client.AbortPending();
        if (!client.waitForPending(client.m_abortGrace)) {
            // The library still runs the call: it keeps its buffers, and UnLoadDll keeps it
            // loaded. Its answer is stored against this request as it stands now.
            call->sent = KSCAT_SND_PROTOCOL;
            call->ctx = m_ctx;
            call->kind = m_kind;
            client.watchLateAnswer(call);
            m_leftPending = true;
            m_failure = kCallFailed;
            return false;
        }
    }
    // Skipped if freeLibrary or a late handler already replaced it.
    if (client.m_pending == call)
        client.m_pending.reset();
    if (call->result < 1) {
        // No answer to read, so the end rests on the result, the abort flag and whether the card
        // stage was passed.
        m_end = endOfCall(call->result, call->aborted, {}, client.m_pastCard);
        SetErrorLog(QStringLiteral("KSNET 응답: 결과=%1 (%2)").arg(call->result).arg(QLatin1String(vanEndWord(m_end))));
        m_failure = kCallFailed;
        return false;
    }
    readAnswer(*call);
    m_end = endOfCall(call->result, call->aborted, KSCAT_RCV_PROTOCOL.ReturnCode, client.m_pastCard);
    // Returns true for any answer read, a refusal included. Callers read the outcome from m_end.
    return true;
}

void KsnetAdapter::readAnswer(const KsnetClient::PendingCall &call)
{
    // At most kBufferSize bytes are read, so an answer without a zero byte cannot run past the
    // buffer.
    SetRCVProtocol(clientcall::readAnswer(call.answer.data(), kBufferSize));
    m_answered = true;
    const auto &r = KSCAT_RCV_PROTOCOL;
    // Filler carries the card number, so it is masked in the log.
    SetErrorLog(QStringLiteral("KSNET 응답: 결과=%1 코드=%2 %3 %4 승인=%5 카드=%6")
                    .arg(call.result)
                    .arg(r.ReturnCode, ansi::trim(r.Message1), ansi::trim(r.Message2), ansi::trim(r.ApprovalNO),
                         maskSensitive(ansi::trim(r.Filler))));
}

bool KsnetAdapter::SendProtocol(int)
{
    return SendProtocol();
}

bool KsnetAdapter::SetRCVProtocol(const QByteArray &answer)
{
    auto &r = KSCAT_RCV_PROTOCOL;
    // Positions are 1-based and passed as pos - 1: ReturnCode at 42, width 4, takes zero-based
    // bytes 41 to 44. Positions 1 to 5 go into no field.
    const struct
    {
        QString *field;
        int pos, width;
    } layout[] = {
        {&r.TradeDiv, 6, 2},
        {&r.WorkDiv, 8, 2},
        {&r.ProtocolDiv, 10, 4},
        {&r.TradeType, 14, 1},
        {&r.TerminalNo, 15, 10},
        {&r.CompanyInfo, 25, 4},
        {&r.ProtocolSEQ, 29, 12},
        {&r.Status, 41, 1},
        {&r.ReturnCode, 42, 4},
        {&r.CardCompReturnCode, 46, 4},
        {&r.TradeDate, 50, 12},
        {&r.CardType, 62, 1},
        {&r.Message1, 63, 16},
        {&r.Message2, 79, 16},
        {&r.ApprovalNO, 95, 12},
        {&r.CardCompSEQ, 107, 20},
        {&r.FranchiseeNo, 127, 15},
        {&r.IssueCompCode, 142, 2},
        {&r.CardKindName, 144, 16},
        {&r.PurchaseCompCode, 160, 2},
        {&r.PurchaseCompName, 162, 16},
        {&r.WorkingKeyIndex, 178, 2},
        {&r.WorkingKey, 180, 16},
        {&r.Balance, 196, 9},
        {&r.Point1, 205, 9},
        {&r.Point2, 214, 9},
        {&r.Point3, 223, 9},
        {&r.Notice1, 232, 20},
        {&r.Notice2, 252, 40},
        {&r.Reserved, 292, 5},
        {&r.KSNETReserved, 297, 40},
        {&r.Filler, 337, 30},
        {&r.DCCExchangeRateData, 367, 90},
    };
    // The answer ends at its first zero byte; fields beyond it come out empty.
    for (const auto &f : layout)
        *f.field = ansi::text(ansi::cutField(answer, f.pos - 1, f.width));
    return true;
}

QString KsnetAdapter::ReturnMessage(int message)
{
    // Known codes are logged and returned. Any other code returns empty without logging.
    QString text;
    switch (message) {
    case 1325: text = QStringLiteral("신용카드를 리더기 투입구에꾹 밀어  넣어주세요."); break;
    case 1326: text = QStringLiteral("IC 카드입니다.\r\nIC 슬롯에 카드를 삽입하세요."); break;
    case 1327: text = QStringLiteral("IC 거래가 불가능합니다.\r\n 카드 제거 후 MS로 읽혀주세요."); break;
    case 1328: text = QStringLiteral("IC 거래는 지원되지 않습니다. \r\n카드 제거 후 MS로 읽혀주세요."); break;
    case 1329: text = QStringLiteral("IC 카드를 읽고 있습니다.\r\n 잠시만 기다려주세요."); break;
    case 1330: text = QStringLiteral("은련 PIN 번호 요청중입니다."); break;
    case 1331: text = QStringLiteral("수표 조회중입니다. 잠시만 기다려주세요."); break;
    case 1332: text = QStringLiteral("승인 요청중입니다.\r\n 완료 시까지 카드를 제거하지 마세요."); break;
    case 1333: text = QStringLiteral("승인 요청중입니다.\r\n 잠시만 기다려주세요."); break;
    case 1365: text = QStringLiteral("사인 후 [확인] 버튼을 눌러주세요."); break;
    case 1366: text = QStringLiteral("사인완료"); break;
    default: return {};
    }
    SetErrorLog(text);
    return text;
}

VanAnswer KsnetAdapter::answer(int kind) const
{
    const auto &r = KSCAT_RCV_PROTOCOL;
    const auto &s = KSCAT_SND_PROTOCOL;
    VanAnswer a;
    // Without an answer only the failure text is filled.
    if (!m_answered) {
        a.message = m_failure.isEmpty() ? kCallFailed : m_failure;
        return a;
    }
    a.approved = m_end == VanEnd::Approved;
    a.message = ansi::trim(r.Message1) + QLatin1Char(' ') + ansi::trim(r.Message2);
    if (!a.approved && ansi::trim(a.message).isEmpty())
        a.message = kBadAnswer;
    a.approvalNo = ansi::trim(r.ApprovalNO);
    a.dateTime = QStringLiteral("20") + ansi::trim(r.TradeDate);
    // The month division is the one sent, not one taken from the answer.
    a.monthDiv = s.TradeValue;
    // The answer's Filler carries the card number.
    a.cardNo = ansi::trim(r.Filler);
    a.cardName = isCashKind(kind) ? cashReceiptPurposeName(s.TradeValue.mid(1, 1)) : ansi::trim(r.PurchaseCompName);
    return a;
}

// Columns the rows take cut keep their blanks; only those the rows take trimmed lose them.
int KsnetAdapter::KSCreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey)
{
    // Every amount and the month division come from the request as sent. The answer supplies the
    // dates, messages, codes and names.
    const auto &r = KSCAT_RCV_PROTOCOL;
    const auto &s = KSCAT_SND_PROTOCOL;
    VanRow row;
    fillVanRowCommon(row, ctx);
    // The row type follows the request's ProtocolDiv alone: "0200" books "CB" and anything else
    // "CD".
    row.TRS = s.ProtocolDiv == QLatin1String("0200") ? QStringLiteral("CB") : QStringLiteral("CD");
    row.TERMNO = ctx.TermNO;
    row.CustNo = QStringLiteral("20") + ansi::left(r.TradeDate, 6);
    row.SERINO = ansi::trim(ansi::left(r.ProtocolSEQ, 4));
    // "20" followed by the first 12 characters of TradeDate.
    row.SALEDATE = QStringLiteral("20") + ansi::left(r.TradeDate, 12);
    row.MESSAGE1 = ansi::trim(ansi::left(r.Message1, 16));
    row.MESSAGE2 = ansi::trim(ansi::left(r.Message2, 16));
    row.PASSNO = ansi::trim(ansi::left(r.ApprovalNO, 12));
    row.CRDKND = ansi::trim(ansi::left(r.CardKindName, 14));
    row.SNDCOD = ansi::left(r.IssueCompCode, 2);
    row.RCVNAM = ansi::trim(ansi::left(r.PurchaseCompName, 14));
    row.RCVCOD = ansi::left(r.PurchaseCompCode, 2);
    row.SHOPNO = ansi::trim(ansi::left(r.FranchiseeNo, 15));
    // Service then tax-free, each padded to nine, 18 characters in all.
    row.WRKKEY = ansi::zeroPadText(s.ServicePrice, 9) + ansi::zeroPadText(s.TaxFreePrice, 9);
    row.NOTICE = ansi::trim(ansi::left(r.Notice1, 20));
    // The whole Filler is stored uncut and untrimmed.
    row.TRKDATA = r.Filler;
    row.MONTHDIV = s.TradeValue;
    row.TOTAMOUNT = ansi::zeroPadText(s.TotalPrice, 9);
    row.SRVAMOUNT = ansi::zeroPadText(s.TaxPrice, 9);
    return storeVanRow(store, row, cancelledKey);
}

int KsnetAdapter::KSCashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey)
{
    const auto &r = KSCAT_RCV_PROTOCOL;
    const auto &s = KSCAT_SND_PROTOCOL;
    // The POS number is converted strictly here: a kiosk without a numeric one stores nothing.
    bool posOk = false;
    const int pos = ctx.CurPosNO.trimmed().toInt(&posOk);
    // A non-numeric POS number stores no row and returns 0. The message reaches only the log, so
    // the payment is not interrupted.
    if (!posOk) {
        const QString error = QStringLiteral("'%1' is not a valid floating point value").arg(ctx.CurPosNO);
        // the receipt was issued and the payment goes on: the words to the log, no box
        SetErrorLog(QStringLiteral("KSNET 현금영수증 저장실패: ") + error
                    + QStringLiteral(" 오류로 저장하지못하였습니다"));
        return 0;
    }
    CashReceiptRow row;
    fillCashReceiptCommon(row, ctx);
    row.INPUTDT = QStringLiteral("20") + ansi::left(r.TradeDate, 6);
    row.OGMZNO = ansi::left(ctx.TermNO, 8);
    row.CARDNO = ansi::trim(ansi::left(r.Filler, 16));
    row.SERIALNO = ansi::mid(r.TradeDate, 7, 6);
    row.GRTM = row.SERIALNO;
    row.APPRNO = r.ApprovalNO;
    // "01" for a "0200" request, "02" otherwise.
    row.APPRGB = s.ProtocolDiv == QLatin1String("0200") ? QStringLiteral("01") : QStringLiteral("02");
    row.TRACKII = ansi::left(r.Filler, 37);
    row.POINT = ansi::toNumber(s.TotalPrice);
    row.BPOINT = ansi::toNumber(s.TaxPrice);
    row.GPOINT = ansi::toNumber(s.SupplyPrice);
    row.NPOINT = ansi::toNumber(s.TaxFreePrice);
    row.ONPOINT = ansi::toNumber(s.ServicePrice);
    row.OGPOINT = ansi::toNumber(s.TradeValue);
    // VanFee receives the POS number parsed above.
    row.VanFee = pos;
    return storeCashReceiptRow(store, row, cancelledKey);
}

bool KsnetAdapter::UnLoadDll()
{
    KsnetClient &client = m_client;
    SetErrorLog(QStringLiteral("UnLoadDll:"));
    const bool held = m_holdsLibrary;
    // The hold is given up first, so the holder count below reflects only other exchanges.
    m_holdsLibrary = false;
    if (held)
        --client.m_holders;
    // With another holder left, the pending call and the signature files are left alone. The
    // return value tells whether this exchange had held the library.
    if (client.m_holders > 0) {
        // another exchange holds the library: its call and its signature are not this one's to end
        SetErrorLog(QStringLiteral("UnLoadDll:held by another run"));
        return held;
    }
    // The library is aborted and awaited before the sign files are deleted.
    client.AbortPending();
    SetErrorLog(QStringLiteral("UnLoadDll:Key-ESCAPE"));
    const bool ended = client.waitForPending(client.m_abortGrace);
    const QString sign = Paths::programFile(QStringLiteral("sign.bmp"));
    if (QFile::exists(sign)) {
        QFile::remove(sign);
        SetErrorLog(QStringLiteral("UnLoadDll:Del Sign.bmp"));
    }
    const QString check = Paths::programFile(QStringLiteral("sign_check.bmp"));
    if (QFile::exists(check)) {
        QFile::remove(check);
        SetErrorLog(QStringLiteral("UnLoadDll:Del Sign_check.bmp"));
    }
    // The sign files are removed even when the library is already gone.
    if (!client.isLoaded())
        return false;
    // The wait above ran an event loop, in which another run could take the library, so the holder
    // count is checked again.
    if (client.m_holders > 0) // an exchange took it while the abort was awaited
        return held;
    if (!ended) {
        // Freeing a library that still runs a call would pull the code from under it: it is
        // freed when that call ends.
        SetErrorLog(QStringLiteral("UnLoadDll:call still pending, library kept"));
        // Marks the library to be freed by whichever of lateAnswer or letGo runs once the call
        // ends.
        client.m_freeWhenIdle = true;
        return false;
    }
    client.freeLibrary();
    return true;
}
