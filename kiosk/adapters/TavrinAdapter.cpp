/*
 * Runs the Tavrin network's exchanges through a library that one shared client loads, resolving
 * two entry points and calling the run entry once. The calls go in order: InitProtocol resets the
 * header and the three fixed-width records, FillRequest writes one request into them, and
 * SendProtocol builds an STX, length, body, ETX frame and passes it to the transfer entry on a
 * worker. It then splits the FS-separated answer into the receive record and maps the result and
 * code to a VanEnd. answer() and the two DataSave methods read the records that exchange left
 * behind. The client's busy flag lets only one exchange run at a time.
 */
#include "adapters/TavrinAdapter.h"

#include <QRegularExpression>

#include "adapters/AdapterCommon.h"
#include "adapters/AnsiField.h"
#include "adapters/ClientCall.h"
#include "adapters/VanNetworks.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"

#include <array>
#include <cstring>
#include <vector>

using namespace clientcall;

using vancommon::fillCashReceiptCommon;
using vancommon::fillVanRowCommon;
using vancommon::blanks;

namespace {

// Nine zeros: an amount field that carries no amount, as InitProtocol sets every amount before
// FillRequest.
const QString kZero9 = QStringLiteral("000000000");
// These four texts go into Message1 when the answer gives the dialog no message: no answer, a
// malformed answer, a refused second exchange, a frame too long for the buffer.
const QString kNoAnswer = QStringLiteral("승인 응답이 없습니다");
const QString kBadAnswer = QStringLiteral("기타 응답데이터 오류");
const QString kBusy = QStringLiteral("이전 거래를 처리중입니다");
const QString kTooLong = QStringLiteral("요청 전문 데이터 오류");

} // namespace

TavrinClient::TavrinClient()
    : VanClient(QStringLiteral("tavrinlink.dll"))
    , m_library(libraryName())
{
}

TavrinClient &tavrinClient()
{
    return networkClient<TavrinClient>(VanNetwork::Tavrin);
}

// Both entry points must load; the run entry is called once here, before any transfer.
bool TavrinClient::load()
{
    if (!m_library.load({QStringLiteral("TavrinDaemonRun"), QStringLiteral("TavrinDaemonTrans")}))
        return false;
    // Tavrin_InitExternalFunction
    m_run = reinterpret_cast<RunFn>(m_library.symbol("TavrinDaemonRun"));
    m_trans = reinterpret_cast<TransFn>(m_library.symbol("TavrinDaemonTrans"));
    m_run();
    return true;
}

bool TavrinClient::unload()
{
    // m_busy is set only for the length of a transfer in Tavrin_SendProtocol.
    if (m_busy) {
        // the worker still runs inside the library: it must stay mapped
        SetErrorLog(QStringLiteral("Tavrin: unload refused while an exchange runs"));
        return false;
    }
    // Cleared before unloading so that a later Tavrin_SendProtocol finds m_trans null and fails
    // with the module-load message instead of calling into an unmapped library.
    m_run = nullptr;
    m_trans = nullptr;
    return m_library.unload();
}

TavrinAdapter::TavrinAdapter()
    : TavrinAdapter(tavrinClient())
{
}

TavrinAdapter::TavrinAdapter(TavrinClient &client)
    : m_client(client)
{
}

TavrinAdapter::~TavrinAdapter() = default;

bool TavrinAdapter::Tavrin_LoadDll()
{
    return m_client.load();
}

bool TavrinAdapter::Tavrin_UnLoadDll()
{
    return m_client.unload();
}

