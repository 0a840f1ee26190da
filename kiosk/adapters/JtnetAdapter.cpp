/*
 * Builds, sends and parses JTNet's fixed-width messages for card and cash-receipt approvals and
 * cancels through the library's single entry FN_JTDMAUTHREQ, then turns the answers into stored
 * approval rows. The common header and the request and answer structures are shared state:
 * JTVAN_InitProtocol resets them to padded defaults, FillRequest writes amounts and
 * original-approval fields, and JTVAN_SendProtocol serialises them, calls the library while
 * holding the client's turn lock, and cuts the answer back into fields. answer, answerCode and the
 * DataSave methods only read what the last send left, so InitProtocol must come before FillRequest
 * and the send, and those readers are meaningful only after it.
 */
#include "adapters/JtnetAdapter.h"

#include "adapters/AdapterCommon.h"
#include "adapters/AnsiField.h"
#include "adapters/ClientCall.h"
#include "adapters/VanNetworks.h"
#include "core/runtime/Clock.h"
#include "core/settings/Settings.h"
#include "core/runtime/Log.h"

#include <QRegularExpression>
#include <cstring>
#include <mutex>
#include <vector>

using vancommon::fillCashReceiptCommon;
using vancommon::fillVanRowCommon;
using vancommon::blanks;
using vancommon::trimBytes;

namespace {

// Default for every 9-wide amount and point field, in requests and answers alike.
const QString kZero9 = QStringLiteral("000000000");
// Message answer() gives when the library answered but the answer carried no message.
const QString kBadAnswer = QStringLiteral("기타 응답데이터 오류");
// Message for a call that never completed: library failure, no answer, or the client's turn not
// obtained.
const QString kCallFailed = QStringLiteral("호출실패");

// One answer field: where to store it, its position counted from 1 (TCode takes 1 to 4 and TID
// starts at 5), its width, and whether it is trimmed.
struct Field
{
    QString *target;
    int pos, width;
    bool trimmed;
};

// Copies each listed field out of the answer in the order given; fields not listed keep the values
// InitProtocol set.
void cut(const QByteArray &answer, std::initializer_list<Field> fields)
{
    for (const Field &f : fields)
        *f.target = vancommon::answerField(answer, f.pos, f.width, f.trimmed);
}

} // namespace

// Read into m_posSerial once the library loads; it fills POS_Serial in every card request.
QString jtnetPosSerialSetting()
{
    return settings().JTNetPosSerial;
}

JtnetClient::JtnetClient()
    : VanClient(QStringLiteral("JTPosSeqDmDll.dll"))
{
}

// Uses the shared JTNet client, so every adapter made this way waits on that client's one turn
// lock.
JtnetAdapter::JtnetAdapter()
    : JtnetAdapter(networkClient<JtnetClient>(VanNetwork::JTNet))
{
}

JtnetAdapter::JtnetAdapter(JtnetClient &client)
    : m_client(client)
    , m_library(client.libraryName())
{
}

JtnetAdapter::~JtnetAdapter() = default;

// Loading fails unless FN_JTDMAUTHREQ is found; on failure the function pointer and m_posSerial
// keep their previous values.
bool JtnetAdapter::JTVAN_LoadDll()
{
    if (!m_library.load({QStringLiteral("FN_JTDMAUTHREQ")}))
        return false;
    JTVAN_InitExternalFunction();
    m_posSerial = jtnetPosSerialSetting();
    return true;
}

bool JtnetAdapter::JTVAN_UnLoadDll()
{
    // Cleared before unloading so that JTVAN_SendProtocol refuses to call into a library that is
    // gone.
    JTVan_FN_JTDMAUTHREQ = nullptr;
    return m_library.unload();
}

void JtnetAdapter::JTVAN_InitExternalFunction()
{
    JTVan_FN_JTDMAUTHREQ = reinterpret_cast<AuthFn>(m_library.symbol("FN_JTDMAUTHREQ"));
}

