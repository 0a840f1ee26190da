/*
 * Drives one NICE exchange through a library loaded for each run. NICE_LoadDll resolves the single
 * entry point, NICE_InitProtocol resets both records, and FillRequest copies a VanRequest into
 * NICE_SND_PROTOCOL. NICE_SendProtocol then lays that record out as separator-delimited ANSI
 * bytes, calls the entry point with two zero-filled 2048-byte buffers and passes the answer to
 * parseAnswer, which fills NICE_RCV_PROTOCOL and sets m_end for answer, outcomeUnknown and
 * lastEnd. The two save methods build a row from both records, so they belong after a parsed send
 * and before NICE_UnLoadDll.
 */
#include "adapters/NiceAdapter.h"
#include "adapters/VanNetworks.h"

#include "adapters/AdapterCommon.h"
#include "adapters/AnsiField.h"
#include "adapters/ClientCall.h"
#include "core/runtime/Log.h"

#include <QRegularExpression>

#include <array>
#include <cstring>
#include <vector>

using vancommon::fillCashReceiptCommon;
using vancommon::fillVanRowCommon;

using namespace clientcall;

namespace {
// kBadAnswer covers an answered exchange with no readable code, or an approval without its number;
// kTooLong covers a request text that would not fit the request buffer.
const QString kBadAnswer = QStringLiteral("기타 응답데이터 오류");
const QString kTooLong = QStringLiteral("요청 전문 데이터 오류");
} // namespace

NiceAdapter::NiceAdapter()
    : NiceAdapter(networkRow(VanNetwork::NICE)->client)
{
}

NiceAdapter::NiceAdapter(VanClient &client)
    : m_library(client.libraryName())
{
}

NiceAdapter::~NiceAdapter() = default;

// A failed load leaves NICEDaemonTrans untouched; the symbol lookup is not checked here, but
// NICE_SendProtocol refuses to call a null pointer.
bool NiceAdapter::NICE_LoadDll()
{
    if (!m_library.load({QStringLiteral("NICEVCAT")}))
        return false;
    // NICE_InitExternalFunction
    NICEDaemonTrans = reinterpret_cast<TransFn>(m_library.symbol("NICEVCAT"));
    return true;
}

// The pointer is cleared before the unload, so a later send finds it null rather than calling into
// a freed library.
bool NiceAdapter::NICE_UnLoadDll()
{
    NICEDaemonTrans = nullptr;
    return m_library.unload();
}

// An unknown kind keeps the previous TradeType and WorkDiv. Every amount restarts at "0" and the
// whole receive record is reset, so an earlier approval cannot be read back after this call.
void NiceAdapter::NICE_InitProtocol(int kind)
{
    auto &s = NICE_SND_PROTOCOL;
    if (isKnownKind(kind)) {
        s.TradeType = isCancelKind(kind) ? QStringLiteral("0420") : QStringLiteral("0200");
        s.WorkDiv = isCardKind(kind) ? QStringLiteral("10") : QStringLiteral("21");
    }
    const QString zero = QStringLiteral("0");
    s.wcc = QStringLiteral(" ");
    s.TotalPrice = s.TaxPrice = s.ServicePrice = s.TaxFreePrice = s.SupplyPrice = zero;
    s.MonDiv = QStringLiteral("00");
    s.AcceptNo.clear();
    s.AcceptDateTime.clear();
    s.CATID.clear();
    s.UserData.clear();
    NICE_RCV_PROTOCOL = {};
}

