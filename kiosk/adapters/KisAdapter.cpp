/*
 * Drives the KIS agent control through a C library loaded for one run. The calls go in order:
 * LoadClient loads the library, resolves its exports and creates the agent; InitProtocol empties
 * both records; FillRequest turns a VanRequest into the send record's text fields; SendProtocol
 * puts those fields into the agent, runs the approval and reads back the result. After that,
 * answer() or a saver reads the records and m_end, and UnloadClient or the destructor frees the
 * agent and then the library. m_end and m_approved carry the last exchange's outcome.
 */
#include "adapters/KisAdapter.h"
#include "adapters/VanNetworks.h"

#include <QRegularExpression>

#include "adapters/AdapterCommon.h"
#include "adapters/AnsiField.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Paths.h"

#include <vector>

using vancommon::fillCashReceiptCommon;
using vancommon::fillVanRowCommon;

namespace {

// These names are passed to the load and then resolved one by one in KIS_InitExternalFunction, so
// this list and the casts there must stay in step.
const QStringList kExports = {QStringLiteral("KisPosAgent_Create"),  QStringLiteral("KisPosAgent_Free"),
                              QStringLiteral("KisPosAgent_PutText"), QStringLiteral("KisPosAgent_PutShort"),
                              QStringLiteral("KisPosAgent_GetText"), QStringLiteral("KisPosAgent_GetShort"),
                              QStringLiteral("KisPosAgent_Init"),    QStringLiteral("KisPosAgent_KIS_Approval")};

constexpr int kTextBuffer = 1024; // UTF-16 units; a longer property is cut

} // namespace

// Takes the client from the KIS network row; only its library name is kept, as the next
// constructor shows.
KisAdapter::KisAdapter()
    : KisAdapter(networkRow(VanNetwork::KIS)->client)
{
}

KisAdapter::KisAdapter(VanClient &client)
    : m_library(client.libraryName())
{
}

KisAdapter::~KisAdapter()
{
    // Frees a live agent and its library; does nothing when no agent was created.
    KIS_Unload();
}

bool KisAdapter::KIS_InitExternalFunction()
{
    KIS_Unload(); // a run that was not ended must not leave its control behind
    if (!m_library.load(kExports))
        return false;
    m_create = reinterpret_cast<KisPosAgent_Create_t>(m_library.symbol("KisPosAgent_Create"));
    m_free = reinterpret_cast<KisPosAgent_Free_t>(m_library.symbol("KisPosAgent_Free"));
    m_putText = reinterpret_cast<KisPosAgent_PutText_t>(m_library.symbol("KisPosAgent_PutText"));
    m_putShort = reinterpret_cast<KisPosAgent_PutShort_t>(m_library.symbol("KisPosAgent_PutShort"));
    m_getText = reinterpret_cast<KisPosAgent_GetText_t>(m_library.symbol("KisPosAgent_GetText"));
    m_getShort = reinterpret_cast<KisPosAgent_GetShort_t>(m_library.symbol("KisPosAgent_GetShort"));
    m_init = reinterpret_cast<KisPosAgent_Init_t>(m_library.symbol("KisPosAgent_Init"));
    m_approval = reinterpret_cast<KisPosAgent_KIS_Approval_t>(m_library.symbol("KisPosAgent_KIS_Approval"));
    // When creation fails the library is released at once and kisAgent stays null, so KIS_Unload
    // later has nothing to do.
    kisAgent = m_create();
    if (!kisAgent) {
        m_library.unload();
        return false;
    }
    return true;
}

bool KisAdapter::KIS_Unload()
{
    // The agent is freed before the library is unloaded, because m_free lives in that library.
    if (!kisAgent)
        return false;
    m_free(kisAgent);
    kisAgent = nullptr;
    m_library.unload();
    return true;
}

void KisAdapter::KIS_InitProtocol(int)
{
    // Each exchange starts from empty records, so a cancel's original date and number never carry
    // over into a later approval; KIS_SendProtocol puts them only when the date is set.
    KIS_SND_PROTOCOL = {};
    KIS_RCV_PROTOCOL = {};
    m_approved = false;
}