void JtnetAdapter::JTVAN_InitProtocol(int kind, const AdapterContext &ctx)
{
    auto &h = JTVAN_COMMON_PROTOCOL;
    // Card approval and cancel get 1010 and 1050, cash 5010 and 5050; any other kind leaves the
    // previous TCode in place.
    switch (kind) {
    case kCardApproval: h.TCode = QStringLiteral("1010"); break;
    case kCardCancel: h.TCode = QStringLiteral("1050"); break;
    case kCashApproval: h.TCode = QStringLiteral("5010"); break;
    case kCashCancel: h.TCode = QStringLiteral("5050"); break;
    default: break;
    }
    h.TID = ansi::padRight(ctx.TermNO, 10);
    // POS number plus the time of day, padded to 12: POS "01" at 14:03:05 gives "01140305"
    // followed by four blanks.
    h.Tran_Serial = ansi::padRight(ctx.CurPosNO + Clock::now().toString(QStringLiteral("HHmmss")), 12);
    h.Tran_DateTime = Clock::now().toString(QStringLiteral("yyMMddHHmmss"));

    auto &c = JTVAN_SND_CARD_PROTOCOL;
    c.wcc = blanks(1);
    c.TRACKII = blanks(100);
    c.Halbu = QStringLiteral("00");
    c.TAMT = c.Tax_AMT = c.Sfee_AMT = c.Free_AMT = kZero9;
    c.KRW = QStringLiteral("KRW");
    c.Ori_Date = blanks(6);
    c.Ori_AuthNo = blanks(12);
    c.Ori_SerialNo = blanks(12);
    // Three characters wide; every other default here is blanks of the field's width.
    c.FallBack_info = QStringLiteral("Y  ");
    c.Pay_info = blanks(2);
    c.Service_code = blanks(8);
    c.Pass = blanks(18);
    c.Oil_info = blanks(24);
    c.Down_Reg = blanks(10);
    c.POS_Serial = ansi::padRight(m_posSerial, 16);
    c.Add_info1 = blanks(32);
    c.Add_info2 = blanks(128);
    c.Reserved = blanks(64);
    // Signature requested by default; FillRequest drops it for small totals.
    c.Sign_Flag = QStringLiteral("Y");
    c.CR = QStringLiteral("\r");

    auto &k = JTVAN_SND_CASH_PROTOCOL;
    k.wcc = blanks(1);
    k.TRACKII = blanks(100);
    k.TAMT = k.Tax_AMT = k.Sfee_AMT = k.Free_AMT = kZero9;
    k.g_gubun = blanks(1);
    k.Ori_Date = blanks(6);
    k.Ori_AuthNo = blanks(12);
    k.Cancel_code = blanks(1);
    k.Down_Reg = blanks(10);
    k.Add_info1 = blanks(16);
    k.Add_info2 = blanks(32);
    k.Add_info3 = blanks(128);
    k.CR = QStringLiteral("\r");

    // The answers: blanks of each width, nine zeros for amounts and points; AuthNo and
    // AuthDate stay until an approved answer replaces them.
    auto &rc = JTVAN_RCV_CARD_PROTOCOL;
    const QString cardAuthNo = rc.AuthNo, cardAuthDate = rc.AuthDate;
    // Reset to empty first so fields not named below cannot carry over from the previous answer.
    rc = {};
    rc.TCode = blanks(4), rc.TID = blanks(10), rc.Tran_Serial = blanks(12), rc.SW_Version = blanks(10);
    rc.HW_Serial = blanks(10), rc.KTC_Info = blanks(32), rc.TranDateTime = blanks(12), rc.filler = blanks(5);
    rc.Packet_Type = blanks(1), rc.ErrCode = blanks(4), rc.Msg = blanks(36), rc.MerNo = blanks(15);
    rc.PurchaseCard_cd = blanks(4), rc.PurchaseCard = blanks(20), rc.issueCard_cd = blanks(4);
    rc.IssueCard = blanks(20), rc.CardGB = blanks(2), rc.MaeipGB = blanks(1), rc.EMV_Opt = blanks(1);
    rc.Paperless = blanks(1);
    rc.SaleAmt = rc.BPoint = rc.Point = rc.NPoint = rc.GiftPoint = rc.CardPoint = kZero9;
    rc.PointInfo = blanks(60), rc.Addinfo1 = blanks(16), rc.Addinfo2 = blanks(64), rc.Addinfo3 = blanks(128);
    rc.CardNo = blanks(20);
    rc.Msg1 = rc.Msg2 = rc.Msg3 = rc.Msg4 = rc.Msg5 = rc.Msg6 = blanks(28);
    rc.EMV = blanks(400);
    rc.CR = QStringLiteral("\r");
    rc.AuthNo = cardAuthNo, rc.AuthDate = cardAuthDate;

    auto &rk = JTVAN_RCV_CASH_PROTOCOL;
    const QString cashAuthNo = rk.AuthNo, cashAuthDate = rk.AuthDate;
    rk = {};
    rk.TCode = blanks(4), rk.TID = blanks(10), rk.Tran_Serial = blanks(12), rk.SW_Version = blanks(10);
    rk.HW_Serial = blanks(10), rk.KTC_Info = blanks(32), rk.TranDateTime = blanks(12), rk.filler = blanks(5);
    rk.Packet_Type = blanks(1), rk.ErrCode = blanks(4), rk.Msg = blanks(36), rk.title = blanks(20);
    rk.BPoint = rk.Point = rk.NPoint = kZero9;
    rk.PointInfo = blanks(60), rk.Addinfo1 = blanks(16), rk.Addinfo2 = blanks(64), rk.Addinfo3 = blanks(128);
    rk.CardNo = blanks(20);
    rk.Msg1 = rk.Msg2 = rk.Msg3 = rk.Msg4 = rk.Msg5 = rk.Msg6 = blanks(28);
    rk.CR = QStringLiteral("\r");
    rk.AuthNo = cashAuthNo, rk.AuthDate = cashAuthDate;

    // Until a send succeeds, answerCode is empty and answer() never reports approval.
    m_sendOk = false;
    m_result = 0;
}