// Amounts go out as decimal text. A cancellation also carries the original approval number and the
// six date characters from the third one on, so an eight-digit date loses its first two digits;
// answer and the save methods put "20" back in front of the received date.
void NiceAdapter::FillRequest(const VanRequest &r)
{
    auto &s = NICE_SND_PROTOCOL;
    const bool cancel = isCancelKind(r.kind);
    s.TotalPrice = QString::number(r.total);
    s.SupplyPrice = QString::number(r.supply);
    s.TaxPrice = QString::number(r.vat);
    s.TaxFreePrice = QString::number(r.taxFree);
    s.ServicePrice = QString::number(r.service);
    if (cancel) {
        s.AcceptNo = ansi::trim(r.approvalNo);
        s.AcceptDateTime = r.approvalDate.mid(2, 6);
    }
    if (isCardKind(r.kind)) {
        s.wcc = QStringLiteral("C");
        s.MonDiv = cancel ? r.monthDiv : ansi::zeroPad(r.installment, 2);
    } else if (isCashKind(r.kind)) {
        const QString id = ansi::trim(r.identity);
        // With an identity the type is "P" and UserData holds its first 13 characters, trimmed;
        // without one the type is "C" and UserData stays empty from NICE_InitProtocol.
        s.wcc = id.isEmpty() ? QStringLiteral("C") : QStringLiteral("P");
        if (!id.isEmpty())
            s.UserData = ansi::trim(ansi::left(r.identity, 13));
        // MonDiv is a zero followed by the purpose plus one, so "0" gives "01" and "1" gives "02";
        // NICECashRDataSave subtracts the one again, and m_purpose keeps the original text for
        // answer.
        s.MonDiv = QStringLiteral("0") + QString::number(ansi::toNumber(r.purpose) + 1);
        m_purpose = r.purpose;
    }
}

// Fourteen positions, with the eleventh and twelfth always empty; SupplyPrice is never sent. With
// forLog set, UserData passes through maskSensitive first.
QByteArray NiceAdapter::buildRequest(bool forLog) const
{
    const auto &s = NICE_SND_PROTOCOL;
    const QString userData = forLog ? maskSensitive(s.UserData) : s.UserData;
    const QStringList positions = {s.TradeType,
                                   s.WorkDiv,
                                   s.wcc,
                                   s.TotalPrice,
                                   s.TaxPrice,
                                   s.ServicePrice,
                                   s.MonDiv,
                                   ansi::trim(s.AcceptNo),
                                   ansi::trim(s.AcceptDateTime),
                                   s.CATID,
                                   QString(),
                                   QString(),
                                   userData,
                                   s.TaxFreePrice};
    // separators go in as bytes: the code page converter does not keep every control character
    QByteArray text;
    // Each position, the last included, is followed by one FS, so fourteen positions give fourteen
    // separators.
    for (const QString &p : positions)
        text += ansi::bytes(p) + FS;
    return text;
}

QByteArray NiceAdapter::NICE_SetProtocol(int) const
{
    return buildRequest(false);
}

// Results -1 to -15 index the table by position: -1 reads texts[0] and -15 reads texts[14]. Any
// other value, such as -16 or 0, gives the generic text followed by the number.
QString NiceAdapter::failureText(int result)
{
    static const std::array<const char *, 15> texts = {"NVCAT 실행이 실행중이 아님",
                                                       "거래금액이 존재하지 않음",
                                                       "환경정보 읽기 실패",
                                                       "NVCAT 연동오류 실패",
                                                       "기타 응답데이터 오류",
                                                       "카드리딩 타임아웃",
                                                       "사용자 및 리더기 취소",
                                                       "FALLBACK 거래요청",
                                                       "기타오류",
                                                       "IC 우선거래요청(IC카드 MS리딩시)",
                                                       "FALLBACK 거래 아님",
                                                       "거래불가카드",
                                                       "서명요청오류",
                                                       "요청 전문 데이터 오류",
                                                       "카드리더 Port오픈 에러"};
    if (result <= -1 && result >= -15)
        return QString::fromUtf8(texts[size_t(-result - 1)]);
    return QStringLiteral("기타오류:") + QString::number(result);
}

// Results -4, -5, -9 and -13, and every value not listed, positive ones included, give NoWord, for
// which outcomeUnknown reports true.
VanEnd NiceAdapter::endOfFailure(int result)
{
    switch (result) {
    case -1:  // the terminal program is not running
    case -2:  // no amount
    case -3:  // settings not read
    case -6:  // card reading timed out
    case -7:  // cancelled by the customer or the reader
    case -8:  // fallback asked
    case -10: // IC first
    case -11: // not a fallback
    case -14: // request data
    case -15: // reader port not opened
        return VanEnd::NotSent;
    case -12: // a card that cannot be used
        return VanEnd::Refused;
    default: return VanEnd::NoWord;
    }
}