void KisAdapter::FillRequest(const VanRequest &q)
{
    auto &s = KIS_SND_PROTOCOL;
    // Indexed by kind, so isKnownKind must admit only indices 0 to 3; the savers read D1 as a card
    // approval and CC as a cash-receipt issue.
    static const char *const codes[4] = {"D1", "D2", "CC", "CR"};
    if (!isKnownKind(q.kind))
        return;
    const bool cancel = isCancelKind(q.kind);
    s.inTranCode = QLatin1String(codes[q.kind]);
    s.inTranAmt = QString::number(q.total);
    s.inVatAmt = QString::number(q.vat);
    s.inSvcAmt = QString::number(q.service);
    s.inSupplyPrice = QString::number(q.supply);
    s.inTaxFreePrice = QString::number(q.taxFree);
    if (isCardKind(q.kind)) {
        // A card approval pads the installment to two digits (3 gives "03"); a cancel passes the
        // original monthDiv as it stands.
        s.inInstallment = cancel ? q.monthDiv : ansi::zeroPad(q.installment, 2);
        if (cancel)
            s.inOrgAuthNo = ansi::padRight(q.approvalNo, 12);
    } else {
        // For cash receipts the installment field carries "0" followed by the purpose, so purpose
        // "1" gives "01"; the cash saver later stores it as a number.
        s.inInstallment = QStringLiteral("0") + q.purpose;
        if (cancel)
            s.inOrgAuthNo = ansi::trim(q.approvalNo);
        if (!q.identity.isEmpty())
            s.inCashAuthId = q.identity;
        m_purpose = q.purpose;
    }
    if (cancel)
        s.inOrgAuthDate = q.approvalDate.mid(2, 6);
}

bool KisAdapter::putText(int dispId, const QString &field)
{
    // the records are 8-bit fields: what the code page cannot hold does not reach the agent
    const QString wide = ansi::text(ansi::bytes(field));
    // True only when the agent returns 0; the calls in KIS_SendProtocol do not check it.
    return m_putText(kisAgent, dispId, reinterpret_cast<const char16_t *>(wide.utf16())) == 0;
}

QString KisAdapter::getText(int dispId) const
{
    // The buffer starts zeroed, so the scan below stops even when the control writes no
    // terminator.
    std::vector<char16_t> buffer(kTextBuffer, u'\0');
    const int length = m_getText(kisAgent, dispId, buffer.data(), kTextBuffer);
    if (length <= 0)
        return {};
    // the control is untrusted: never read past the buffer, whatever length it claims
    int n = 0;
    // The count is bounded three ways: one unit short of the buffer, the claimed length, and the
    // first NUL.
    while (n < kTextBuffer - 1 && n < length && buffer[size_t(n)] != u'\0')
        ++n;
    return QString::fromUtf16(buffer.data(), n);
}

// The code is written as two upper-case hex digits and looked up in the table; codes outside 0 to
// 255 or not listed get the generic text.
QString KisAdapter::GetReturnErr(int code)
{
    // clang-format off
    static const std::pair<const char *, const char *> texts[] = {
        {"8C", "IC 카드 APDU 응답 오류"},
        {"8D", "거래 조건이 맞지 않음"},
        {"95", "명령/파라미터 오류"},
        {"CC", "망 취소 (호스트 승인 후 카드 거절)"},
        {"CD", "단말기나 POS가 취소 시"},
        {"CE", "카드 거래 거절"},
        {"CF", "IC EMV 거래 FALLBACK"},
        {"D0", "서명 값이 존재 하지 않음"},
        {"D1", "암호화 KEY가 존재하지 않음"},
        {"D2", "단말기 ID가 일치하지 않음"},
        {"E1", "MSR 동작 오류"},
        {"E2", "IFM  동작 오류"},
        {"E4", "PMF 검증 오류"},
        {"E6", "Safecard Key 일련번호 불일치(최초)"},
        {"E8", "IC 거래 우선 요망"},
        {"E9", "FALLBACK 거래 아님 "},
        {"EC", "Safecard Key 일련번호가 없음"},
        {"F2", "카드가 존재하지 않음"},
        {"F5", "지원되지 않는 카드"},
        {"F8", "요청 Message의 Data 오류 "},
        {"FA", "Reader 인증 오류 "},
        {"FB", "Reader 인증이 되지 않음"},
        {"FC", "다운로드 프로그램 무결성 훼손"},
        {"FD", "암호화 키 무결성 훼손"},
        {"FF", "실패 "},
    };
    // clang-format on
    if (code < 0 || code > 255)
        return QStringLiteral("기타오류");
    // For example, 206 becomes "ce", then "CE", which matches the card-refused entry.
    const QString hex = QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
    for (const auto &[c, text] : texts)
        if (hex == QLatin1String(c))
            return QString::fromUtf8(text);
    return QStringLiteral("기타오류");
}

VanEnd KisAdapter::endOfReturn(int rtn)
{
    // The codes here mirror the message table; a code listed in neither falls to NoWord, so a new
    // code counts as unknown rather than as not sent.
    switch (rtn) {
    case 0x8D:
    case 0x95:
    case 0xCF:
    case 0xD0:
    case 0xD1:
    case 0xD2:
    case 0xE1:
    case 0xE2:
    case 0xE4:
    case 0xE6:
    case 0xE8:
    case 0xE9:
    case 0xEC:
    case 0xF2:
    case 0xF5:
    case 0xF8:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFD: return VanEnd::NotSent;
    case 0xCE: // the card refused
        return VanEnd::Refused;
    default: // 8C (the card's reply), CC (cancelled after the host approved), CD, FF, unknown
        return VanEnd::NoWord;
    }
}