void TavrinAdapter::Tavrin_InitProtocol(int kind, const AdapterContext &ctx)
{
    // An unknown kind leaves RequestDiv and WorkDiv as the previous run set them. Known kinds get
    // "0420" for a cancel, "0100" otherwise, and "A01000" for card, "C01000" for cash.
    auto &h = Tavrin_COMMON_PROTOCOL;
    m_answered = false;
    if (isKnownKind(kind)) {
        h.RequestDiv = isCancelKind(kind) ? QStringLiteral("0420") : QStringLiteral("0100");
        h.WorkDiv = isCardKind(kind) ? QStringLiteral("A01000") : QStringLiteral("C01000");
    }
    h.TerminalID = blanks(10);
    h.CompanyCode = ansi::fixed(ctx.TavrinCompanyCode, 4);
    h.POSSerialNo = QStringLiteral("1") + blanks(15);
    h.POSProductName = blanks(12);
    h.POSSWVersion = blanks(4);
    // The tracking number is the time of day; at 14:05:09 it is "140509".
    h.ProtocolTrackingNo = Clock::now().toString(QStringLiteral("HHmmss"));

    // Positional: each value lands on the record's fields in declaration order, so a field added
    // to the struct shifts every later value. The blank widths are the fixed widths FillRequest
    // and the DataSave methods slice.
    Tavrin_SND_CARD_PROTOCOL = {QStringLiteral("99"),
                                QStringLiteral("00"),
                                kZero9,
                                kZero9,
                                kZero9,
                                kZero9,
                                kZero9,
                                blanks(12),
                                blanks(20),
                                blanks(18),
                                blanks(1),
                                blanks(1700),
                                blanks(2),
                                blanks(1),
                                blanks(1),
                                blanks(256),
                                blanks(512)};
    Tavrin_SND_CASH_PROTOCOL = {
        QStringLiteral("99"), blanks(40), blanks(1), kZero9,    kZero9,      kZero9,     kZero9, kZero9,
        blanks(12),           blanks(12), blanks(1), blanks(1), blanks(256), blanks(512)};
    Tavrin_RCV_PROTOCOL = {blanks(4),  blanks(16), blanks(16), blanks(16),   blanks(16), blanks(20), blanks(4),
                           blanks(50), blanks(4),  blanks(50), blanks(16),   blanks(13), blanks(12), blanks(2),
                           blanks(9),  blanks(9),  blanks(9),  blanks(9),    blanks(9),  blanks(27), blanks(20),
                           blanks(12), blanks(1),  blanks(1),  blanks(256),  blanks(48), blanks(48), blanks(48),
                           blanks(48), blanks(2),  blanks(1),  blanks(1700), blanks(512)};
}

void TavrinAdapter::FillRequest(const VanRequest &r)
{
    // approvalDate begins with a four-digit year; characters 2 to 7 give the two-digit year, month
    // and day, the form a cancel sends back.
    const QString yymmdd = r.approvalDate.mid(2, 6);
    if (isCardKind(r.kind)) {
        auto &c = Tavrin_SND_CARD_PROTOCOL;
        // An approval sends its installment months zero-padded (3 gives "03"); a cancel sends the
        // month division exactly as the request holds it.
        c.MonDiv = r.kind == kCardApproval ? ansi::zeroPad(r.installment, 2) : r.monthDiv;
        // zeroPad to nine digits: a total of 15000 becomes "000015000".
        c.TotalPrice = ansi::zeroPad(r.total, 9);
        c.SupplyPrice = ansi::zeroPad(r.supply, 9);
        c.TaxPrice = ansi::zeroPad(r.vat, 9);
        c.TaxFreePrice = ansi::zeroPad(r.taxFree, 9);
        c.ServicePrice = ansi::zeroPad(r.service, 9);
        if (r.kind == kCardApproval) {
            c.AcceptNo = blanks(20);
            // An approval's accept date is today's yyMMdd padded with blanks to 12; buildFrame
            // trims it again.
            c.AcceptDateTime = ansi::padRight(Clock::now().toString(QStringLiteral("yyMMdd")), 12);
        } else {
            c.AcceptNo = ansi::padRight(r.approvalNo, 20);
            c.AcceptDateTime = yymmdd;
        }
    } else if (isCashKind(r.kind)) {
        auto &c = Tavrin_SND_CASH_PROTOCOL;
        const QString id = ansi::trim(r.identity);
        // No identity sends trade type "99" and keeps RegInfo as InitProtocol's 40 blanks; any
        // identity sends "10".
        c.TradeType = id.isEmpty() ? QStringLiteral("99") : QStringLiteral("10");
        if (!id.isEmpty())
            c.RegInfo = ansi::padRight(id, 40);
        c.TradeDiv = r.purpose;
        c.TotalPrice = ansi::zeroPad(r.total, 9);
        c.SupplyPrice = ansi::zeroPad(r.supply, 9);
        c.TaxPrice = ansi::zeroPad(r.vat, 9);
        c.TaxFreePrice = ansi::zeroPad(r.taxFree, 9);
        c.ServicePrice = ansi::zeroPad(r.service, 9);
        c.CancelCode = r.kind == kCashCancel ? QStringLiteral("1") : QStringLiteral("0");
        // A cash approval keeps the blank accept number and date set by InitProtocol.
        if (r.kind == kCashCancel) {
            c.AcceptNo = ansi::padRight(r.approvalNo, 12);
            c.AcceptDateTime = yymmdd;
        }
    }
}