void JtnetAdapter::FillRequest(const VanRequest &r)
{
    // The full total, unpadded; the stored rows take TOTAMOUNT and POINT from it.
    JTVAN_COMMON_PROTOCOL.TAMT = QString::number(r.total);
    // JTNet's TAMT is the amount without VAT and service charge: the tax-free part stays in it.
    const QString tamt = ansi::zeroPad(r.total - r.vat - r.service, 9);
    const bool cancel = isCancelKind(r.kind);
    if (isCardKind(r.kind)) {
        auto &c = JTVAN_SND_CARD_PROTOCOL;
        // A cancel resends the original's instalment text as given; an approval pads the count, so
        // 3 becomes "03".
        c.Halbu = cancel ? r.monthDiv : ansi::zeroPad(r.installment, 2);
        c.TAMT = tamt;
        c.Tax_AMT = ansi::zeroPad(r.vat, 9);
        c.Sfee_AMT = ansi::zeroPad(r.service, 9);
        c.Free_AMT = ansi::zeroPad(r.taxFree, 9);
        if (cancel) {
            // Drops the century, leaving six digits from an eight-digit date such as yyyyMMdd.
            c.Ori_Date = r.approvalDate.mid(2, 6);
            c.Ori_AuthNo = ansi::padRight(r.approvalNo, 12);
        }
        // Totals of 50000 or less go without a signature.
        if (r.total <= 50000)
            c.Sign_Flag = QStringLiteral("N");
    } else if (isCashKind(r.kind)) {
        auto &k = JTVAN_SND_CASH_PROTOCOL;
        const QString id = ansi::trim(r.identity);
        // With no identity, wcc and TRACKII stay blank as InitProtocol left them.
        if (!id.isEmpty()) {
            k.wcc = QStringLiteral("K");
            // Two-digit length of identity plus one, the identity, then "=": an 11-character
            // identity gives "12" + identity + "=", padded to 100.
            k.TRACKII = ansi::padRight(ansi::zeroPad(ansi::length(id) + 1, 2) + id + QLatin1Char('='), 100);
        }
        k.TAMT = tamt;
        k.Tax_AMT = ansi::zeroPad(r.vat, 9);
        k.Sfee_AMT = ansi::zeroPad(r.service, 9);
        k.Free_AMT = ansi::zeroPad(r.taxFree, 9);
        k.g_gubun = r.purpose;
        if (cancel) {
            k.Ori_Date = r.approvalDate.mid(2, 6);
            k.Ori_AuthNo = ansi::padRight(r.approvalNo, 12);
            // Only cancels set it; approvals keep the blank Cancel_code.
            k.Cancel_code = QStringLiteral("1");
        }
    }
}