bool NiceAdapter::NICE_SendProtocol(int kind)
{
    auto &rcv = NICE_RCV_PROTOCOL;
    // Set before any check, so every early return below reports the request as never sent.
    m_end = VanEnd::NotSent;
    if (!m_library.isLoaded() || !NICEDaemonTrans) {
        rcv.Code = QStringLiteral("9999");
        rcv.Msg = QString::fromUtf8(kModuleLoadFailed);
        return false;
    }
    const QByteArray text = NICE_SetProtocol(kind);
    SetErrorLog(QStringLiteral("NICE 요청(%1): ").arg(kind) + ansi::text(buildRequest(true).replace(FS, '|')));
    // The request buffer is zero-filled, so a text of at most 2047 bytes always leaves a
    // terminating zero after it.
    if (text.size() >= kBufferSize) {
        rcv.Code = QStringLiteral("9999");
        rcv.Msg = kTooLong;
        return false;
    }
    std::vector<char> request(kBufferSize, 0);
    std::vector<char> answer(kBufferSize, 0);
    std::memcpy(request.data(), text.constData(), size_t(text.size()));

    letPendingMessagesRun(10);
    // The return value, not the answer text, decides whether parseAnswer reads the answer at all.
    const int result = NICEDaemonTrans(request.data(), answer.data());
    const bool approved = parseAnswer(readAnswer(answer.data(), kBufferSize), result);
    SetErrorLog(QStringLiteral("NICE 응답(%1): 결과=%2 코드=%3 %4 승인=%5 카드=%6 (%7)")
                    .arg(kind)
                    .arg(result)
                    .arg(rcv.Code, ansi::trim(rcv.Msg), ansi::trim(rcv.AcceptNo), maskSensitive(ansi::trim(rcv.CardNo)),
                         QLatin1String(vanEndWord(m_end))));
    return approved;
}

// Only a result of 1 means the network answered. The answer is split on FS and read by position:
// item 2 is the code, item 7 the approval number and item 16 the message. A code other than "0000"
// keeps the network's message only when there are at least 17 items.
bool NiceAdapter::parseAnswer(const QByteArray &answer, int result)
{
    auto &r = NICE_RCV_PROTOCOL;
    if (result != 1) {
        r.Code = QStringLiteral("9999");
        r.Msg = failureText(result);
        m_end = endOfFailure(result);
        return false;
    }
    // Answered: from here only the network's own code decides; an answer without a readable one
    // may stand for anything the network did.
    m_end = VanEnd::NoWord;
    const QList<QByteArray> items = splitFs(answer);
    static const QRegularExpression readableCode(QStringLiteral("^[0-9A-Za-z]{4}$"));
    // the code read trimmed: an approval padded with blanks is an approval
    const QString code = items.size() < 3 ? QString() : ansi::trim(ansi::text(items[2]));
    if (!readableCode.match(code).hasMatch()) {
        // no result code at all: the dialog still needs a reason to show
        r.Code.clear();
        r.Msg = kBadAnswer;
        return false;
    }
    r.Code = code;
    if (r.Code != QLatin1String("0000")) {
        if (items.size() > 16)
            r.Msg = ansi::text(items[16]);
        m_end = VanEnd::Refused;
        return false;
    }
    if (items.size() < 9 || ansi::trim(ansi::text(items[7])).isEmpty()) {
        // approved, but without the approval number nothing can be stored or cancelled
        r.Code.clear();
        r.Msg = kBadAnswer;
        return false;
    }
    m_end = VanEnd::Approved;
    const std::array<QString *, 19> fields = {
        &r.TradeType, &r.WorkDiv,        &r.Code,         &r.TotalPrice,   &r.TaxPrice,   &r.ServicePrice, &r.MonDiv,
        &r.AcceptNo,  &r.AcceptDateTime, &r.PurchaseCode, &r.PurchaseName, &r.IssuerCode, &r.IssuerName,   &r.MerNo,
        &r.CATID,     &r.balance,        &r.Msg,          &r.CardNo,       &r.CardGB};
    // Item i goes to fields[i] for i from 3 to 18. Items 0 to 2 are skipped, so Code keeps the
    // trimmed value checked above.
    for (int i = 3; i < 19 && i < items.size(); ++i)
        *fields[size_t(i)] = ansi::text(items[i]);
    return true;
}