QByteArray TavrinAdapter::buildFrame(int kind, bool forLog) const
{
    // Separators go in as bytes: the code page converter does not keep every control character.
    const auto &h = Tavrin_COMMON_PROTOCOL;
    // The header fields are joined with no separators at their fixed widths. Every later field is
    // preceded by one FS byte.
    QByteArray body = ansi::bytes(h.RequestDiv + h.WorkDiv + h.TerminalID + h.CompanyCode + h.POSSerialNo
                                  + h.POSProductName + h.POSSWVersion + h.ProtocolTrackingNo);
    auto as = [&](const QString &v) { body += FS + ansi::bytes(v); };
    auto trimmed = [&](const QString &v) { as(ansi::trim(v)); };
    if (isCardKind(kind)) {
        const auto &c = Tavrin_SND_CARD_PROTOCOL;
        // The amounts go out in the frame's order: total, supply, tax-free, service, then tax.
        // This is not the order FillRequest writes them.
        as(c.TradeType), as(c.MonDiv), as(c.TotalPrice), as(c.SupplyPrice), as(c.TaxFreePrice);
        as(c.ServicePrice), as(c.TaxPrice), trimmed(c.AcceptDateTime), trimmed(c.AcceptNo), trimmed(c.OilInfo);
        trimmed(c.RequestSignData), trimmed(c.PosSignData), trimmed(c.MemberPointDiv), trimmed(c.SavePointDiv);
        trimmed(c.UsePGDiv), trimmed(c.UserData), trimmed(c.Reserve);
    } else if (isCashKind(kind)) {
        const auto &c = Tavrin_SND_CASH_PROTOCOL;
        as(c.TradeType);
        // For the log the registration number is masked; the frame itself carries it as entered.
        trimmed(forLog ? maskSensitive(ansi::trim(c.RegInfo)) : c.RegInfo);
        as(c.TradeDiv), as(c.TotalPrice), as(c.SupplyPrice), as(c.TaxFreePrice), as(c.ServicePrice);
        as(c.TaxPrice), trimmed(c.AcceptDateTime), trimmed(c.AcceptNo), as(c.CancelCode), trimmed(c.UsePGDiv);
        trimmed(c.UserData), trimmed(c.Reserve);
    }
    body += ETX;
    // The four-digit length counts the body with its ETX, not the STX or the length itself: a
    // 120-byte body gives STX "0120" and the body.
    return STX + ansi::zeroPad(body.size(), 4).toLatin1() + body;
}

QByteArray TavrinAdapter::Tavrin_SetProtocol(int kind) const
{
    return buildFrame(kind, false);
}