// Only a card approval (1010) yields a reference: its trimmed serial and the 12-digit send time,
// which FillUnansweredCancel needs to cancel it later.
QHash<QString, QString> JtnetAdapter::requestReference() const
{
    const auto &h = JTVAN_COMMON_PROTOCOL;
    if (h.TCode != QLatin1String("1010"))
        return {};
    return {{QStringLiteral("serial"), ansi::trim(h.Tran_Serial)}, {QStringLiteral("sent"), h.Tran_DateTime}};
}

bool JtnetAdapter::FillUnansweredCancel(const VanRequest &original, const QHash<QString, QString> &reference)
{
    const QString serial = reference.value(QStringLiteral("serial")).trimmed();
    const QString sent = reference.value(QStringLiteral("sent")).trimmed();
    static const QRegularExpression sentDate(QStringLiteral("^\\d{12}$"));
    // Refuses unless the serial fits 12 characters, the send time is exactly 12 digits, the
    // original was a card request, and InitProtocol already set up a card cancel (1050).
    if (serial.isEmpty() || ansi::length(serial) > 12 || !sentDate.match(sent).hasMatch() || !isCardKind(original.kind)
        || JTVAN_COMMON_PROTOCOL.TCode != QLatin1String("1050"))
        return false;
    VanRequest cancel = original;
    cancel.kind = kCardCancel;
    cancel.monthDiv = ansi::zeroPad(original.installment, 2);
    cancel.approvalNo.clear();
    // "20" is added so that FillRequest's mid(2, 6) gets back exactly the six date digits of the
    // send time.
    cancel.approvalDate = QStringLiteral("20") + sent.left(6);
    FillRequest(cancel);
    // Set after FillRequest, which never writes Ori_SerialNo; with no approval number, the
    // original serial identifies the request.
    JTVAN_SND_CARD_PROTOCOL.Ori_SerialNo = ansi::padRight(serial, 12);
    return true;
}

QString JtnetAdapter::answerCode(int kind) const
{
    // Empty when no send succeeded or the kind is unknown, so a stale code is never read.
    if (!m_sendOk || !isKnownKind(kind))
        return {};
    return ansi::trim(isCardKind(kind) ? JTVAN_RCV_CARD_PROTOCOL.ErrCode : JTVAN_RCV_CASH_PROTOCOL.ErrCode);
}

QByteArray JtnetAdapter::buildRequest(int kind, bool forLog) const
{
    const auto &h = JTVAN_COMMON_PROTOCOL;
    // Fields are joined in the wire order with no separators, so each must already have its exact
    // width.
    QString text = h.TCode + h.TID + h.Tran_Serial + h.Tran_DateTime;
    if (isCardKind(kind)) {
        const auto &c = JTVAN_SND_CARD_PROTOCOL;
        for (
            const QString *f :
            {&c.wcc,       &c.TRACKII,    &c.Halbu,        &c.TAMT,          &c.Tax_AMT,   &c.Sfee_AMT,     &c.KRW,
             &c.Ori_Date,  &c.Ori_AuthNo, &c.Ori_SerialNo, &c.FallBack_info, &c.Pay_info,  &c.Service_code, &c.Free_AMT,
             &c.Pass,      &c.Oil_info,   &c.Down_Reg,     &c.POS_Serial,    &c.Add_info1, &c.Add_info2,    &c.Reserved,
             &c.Sign_Flag, &c.CR})
            text += (forLog && f == &c.TRACKII) ? ansi::padRight(maskSensitive(ansi::trim(c.TRACKII)), 100) : *f;
    } else if (isCashKind(kind)) {
        const auto &k = JTVAN_SND_CASH_PROTOCOL;
        QString track = k.TRACKII;
        if (forLog) {
            // "NN" + identity number + "=": only the number is masked, so its last four show
            QString id = ansi::trim(k.TRACKII);
            // Example: "12" + 11 digits + "=" keeps "12" and "=", masking only the 11 digits;
            // anything else is masked whole.
            if (id.endsWith(QLatin1Char('=')) && id.size() > 2)
                track = ansi::padRight(id.left(2) + maskSensitive(id.mid(2, id.size() - 3)) + QLatin1Char('='), 100);
            else
                track = ansi::padRight(maskSensitive(id), 100);
        }
        for (const QString *f : std::initializer_list<const QString *>{
                 &k.wcc, &track, &k.TAMT, &k.Tax_AMT, &k.Sfee_AMT, &k.g_gubun, &k.Ori_Date, &k.Ori_AuthNo,
                 &k.Cancel_code, &k.Free_AMT, &k.Down_Reg, &k.Add_info1, &k.Add_info2, &k.Add_info3, &k.CR})
            text += *f;
    }
    return ansi::bytes(text);
}