// For a cash receipt, the month division and the name come from the purpose FillRequest kept, not
// from the answer.
VanAnswer NiceAdapter::answer(int kind) const
{
    const auto &r = NICE_RCV_PROTOCOL;
    VanAnswer a;
    a.approved = m_end == VanEnd::Approved;
    a.message = r.Msg;
    a.approvalNo = r.AcceptNo;
    a.dateTime = QStringLiteral("20") + r.AcceptDateTime;
    a.cardNo = r.CardNo;
    a.amount = r.TotalPrice;
    if (isCashKind(kind)) {
        a.monthDiv = m_purpose;
        a.cardName = cashReceiptPurposeName(m_purpose);
    } else {
        a.monthDiv = r.MonDiv;
        a.cardName = r.PurchaseName;
    }
    return a;
}

// TRS is "CB" when "0200" was sent and "CD" otherwise. The message is spread over MESSAGE1,
// MESSAGE2 and NOTICE as slices starting at 1, 33 and 65. Amounts come from the send record, not
// the answer; WRKKEY holds the service and tax-free amounts as two nine-wide fields.
int NiceAdapter::NICECreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey)
{
    const auto &r = NICE_RCV_PROTOCOL;
    const auto &s = NICE_SND_PROTOCOL;
    VanRow row;
    fillVanRowCommon(row, ctx);
    row.TRS = s.TradeType == QLatin1String("0200") ? QStringLiteral("CB") : QStringLiteral("CD");
    row.TERMNO = ctx.TermNO;
    row.CustNo = QStringLiteral("20") + ansi::left(r.AcceptDateTime, 6);
    row.SALEDATE = QStringLiteral("20") + ansi::left(r.AcceptDateTime, 12);
    row.MESSAGE1 = ansi::trim(ansi::mid(r.Msg, 1, 32));
    row.MESSAGE2 = ansi::trim(ansi::mid(r.Msg, 33, 32));
    row.PASSNO = ansi::trim(ansi::left(r.AcceptNo, 12));
    row.CRDKND = ansi::trim(ansi::left(r.PurchaseName, 20));
    row.SNDCOD = ansi::left(r.PurchaseCode, 2);
    row.RCVNAM = ansi::trim(ansi::left(r.IssuerName, 20));
    row.RCVCOD = ansi::left(r.IssuerCode, 2);
    row.SHOPNO = ansi::trim(ansi::left(r.MerNo, 15));
    row.WRKKEY = ansi::zeroPadText(s.ServicePrice, 9) + ansi::zeroPadText(s.TaxFreePrice, 9);
    row.NOTICE = ansi::trim(ansi::mid(r.Msg, 65, 20));
    row.TRKDATA = r.CardNo;
    row.MONTHDIV = r.MonDiv;
    row.TOTAMOUNT = ansi::zeroPadText(s.TotalPrice, 9);
    row.SRVAMOUNT = ansi::zeroPadText(s.TaxPrice, 9);
    return storeVanRow(store, row, cancelledKey);
}

// SERIALNO and GRTM are the six date-time characters starting at 7. APPRGB follows the sent trade
// type, and OGPOINT undoes FillRequest's plus one, so MonDiv "02" stores 1.
int NiceAdapter::NICECashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey)
{
    const auto &r = NICE_RCV_PROTOCOL;
    const auto &s = NICE_SND_PROTOCOL;
    CashReceiptRow row;
    fillCashReceiptCommon(row, ctx);
    row.INPUTDT = QStringLiteral("20") + ansi::left(r.AcceptDateTime, 6);
    row.OGMZNO = ansi::left(ctx.TermNO, 8);
    row.CARDNO = ansi::trim(ansi::left(r.CardNo, 16));
    row.SERIALNO = ansi::mid(r.AcceptDateTime, 7, 6);
    row.GRTM = row.SERIALNO;
    row.APPRNO = r.AcceptNo;
    row.APPRGB = s.TradeType == QLatin1String("0200") ? QStringLiteral("01") : QStringLiteral("02");
    row.TRACKII = ansi::left(r.CardNo, 37);
    row.POINT = ansi::toNumber(s.TotalPrice);
    row.BPOINT = ansi::toNumber(s.TaxPrice);
    row.GPOINT = ansi::toNumber(s.SupplyPrice);
    row.NPOINT = ansi::toNumber(s.TaxFreePrice);
    row.ONPOINT = ansi::toNumber(s.ServicePrice);
    row.OGPOINT = ansi::toNumber(s.MonDiv, 1) - 1;
    return storeCashReceiptRow(store, row, cancelledKey);
}