VanEnd TavrinAdapter::endOf(int result, const QString &code)
{
    // A transfer result below 1 means nothing was sent, whatever code the answer buffer holds.
    if (result < 1)
        return VanEnd::NotSent;
    const QString c = ansi::trim(code);
    if (c == QLatin1String("0000"))
        return VanEnd::Approved;
    static const QStringList notSent = {QStringLiteral("R001"), QStringLiteral("R002"), QStringLiteral("R003"),
                                        QStringLiteral("R004"), QStringLiteral("R006"), QStringLiteral("R008")};
    static const QStringList noWord = {QStringLiteral("R005"), QStringLiteral("R007"), QStringLiteral("R009")};
    if (notSent.contains(c))
        return VanEnd::NotSent;
    if (noWord.contains(c))
        return VanEnd::NoWord;
    static const QRegularExpression readable(QStringLiteral("^[0-9A-Za-z]{4}$"));
    // Any other four letters or digits are a refusal. A blank, short or garbled code such as "E12"
    // leaves open what the network did, so it counts as no word.
    return readable.match(c).hasMatch() ? VanEnd::Refused : VanEnd::NoWord;
}

bool TavrinAdapter::Tavrin_SendProtocol(int kind)
{
    auto &rcv = Tavrin_RCV_PROTOCOL;
    m_answered = false;
    m_end = VanEnd::NotSent;
    if (!m_client.isLoaded() || !m_client.m_trans) {
        rcv.Message1 = QString::fromUtf8(kModuleLoadFailed);
        return false;
    }
    // exchange returns the flag's previous value, so only the caller that finds it false proceeds.
    // A second caller gets kBusy without touching the buffers.
    if (m_client.m_busy.exchange(true)) {
        SetErrorLog(QStringLiteral("Tavrin: second exchange refused while one runs"));
        rcv.Message1 = kBusy;
        return false;
    }
    // Clears the busy flag on every return below, early ones included.
    struct Reset
    {
        std::atomic<bool> &flag;
        ~Reset() { flag = false; }
    } reset{m_client.m_busy};

    const QByteArray frame = Tavrin_SetProtocol(kind);
    SetErrorLog(QStringLiteral("Tavrin 요청(%1): ").arg(kind)
                + ansi::text(buildFrame(kind, true).replace(FS, '|').mid(5)));
    // The request buffer is zero-filled at kBufferSize, so a frame must stay shorter to leave at
    // least one terminating zero.
    if (frame.size() >= kBufferSize) {
        rcv.Message1 = kTooLong;
        return false;
    }
    std::vector<char> request(kBufferSize, 0);
    std::vector<char> answer(kBufferSize, 0);
    std::memcpy(request.data(), frame.constData(), size_t(frame.size()));

    letPendingMessagesRun(10);
    const TavrinClient::TransFn trans = m_client.m_trans;
    const int32_t length = int32_t(frame.size());
    // The transfer runs on a worker thread with a local copy of the entry point. The buffers live
    // on this stack until runOnWorker returns.
    const int result = runOnWorker([&] { return trans(request.data(), length, answer.data()); });
    parseAnswer(readAnswer(answer.data(), kBufferSize), result);
    SetErrorLog(QStringLiteral("Tavrin 응답(%1): 결과=%2 코드=%3 %4 %5 승인=%6 카드=%7")
                    .arg(kind)
                    .arg(result)
                    .arg(ansi::trim(rcv.Code), ansi::trim(rcv.Message1), ansi::trim(rcv.Message2),
                         ansi::trim(rcv.AcceptNo), maskSensitive(ansi::trim(rcv.CardBin))));
    // Only a result of 1 or more counts as answered; answer() needs this as well as an approval
    // code.
    m_answered = result >= 1;
    m_end = endOf(result, rcv.Code);
    return m_answered;
}