QByteArray JtnetAdapter::JTVAN_SetProtocol(int kind) const
{
    return buildRequest(kind, false);
}

// Each send starts from NotSent with no result; the answer pointers stay null for an unknown kind,
// so then only the log is written.
bool JtnetAdapter::JTVAN_SendProtocol(int kind)
{
    m_sendOk = false;
    m_result = 0;
    m_end = VanEnd::NotSent;
    QString *errCode = nullptr;
    QString *msg = nullptr;
    if (isCardKind(kind))
        errCode = &JTVAN_RCV_CARD_PROTOCOL.ErrCode, msg = &JTVAN_RCV_CARD_PROTOCOL.Msg;
    else if (isCashKind(kind))
        errCode = &JTVAN_RCV_CASH_PROTOCOL.ErrCode, msg = &JTVAN_RCV_CASH_PROTOCOL.Msg;
    if (!m_library.isLoaded() || !JTVan_FN_JTDMAUTHREQ) {
        if (msg)
            *msg = QString::fromUtf8(kModuleLoadFailed);
        return false;
    }
    const QByteArray text = JTVAN_SetProtocol(kind);
    // The request must be shorter than the buffer, which keeps at least one zero byte after it in
    // the zero-filled request buffer.
    if (text.size() >= kBufferSize) {
        if (msg)
            *msg = QStringLiteral("요청 전문 데이터 오류");
        return false;
    }
    // Logged from the masked form, with the carriage return removed so the entry stays on one
    // line.
    QString logLine = QStringLiteral("JTNet 요청(%1): ").arg(kind) + ansi::text(buildRequest(kind, true));
    logLine.replace(QLatin1Char('\r'), QString());
    SetErrorLog(logLine);

    std::vector<char> request(kBufferSize, 0);
    std::vector<char> answer(kBufferSize, 0);
    std::memcpy(request.data(), text.constData(), size_t(text.size()));
    std::unique_lock<std::timed_mutex> myTurn(m_client.m_turn, std::defer_lock);
    // If the turn cannot be had in time, m_end stays NotSent: the request is known never to have
    // left.
    if (!myTurn.try_lock_for(std::chrono::seconds(kTurnWaitSeconds))) {
        SetErrorLog(QStringLiteral("JTNet: the client stayed busy with another call, not sent"));
        if (msg)
            *msg = kCallFailed;
        return false;
    }
    // Set before the call so that an interrupted or unclear call leaves the outcome unknown.
    m_end = VanEnd::NoWord;
    m_result = JTVan_FN_JTDMAUTHREQ(request.data(), int32_t(text.size()), answer.data(), kClientWaitSeconds);
    // Trailing bytes are trimmed and the first four dropped; the field positions in
    // JTVAN_SetRcvProtocol count from what remains.
    const QByteArray rest = trimBytes(clientcall::readAnswer(answer.data(), kBufferSize)).mid(4);
    // Only a result of 1 counts as answered: "0000" means approved, any other four letters or
    // digits refused, anything else stays unknown.
    if (m_result == 1) {
        JTVAN_SetRcvProtocol(kind, rest);
        m_sendOk = true;
        if (errCode) {
            const QString code = ansi::trim(*errCode);
            static const QRegularExpression readable(QStringLiteral("^[0-9A-Za-z]{4}$"));
            m_end = code == QLatin1String("0000")     ? VanEnd::Approved
                    : readable.match(code).hasMatch() ? VanEnd::Refused
                                                      : VanEnd::NoWord;
        }
    } else if (errCode) {
        *errCode = ansi::text(ansi::cutField(rest, 4, 4));
        *msg = ansi::trim(ansi::text(ansi::cutField(rest, 8, 100)));
    }
    const bool card = isCardKind(kind);
    SetErrorLog(
        QStringLiteral("JTNet 응답(%1): 결과=%2 코드=%3 %4 승인=%5 번호=%6")
            .arg(kind)
            .arg(m_result)
            .arg(errCode ? *errCode : QString(), msg ? *msg : QString(),
                 card ? JTVAN_RCV_CARD_PROTOCOL.AuthNo : JTVAN_RCV_CASH_PROTOCOL.AuthNo,
                 maskSensitive(ansi::trim(card ? JTVAN_RCV_CARD_PROTOCOL.CardNo : JTVAN_RCV_CASH_PROTOCOL.CardNo))));
    return m_sendOk;
}