bool KisAdapter::KIS_SendProtocol()
{
    auto &s = KIS_SND_PROTOCOL;
    auto &r = KIS_RCV_PROTOCOL;
    // Any return before the approval call leaves NotSent, which outcomeUnknown reports as false.
    m_end = VanEnd::NotSent;
    if (!kisAgent) {
        r.msg = QString::fromUtf8(kModuleLoadFailed);
        return false;
    }
    // The agent is initialised on every exchange before any field is put.
    if (m_init(kisAgent) != 0) {
        r.msg = QStringLiteral("초기화실패:");
        return false;
    }
    // The agent is reached on the local machine at kAgentPort.
    putText(KIS_inAgentIP, QStringLiteral("127.0.0.1"));
    m_putShort(kisAgent, KIS_inAgentPort, kAgentPort);
    putText(KIS_inTranCode, s.inTranCode);
    // The cash identity is put only when FillRequest was given one.
    if (!s.inCashAuthId.isEmpty())
        putText(KIS_inCashAuthId, s.inCashAuthId);
    putText(KIS_inInstallment, s.inInstallment);
    putText(KIS_inTranAmt, s.inTranAmt);
    putText(KIS_inVatAmt, s.inVatAmt);
    putText(KIS_inSvcAmt, s.inSvcAmt);
    // Only cancels set the original date, so approvals never send original-approval fields.
    if (!s.inOrgAuthDate.isEmpty()) {
        putText(KIS_inOrgAuthDate, s.inOrgAuthDate);
        putText(KIS_inOrgAuthNo, s.inOrgAuthNo);
    }
    putText(KIS_inSignYN, QStringLiteral("Y"));
    // A signature is asked for on every exchange and written to sign.bmp in PG_PATH.
    putText(KIS_inSignFileName, Paths::PG_PATH() + QStringLiteral("sign.bmp"));

    // A result of 0 means the exchange finished; -23 means the agent could not be reached.
    const int sent = m_approval(kisAgent);
    if (sent != 0) {
        r.msg = QStringLiteral("통신오류:") + QString::number(sent);
        if (sent == -23)
            r.msg += QStringLiteral("KIS-AGENT 접속 실패");
        // the agent not reached says the request never left; any other failure of the exchange
        // came after it was handed over
        m_end = sent == -23 ? VanEnd::NotSent : VanEnd::NoWord;
        return false;
    }
    // A nonzero outRtn is the agent's own failure, and endOfReturn maps it to an outcome.
    const int rtn = m_getShort(kisAgent, KIS_outRtn);
    if (rtn != 0) {
        r.msg = QString::number(rtn) + GetReturnErr(rtn);
        m_end = endOfReturn(rtn);
        return false;
    }
    const QString replyCode = getText(KIS_outReplyCode);
    // A four-character alphanumeric reply code counts as a host answer, so anything but "0000" is
    // a refusal; a blank or malformed code leaves the outcome unknown.
    static const QRegularExpression readable(QStringLiteral("^[0-9A-Za-z]{4}$"));
    m_end = readable.match(ansi::trim(replyCode)).hasMatch() ? VanEnd::Refused : VanEnd::NoWord;
    if (ansi::trim(replyCode) == QLatin1String("0000")) {
        r.appr_no = ansi::trim(getText(KIS_outAuthNo));
        if (r.appr_no.isEmpty()) {
            // approved without an approval number: nothing can be stored or cancelled
            r.msg = QStringLiteral("0000/승인번호 없음");
            m_end = VanEnd::NoWord;
            return false;
        }
        m_end = VanEnd::Approved;
        r.cc_name = ansi::trim(getText(KIS_outIssuerName));
        r.cc_cd = ansi::trim(getText(KIS_outIssuerCode));
        r.ac_name = ansi::trim(getText(KIS_outAccepterName));
        r.ac_code = ansi::trim(getText(KIS_outAccepterCode));
        r.mcht_no = ansi::trim(getText(KIS_outMerchantRegNo));
        r.tx_dt = getText(KIS_outReplyDate);
        // An 8-character reply date gets the local HHmmss appended, making the 14 characters the
        // savers cut for SALEDATE and the cash serial.
        if (r.tx_dt.size() == 8)
            r.tx_dt += Clock::now().toString(QStringLiteral("HHmmss"));
        r.ms_data = getText(KIS_outCardNo);
        vancommon::logApproval(QStringLiteral("KIS"), s.inTranCode, r.appr_no, r.tx_dt, r.ms_data);
        return true;
    }
    // A refusal message is built as code, slash, first line, space, second line, then trimmed.
    r.msg = ansi::trim(replyCode + QLatin1Char('/') + getText(KIS_outReplyMsg1) + QLatin1Char(' ')
                       + getText(KIS_outReplyMsg2));
    return false;
}