void TavrinAdapter::parseAnswer(const QByteArray &answer, int result)
{
    QByteArray text = answer;
    // Everything up to and including the first FS is dropped. An answer without any FS is split
    // whole.
    const int fs = int(text.indexOf(FS));
    if (fs >= 0)
        text.remove(0, fs + 1);
    // Turning ETX into FS lets the last field split like the others.
    text.replace(ETX, FS);
    const QList<QByteArray> items = splitFs(text);

    auto &r = Tavrin_RCV_PROTOCOL;
    // Item i of the split answer goes to the field at index i: the code, four messages, then the
    // card and amount fields.
    const std::array<QString *, 33> fields = {
        &r.Code,         &r.Message1,      &r.Message2,      &r.Message3,      &r.Message4,      &r.CardBin,
        &r.PurchaseCode, &r.PurchaseName,  &r.IssuerCode,    &r.IssuerName,    &r.MemberNo,      &r.AcceptDateTime,
        &r.TradeSEQ,     &r.MonDiv,        &r.TotalPrice,    &r.SupplyPrice,   &r.TaxFreePrice,  &r.ServicePrice,
        &r.TaxPrice,     &r.ProcessPoint,  &r.AcceptNo,      &r.PointAcceptNo, &r.AutoTransDiv,  &r.TradeDiv,
        &r.UserData,     &r.PrintMessage1, &r.PrintMessage2, &r.PrintMessage3, &r.PrintMessage4, &r.TradeType,
        &r.CustomerSign, &r.SignData,      &r.Reserve};
    // Indices beyond the answer's items leave their fields as InitProtocol blanked them.
    auto take = [&](int from, int to) {
        for (int i = from; i <= to && i < items.size(); ++i)
            *fields[size_t(i)] = ansi::text(items[i]);
    };
    take(0, 4);
    // the code as endOf reads it: an approval padded with blanks is an approval
    const bool approvalCode = ansi::trim(r.Code) == QLatin1String("0000");
    // Card and amount fields are read only from an answered approval, so a refused answer leaves
    // them blank.
    if (result >= 1 && approvalCode)
        take(5, 32);

    // the dialog shows the messages: say why when the answer carried none
    if (items.isEmpty())
        r.Message1 = kNoAnswer;
    else if (items.size() < 2 && !approvalCode)
        r.Message1 = kBadAnswer;
}

VanAnswer TavrinAdapter::answer(int kind) const
{
    const auto &r = Tavrin_RCV_PROTOCOL;
    VanAnswer a;
    // a "0000" in an answer the bridge did not report as written is no approval
    a.approved = m_answered && m_end == VanEnd::Approved;
    a.message = QStringList{ansi::trim(r.Message1), ansi::trim(r.Message2)}.join(QLatin1Char(' ')).trimmed();
    a.approvalNo = ansi::trim(r.AcceptNo);
    // The answer's date has a two-digit year; "20" makes it four.
    a.dateTime = QStringLiteral("20") + ansi::trim(r.AcceptDateTime);
    a.cardNo = r.CardBin;
    a.amount = ansi::trim(r.TotalPrice);
    if (isCashKind(kind)) {
        // the purpose and kind as this request carried them
        const auto &c = Tavrin_SND_CASH_PROTOCOL;
        // A cash answer's month division is the request's purpose followed by its cancel code, for
        // example purpose "0" and a cancel giving "01".
        a.monthDiv = c.TradeDiv + c.CancelCode;
        a.cardName = cashReceiptPurposeName(c.TradeDiv.left(1));
    } else {
        a.monthDiv = r.MonDiv;
        a.cardName = r.IssuerName;
    }
    return a;
}