void JtnetAdapter::JTVAN_SetRcvProtocol(int kind, const QByteArray &a)
{
    // An empty answer leaves every field as InitProtocol reset it.
    if (a.isEmpty())
        return;
    if (isCardKind(kind)) {
        auto &r = JTVAN_RCV_CARD_PROTOCOL;
        cut(a, {{&r.TCode, 1, 4, false},
                {&r.TID, 5, 10, false},
                {&r.Tran_Serial, 15, 12, true},
                {&r.SW_Version, 27, 10, true},
                {&r.HW_Serial, 37, 10, true},
                {&r.KTC_Info, 47, 32, true},
                {&r.TranDateTime, 79, 12, false},
                {&r.filler, 91, 5, true},
                {&r.Packet_Type, 96, 1, false},
                {&r.ErrCode, 97, 4, false},
                {&r.Msg, 101, 36, true},
                {&r.MerNo, 137, 15, true},
                {&r.PurchaseCard_cd, 152, 4, true},
                {&r.PurchaseCard, 156, 20, true},
                {&r.issueCard_cd, 176, 4, true},
                {&r.IssueCard, 180, 20, true},
                {&r.CardGB, 200, 2, false},
                {&r.MaeipGB, 202, 1, false},
                {&r.EMV_Opt, 203, 1, false},
                {&r.Paperless, 204, 1, false},
                {&r.SaleAmt, 205, 9, false},
                {&r.BPoint, 214, 9, false},
                {&r.Point, 223, 9, false},
                {&r.NPoint, 232, 9, false},
                {&r.GiftPoint, 241, 9, false},
                {&r.CardPoint, 250, 9, false},
                {&r.PointInfo, 259, 60, true},
                {&r.Addinfo1, 319, 16, true},
                {&r.Addinfo2, 335, 64, true},
                {&r.Addinfo3, 399, 128, true},
                {&r.CardNo, 527, 20, true},
                {&r.Msg1, 547, 28, true},
                {&r.Msg2, 575, 28, true},
                {&r.Msg3, 603, 28, true},
                {&r.Msg4, 631, 28, true},
                {&r.Msg5, 659, 28, true},
                {&r.Msg6, 687, 28, true},
                {&r.EMV, 715, 400, true}});
        // Only an approval carries the number and date, taken from the front of Msg; otherwise the
        // previous values kept by InitProtocol stay.
        if (ansi::trim(r.ErrCode) == QLatin1String("0000"))
            takeApproval(r.Msg, &r.AuthNo, &r.AuthDate);
    } else if (isCashKind(kind)) {
        auto &r = JTVAN_RCV_CASH_PROTOCOL;
        // Cash answer layout; after Msg its fields are kept untrimmed, unlike most of the card
        // fields.
        cut(a, {{&r.TCode, 1, 4, false},          {&r.TID, 5, 10, false},        {&r.Tran_Serial, 15, 12, true},
                {&r.SW_Version, 27, 10, true},    {&r.HW_Serial, 37, 10, true},  {&r.KTC_Info, 47, 32, true},
                {&r.TranDateTime, 79, 12, false}, {&r.filler, 91, 5, true},      {&r.Packet_Type, 96, 1, false},
                {&r.ErrCode, 97, 4, false},       {&r.Msg, 101, 36, true},       {&r.title, 137, 20, false},
                {&r.BPoint, 157, 9, false},       {&r.Point, 166, 9, false},     {&r.NPoint, 175, 9, false},
                {&r.PointInfo, 184, 60, false},   {&r.Addinfo1, 244, 16, false}, {&r.Addinfo2, 260, 64, false},
                {&r.Addinfo3, 324, 128, false},   {&r.CardNo, 452, 20, false},   {&r.Msg1, 472, 28, false},
                {&r.Msg2, 500, 28, false},        {&r.Msg3, 528, 28, false},     {&r.Msg4, 556, 28, false},
                {&r.Msg5, 584, 28, false},        {&r.Msg6, 612, 28, false}});
        if (ansi::trim(r.ErrCode) == QLatin1String("0000"))
            takeApproval(r.Msg, &r.AuthNo, &r.AuthDate);
    }
}