VanAnswer KisAdapter::answer(int kind) const
{
    const auto &r = KIS_RCV_PROTOCOL;
    VanAnswer a;
    // m_approved is set from SendProtocol's result; an unapproved answer carries only the message.
    a.approved = m_approved;
    a.message = r.msg;
    if (!a.approved)
        return a;
    a.approvalNo = r.appr_no;
    a.dateTime = r.tx_dt;
    a.cardNo = r.ms_data;
    // Cash answers report the purpose and its name where card answers report the installment and
    // the issuer name.
    if (isCashKind(kind)) {
        a.monthDiv = m_purpose;
        a.cardName = cashReceiptPurposeName(m_purpose);
    } else {
        a.monthDiv = KIS_SND_PROTOCOL.inInstallment;
        a.cardName = r.cc_name;
    }
    return a;
}

int KisAdapter::KISCreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey)
{
    const auto &r = KIS_RCV_PROTOCOL;
    const auto &s = KIS_SND_PROTOCOL;
    VanRow row;
    fillVanRowCommon(row, ctx);
    // D1 is stored as CB; every other code, in practice a card cancel, is stored as CD.
    row.TRS = s.inTranCode == QLatin1String("D1") ? QStringLiteral("CB") : QStringLiteral("CD");
    row.TERMNO = ctx.TermNO;
    row.CustNo = ansi::left(r.tx_dt, 8);
    row.SALEDATE = ansi::left(r.tx_dt, 14);
    row.MESSAGE1 = ansi::trim(ansi::mid(r.msg, 1, 16));
    row.MESSAGE2 = ansi::trim(ansi::mid(r.msg, 17, 16));
    row.PASSNO = ansi::trim(ansi::left(r.appr_no, 12));
    row.CRDKND = ansi::trim(r.ac_name);
    row.SNDCOD = ansi::trim(r.ac_code);
    row.RCVNAM = ansi::trim(r.cc_name);
    row.RCVCOD = ansi::trim(r.cc_cd);
    row.SHOPNO = ansi::trim(ansi::left(r.mcht_no, 15));
    // Packs the service and tax-free amounts into one field, each padded to 9, giving 18
    // characters.
    row.WRKKEY = ansi::zeroPadText(s.inSvcAmt, 9) + ansi::zeroPadText(s.inTaxFreePrice, 9);
    row.TRKDATA = r.ms_data;
    row.MONTHDIV = s.inInstallment;
    row.TOTAMOUNT = ansi::zeroPadText(s.inTranAmt, 9);
    row.SRVAMOUNT = ansi::zeroPadText(s.inVatAmt, 9);
    return storeVanRow(store, row, cancelledKey);
}

int KisAdapter::KISCashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey)
{
    const auto &r = KIS_RCV_PROTOCOL;
    const auto &s = KIS_SND_PROTOCOL;
    CashReceiptRow row;
    fillCashReceiptCommon(row, ctx);
    row.INPUTDT = ansi::left(r.tx_dt, 8);
    row.OGMZNO = ansi::left(ctx.TermNO, 8);
    row.CARDNO = ansi::trim(ansi::left(r.ms_data, 16));
    // Taken from the reply date-time at 9, six characters wide, and reused as GRTM.
    row.SERIALNO = ansi::mid(r.tx_dt, 9, 6);
    row.GRTM = row.SERIALNO;
    row.APPRNO = r.appr_no;
    // A CC issue is stored as "01"; any other code, the cancel, is stored as "02".
    row.APPRGB = s.inTranCode == QLatin1String("CC") ? QStringLiteral("01") : QStringLiteral("02");
    row.TRACKII = ansi::left(r.ms_data, 37);
    row.POINT = ansi::toNumber(s.inTranAmt);
    row.BPOINT = ansi::toNumber(s.inVatAmt);
    row.GPOINT = ansi::toNumber(s.inSupplyPrice);
    row.NPOINT = ansi::toNumber(s.inTaxFreePrice);
    row.ONPOINT = ansi::toNumber(s.inSvcAmt);
    // OGPOINT holds the "0" plus purpose text from FillRequest read as a number, so "01" becomes
    // 1.
    row.OGPOINT = ansi::toNumber(s.inInstallment);
    return storeCashReceiptRow(store, row, cancelledKey);
}