int TavrinAdapter::TavrinCreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey)
{
    const auto &r = Tavrin_RCV_PROTOCOL;
    const auto &c = Tavrin_SND_CARD_PROTOCOL;
    VanRow row;
    fillVanRowCommon(row, ctx);
    // "CB" when the last known kind was an approval (0100), "CD" otherwise.
    row.TRS = Tavrin_COMMON_PROTOCOL.RequestDiv == QLatin1String("0100") ? QStringLiteral("CB") : QStringLiteral("CD");
    row.TERMNO = ctx.TermNO;
    row.CustNo = QStringLiteral("20") + ansi::left(r.AcceptDateTime, 6);
    row.SERINO = ansi::trim(ansi::left(r.TradeSEQ, 12));
    row.SALEDATE = QStringLiteral("20") + ansi::left(r.AcceptDateTime, 12);
    row.MESSAGE1 = ansi::trim(ansi::left(r.Message1, 16));
    row.MESSAGE2 = ansi::trim(ansi::left(r.Message2, 16));
    row.PASSNO = ansi::trim(ansi::left(r.AcceptNo, 12));
    row.CRDKND = ansi::trim(ansi::left(r.IssuerName, 12));
    row.SNDCOD = ansi::left(r.IssuerCode, 2);
    row.RCVNAM = ansi::trim(ansi::left(r.PurchaseName, 12));
    row.RCVCOD = ansi::left(r.PurchaseCode, 2);
    row.SHOPNO = ansi::trim(ansi::left(r.MemberNo, 15));
    // Service amount then tax-free amount, nine digits each, 18 characters in all. The amounts in
    // this row come from the sent record, not the answer.
    row.WRKKEY = ansi::zeroPadText(c.ServicePrice, 9) + ansi::zeroPadText(c.TaxFreePrice, 9);
    row.NOTICE = ansi::trim(ansi::left(r.PrintMessage3, 20));
    row.TRKDATA = r.CardBin;
    row.MONTHDIV = r.MonDiv;
    row.TOTAMOUNT = ansi::zeroPadText(c.TotalPrice, 9);
    // SRVAMOUNT carries the tax amount.
    row.SRVAMOUNT = ansi::zeroPadText(c.TaxPrice, 9);
    return storeVanRow(store, row, cancelledKey);
}

int TavrinAdapter::TavrinCashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey)
{
    const auto &r = Tavrin_RCV_PROTOCOL;
    CashReceiptRow row;
    fillCashReceiptCommon(row, ctx);
    row.INPUTDT = QStringLiteral("20") + ansi::left(r.AcceptDateTime, 6);
    row.OGMZNO = ansi::left(ctx.TermNO, 8);
    row.CARDNO = ansi::trim(ansi::left(r.CardBin, 16));
    row.SERIALNO = ansi::mid(r.AcceptDateTime, 7, 6);
    row.GRTM = row.SERIALNO;
    row.APPRNO = r.AcceptNo;
    // "01" for an approval, "02" for anything else, by the same request division as the credit
    // row.
    row.APPRGB =
        Tavrin_COMMON_PROTOCOL.RequestDiv == QLatin1String("0100") ? QStringLiteral("01") : QStringLiteral("02");
    row.TRACKII = ansi::left(r.CardBin, 37);
    // Unlike the credit row, the cash row's amounts come from the answer's fields.
    row.POINT = ansi::toNumber(r.TotalPrice);
    row.BPOINT = ansi::toNumber(r.TaxPrice);
    row.GPOINT = ansi::toNumber(r.SupplyPrice);
    row.NPOINT = ansi::toNumber(r.TaxFreePrice);
    row.ONPOINT = ansi::toNumber(r.ServicePrice);
    row.OGPOINT = ansi::toNumber(r.MonDiv);
    return storeCashReceiptRow(store, row, cancelledKey);
}

// A failed load shows the administrator message and returns false; card payment is then limited
// but the program goes on.
bool TavrinAdapter::startUp()
{
    if (Tavrin_LoadDll())
        return true;
    DunmoMsg(QStringLiteral("Tavrin모듈로드실패..신용카드결제가 제한될 수 있습니다.\r 관리자 에게 문의하세요"), 2);
    return false;
}