void JtnetAdapter::takeApproval(const QString &msg, QString *authNo, QString *authDate)
{
    // The number and the date lead the trimmed message, 12 characters each: a message too short
    // for both lacks the number (a blank one was trimmed away, and the date would read as it).
    const QString m = ansi::trim(msg);
    // Measured in bytes, not characters; with fewer than 24 both values are cleared.
    const bool whole = ansi::bytes(m).size() >= 24;
    *authNo = whole ? ansi::trim(ansi::mid(m, 1, 12)) : QString();
    *authDate = whole ? ansi::trim(ansi::mid(m, 13, 12)) : QString();
}

VanAnswer JtnetAdapter::answer(int kind) const
{
    VanAnswer a;
    const bool card = isCardKind(kind);
    const QString &errCode = card ? JTVAN_RCV_CARD_PROTOCOL.ErrCode : JTVAN_RCV_CASH_PROTOCOL.ErrCode;
    const QString &msg = card ? JTVAN_RCV_CARD_PROTOCOL.Msg : JTVAN_RCV_CASH_PROTOCOL.Msg;
    // Only an answered request counts: a failed call's bytes 5 to 8 are never an approval.
    a.approved = m_sendOk && isKnownKind(kind) && m_end == VanEnd::Approved;
    a.message = ansi::trim(msg);
    if (!a.approved && a.message.isEmpty())
        a.message = m_sendOk ? kBadAnswer : kCallFailed;
    if (card) {
        const auto &r = JTVAN_RCV_CARD_PROTOCOL;
        a.approvalNo = r.AuthNo;
        // The 12-character date gets the century, giving 14 digits; with no approval it is just
        // "20".
        a.dateTime = QStringLiteral("20") + r.AuthDate;
        a.monthDiv = JTVAN_SND_CARD_PROTOCOL.Halbu;
        a.cardName = r.PurchaseCard;
        a.cardNo = ansi::trim(r.CardNo);
    } else {
        const auto &r = JTVAN_RCV_CASH_PROTOCOL;
        a.approvalNo = r.AuthNo;
        a.dateTime = QStringLiteral("20") + r.AuthDate;
        // For cash, the receipt purpose code takes the instalment slot and its name the card name.
        a.monthDiv = JTVAN_SND_CASH_PROTOCOL.g_gubun;
        a.cardName = cashReceiptPurposeName(JTVAN_SND_CASH_PROTOCOL.g_gubun);
        a.cardNo = ansi::trim(r.CardNo);
    }
    return a;
}

int JtnetAdapter::JTVANCreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey)
{
    const auto &h = JTVAN_COMMON_PROTOCOL;
    const auto &s = JTVAN_SND_CARD_PROTOCOL;
    const auto &r = JTVAN_RCV_CARD_PROTOCOL;
    VanRow row;
    fillVanRowCommon(row, ctx);
    // CB for a card approval, CD for any other TCode, including the cancel.
    row.TRS = h.TCode == QLatin1String("1010") ? QStringLiteral("CB") : QStringLiteral("CD");
    row.TERMNO = h.TID;
    // First six characters of the answer's date and time, prefixed with the century.
    row.CustNo = QStringLiteral("20") + ansi::trim(ansi::left(r.TranDateTime, 6));
    row.SERINO = ansi::trim(r.Tran_Serial);
    row.SALEDATE = QStringLiteral("20") + ansi::trim(r.TranDateTime);
    row.MESSAGE1 = ansi::trim(ansi::left(r.Msg1, 28));
    row.MESSAGE2 = ansi::trim(ansi::left(r.Msg2, 28));
    row.PASSNO = ansi::trim(ansi::left(r.AuthNo, 12));
    row.CRDKND = ansi::trim(ansi::left(r.PurchaseCard, 20));
    row.SNDCOD = ansi::left(r.PurchaseCard_cd, 4);
    row.RCVNAM = ansi::trim(ansi::left(r.IssueCard, 14));
    row.RCVCOD = ansi::left(r.issueCard_cd, 4);
    row.SHOPNO = ansi::trim(ansi::left(r.MerNo, 15));
    // Service charge then tax-free amount, 9 digits each, 18 in all.
    row.WRKKEY = ansi::zeroPadText(s.Sfee_AMT, 9) + ansi::zeroPadText(s.Free_AMT, 9);
    row.NOTICE = ansi::trim(ansi::left(r.Msg3, 28));
    row.TRKDATA = r.CardNo;
    row.MONTHDIV = s.Halbu;
    // The full total from the header; SRVAMOUNT holds the VAT sent.
    row.TOTAMOUNT = ansi::zeroPadText(h.TAMT, 9);
    row.SRVAMOUNT = ansi::zeroPadText(s.Tax_AMT, 9);
    return storeVanRow(store, row, cancelledKey);
}

int JtnetAdapter::JTVANCashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey)
{
    const auto &h = JTVAN_COMMON_PROTOCOL;
    const auto &s = JTVAN_SND_CASH_PROTOCOL;
    const auto &r = JTVAN_RCV_CASH_PROTOCOL;
    CashReceiptRow row;
    fillCashReceiptCommon(row, ctx);
    row.INPUTDT = QStringLiteral("20") + ansi::trim(ansi::left(r.TranDateTime, 6));
    row.OGMZNO = ansi::left(h.TID, 8);
    row.CARDNO = ansi::trim(ansi::left(r.CardNo, 16));
    // The six characters after the date part of the answer's date and time; GRTM repeats them.
    row.SERIALNO = ansi::trim(ansi::mid(r.TranDateTime, 7, 6));
    row.GRTM = row.SERIALNO;
    row.APPRNO = r.AuthNo;
    // 01 for a cash approval (5010), 02 for any other TCode.
    row.APPRGB = h.TCode == QLatin1String("5010") ? QStringLiteral("01") : QStringLiteral("02");
    row.TRACKII = ansi::left(r.CardNo, 37);
    // The point columns carry amounts: POINT the total, BPOINT the VAT, GPOINT the amount without
    // VAT and service, NPOINT the tax-free part, OGPOINT the purpose code, ONPOINT the service
    // charge.
    row.POINT = ansi::toNumber(h.TAMT);
    row.BPOINT = ansi::toNumber(s.Tax_AMT);
    row.GPOINT = ansi::toNumber(s.TAMT);
    row.NPOINT = ansi::toNumber(s.Free_AMT);
    row.OGPOINT = ansi::toNumber(s.g_gubun);
    row.ONPOINT = ansi::toNumber(s.Sfee_AMT);
    return storeCashReceiptRow(store, row, cancelledKey);
}
