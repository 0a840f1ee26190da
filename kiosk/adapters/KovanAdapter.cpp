/*
 * Drives one card or cash-receipt exchange through a client library loaded for each run.
 * KOVAN_LoadDll resolves the library's single auth export, KOVAN_InitProtocol resets the
 * fixed-width request and answer records, and FillRequest writes the amounts and identifiers.
 * KOVAN_SendProtocol then passes the 13 request fields and 18 zeroed answer buffers in one call.
 * endOf turns the call's result and the answer's error code into approved, refused, not sent or
 * unknown, and answer(), lastEnd and approved() all read that outcome. The two save methods build
 * a card row or a cash-receipt row from the answer together with the request as it was sent.
 */
#include "adapters/KovanAdapter.h"
#include "adapters/VanNetworks.h"

#include <QRegularExpression>

#include "adapters/AdapterCommon.h"
#include "adapters/AnsiField.h"
#include "adapters/ClientCall.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Log.h"

#include <vector>

// Keyed by the integer the auth export returns. KOVAN_ResultText searches this table before
// GC_ARR_ERR_CODE, so a result found here hides the answer's error-code text.
const std::array<TVanResult, 11> GC_ARR_VAN_RESULT = {{
    {0, "정상처리"},
    {-2, " 프로그램 통신 접속 실패"},
    {-3, "프로그램 통신 전송 실패"},
    {-4, "프로그램 수신 준비 실패"},
    {-5, "프로그램 통신 수싞 실패 "},
    {-6, "거래구붂오류"},
    {-7, "할부개월오류"},
    {-8, "취소시 원거래일오류"},
    {-9, "취소시 원승인번호 오류"},
    {-10, "거래일련번호 오류"},
    {-11, "수표조회정보 오류"},
}};

// Keyed by the answer's four-character ErrCode and matched by exact string comparison. The send
// path trims ErrCode before it is stored, so blanks do not block a match. endOf sorts these codes
// with its own lists, not with this table.
const std::array<TErrCode, 38> GC_ARR_ERR_CODE = {{
    {"0000", "정상"},
    {"4001", "리더기 포트 미설정"},
    {"4002", "무결성점검 실패"},
    {"4003", "거래요청시 TID 가 vpos 설정한 TID 와 다름"},
    {"4004", "포트 열기 실패"},
    {"4005", "vpos에 설정한 시리얼번호와 리더기 시리얼번호가 다름"},
    {"4006", "승인서버 IP 형식이 맞지 않음"},
    {"4007", "승인서버 포트 미설정"},
    {"5001", "IC 리딩 실패"},
    {"5002", "거래금액이 없음"},
    {"5003", "IC 카드 인식불가"},
    {"5004", "IC 카드 삽입되어 있음"},
    {"5005", "거래 flow 에서 상황에 맞지않는 명령이 호출"},
    {"5006", "IC 카드인데 MS리딩이 발생"},
    {"5007", "IC 카드 처리중 강제로 카드붂리"},
    {"5008", "기타오류"},
    {"5009", "기타오류(정의되지 않은 오류)"},
    {"5010", "은렦카드를 일반거래요청 "},
    {"5011", "리더기가 카드구붂(IC,MS) 판단하지 못함"},
    {"5012", "pin 미입력"},
    {"5013", "리더기 연결이 끊어짐"},
    {"5014", "리더기 사용불가"},
    {"5015", "리더기 명령 기타응답"},
    {"5016", "은렦카드 AID 선택오류"},
    {"5017", "현금영수증 고객정보 미입력"},
    {"5018", "App카드 길이오류"},
    {"7001", "DLL 파일이 없음"},
    {"7002", "DLL 명령어가 없음"},
    {"7003", "pin 암호화 오류"},
    {"8234", "거래거절(승인서버응답)"},
    {"8555", "거래거절(승인서버응답이 공백)"},
    {"8899", "거래거절(승인서버응답이 기타)"},
    {"8001", "거래중 사용자 중단 요청"},
    {"8002", "거래중 망취소(리더기판단)"},
    {"8003", "거래중 망취소(응답 미수신)"},
    {"8004", "거래거절(승인서버 기타응답)"},
    {"8005", "pin거래 MS 불가"},
    {"9999", "기타"},
}};

// *found is written only through a non-null pointer: true first, then false only when both
// searches miss. Example: result -4 with errCode "5001" returns the text for -4, while result 1,
// which no row carries, with "5001" returns the reader-failure text.
QString KOVAN_ResultText(int result, const QString &errCode, bool *found)
{
    if (found)
        *found = true;
    for (const TVanResult &r : GC_ARR_VAN_RESULT)
        if (r.Code == result)
            return QString::fromUtf8(r.MSG);
    for (const TErrCode &e : GC_ARR_ERR_CODE)
        if (errCode == QLatin1String(e.Code))
            return QString::fromUtf8(e.MSG);
    if (found)
        *found = false;
    return {};
}

using vancommon::fillCashReceiptCommon;
using vancommon::fillVanRowCommon;
using vancommon::blanks;
using vancommon::RejectingStore;
using vancommon::strictNumber;

namespace {

// Log labels in the same order as sndFields, so index i names the field at snd[i]. Index 7, IDNo,
// is masked in the log.
const char *const kSndNames[13] = {"TCode", "TID",      "Halbu",   "TAMT",     "Ori_Date", "Ori_AuthNo", "Tran_Serial",
                                   "IDNo",  "AMT_Flag", "Tax_AMT", "Sfee_AMT", "Free_AMT", "Filler"};
// Log labels in the order of rcvFields and kAnswerSizes. Index 2, CardNo, is masked in the log.
const char *const kRcvNames[18] = {"TranType", "ErrCode", "CardNo", "Halbu",      "TAMT",      "TranDate",
                                   "TranTime", "AuthNo",  "MerNo",  "TranSerial", "IssueCard", "PurchaseCard",
                                   "SignPath", "Msg1",    "Msg2",   "Msg3",       "Msg4",      "Filler"};

// Pointers into s, in the order the auth export takes its request arguments. They are valid only
// while s lives.
std::array<QString *, 13> sndFields(TKOVAN_SND_PROTOCOL &s)
{
    return {&s.TCode, &s.TID,      &s.Halbu,   &s.TAMT,     &s.Ori_Date, &s.Ori_AuthNo, &s.Tran_Serial,
            &s.IDNo,  &s.AMT_Flag, &s.Tax_AMT, &s.Sfee_AMT, &s.Free_AMT, &s.Filler};
}

// Same order as kAnswerSizes and the answer buffers, so field i is read from buffer i.
std::array<QString *, 18> rcvFields(TKOVAN_RCV_PROTOCOL &r)
{
    return {&r.TranType, &r.ErrCode, &r.CardNo, &r.Halbu,      &r.TAMT,      &r.TranDate,
            &r.TranTime, &r.AuthNo,  &r.MerNo,  &r.TranSerial, &r.IssueCard, &r.PurchaseCard,
            &r.SignPath, &r.Msg1,    &r.Msg2,   &r.Msg3,       &r.Msg4,      &r.Filler};
}

// Nine zeros, the width of every amount field in both records.
QString zeros9()
{
    return QStringLiteral("000000000");
}

} // namespace

// Takes the client named by the network's row, and only for its library name.
KovanAdapter::KovanAdapter()
    : KovanAdapter(networkRow(VanNetwork::KOVAN)->client)
{
}

KovanAdapter::KovanAdapter(VanClient &client)
    : m_library(client.libraryName())
{
    // Kind -1 with an empty context lays out every field at its blank width and sets m_result to
    // kExchangeError before any run fills them.
    KOVAN_InitProtocol(-1, {});
}

KovanAdapter::~KovanAdapter() = default;

bool KovanAdapter::KOVAN_LoadDll()
{
    // On load failure nothing is resolved, and KoVan_Auth stays as it was.
    if (!m_library.load({}))
        return false;
    if (!KOVAN_InitExternalFunction()) {
        SetErrorLog(QStringLiteral("VAN module load failed: %1: export Kovan_Auth missing").arg(m_library.path()));
        // Unloads at once, so the adapter never keeps a library whose export it cannot call.
        m_library.unload();
        return false;
    }
    return true;
}

bool KovanAdapter::KOVAN_InitExternalFunction()
{
    // A missing export leaves KoVan_Auth null, and KOVAN_SendProtocol then refuses to call.
    KoVan_Auth = reinterpret_cast<AuthFn>(m_library.symbol("Kovan_Auth"));
    return KoVan_Auth != nullptr;
}

bool KovanAdapter::KOVAN_UnLoadDll()
{
    // Cleared before unloading, so no later send can call into freed code.
    KoVan_Auth = nullptr;
    return m_library.unload();
}

void KovanAdapter::KOVAN_InitProtocol(int kind, const AdapterContext &ctx)
{
    auto &s = KOVAN_SND_PROTOCOL;
    // Indexed by kind. The save methods read "S1" and "42" as cancellation requests.
    static const char *const codes[4] = {"S0", "S1", "41", "42"};
    // For a kind isKnownKind rejects, TCode keeps its previous value.
    if (isKnownKind(kind))
        s.TCode = QString::fromLatin1(codes[kind]);
    s.TID = ansi::padRight(ctx.TermNO, 10);
    s.Halbu = QStringLiteral("00");
    s.TAMT = s.Tax_AMT = s.Sfee_AMT = s.Free_AMT = zeros9();
    s.Ori_Date = blanks(6);
    s.Ori_AuthNo = blanks(12);
    // Six time digits then six blanks, 12 characters. At 14:05:09 the serial is "140509" followed
    // by six blanks.
    s.Tran_Serial = Clock::now().toString(QStringLiteral("HHmmss")) + blanks(6);
    s.IDNo = blanks(33);
    s.AMT_Flag = blanks(3);
    s.Filler = blanks(100);

    auto &r = KOVAN_RCV_PROTOCOL;
    r.TranType = r.ErrCode = blanks(4);
    r.CardNo = blanks(18);
    r.Halbu = blanks(2);
    r.TAMT = zeros9();
    r.TranDate = r.TranTime = blanks(6);
    r.AuthNo = blanks(12);
    r.MerNo = blanks(15);
    r.TranSerial = QStringLiteral("000000") + blanks(6);
    r.IssueCard = r.PurchaseCard = blanks(30);
    r.SignPath = blanks(50);
    r.Msg1 = r.Msg2 = r.Msg3 = r.Msg4 = blanks(100);
    r.Filler = blanks(102);
    // Until a send replaces it, this makes answer() take its error-message path.
    m_result = kExchangeError;
}

void KovanAdapter::FillRequest(const VanRequest &q)
{
    auto &s = KOVAN_SND_PROTOCOL;
    const bool cancel = isCancelKind(q.kind);
    s.TAMT = ansi::zeroPad(q.total, 9);
    s.Free_AMT = ansi::zeroPad(q.taxFree, 9);
    s.Sfee_AMT = ansi::zeroPad(q.service, 9);
    s.Tax_AMT = ansi::zeroPad(q.vat, 9);
    // A cancellation sends the original approval date without its first two characters, which
    // turns an eight-digit date into six digits. A sale sends today as yyMMdd.
    s.Ori_Date = cancel ? q.approvalDate.mid(2, 6) : Clock::now().toString(QStringLiteral("yyMMdd"));
    if (cancel)
        s.Ori_AuthNo = ansi::padRight(q.approvalNo, 12);
    if (isCardKind(q.kind)) {
        // A card cancellation repeats the original month division as given. A sale zero-pads the
        // installment: 3 becomes "03".
        s.Halbu = cancel ? q.monthDiv : ansi::zeroPad(q.installment, 2);
    } else if (isCashKind(q.kind)) {
        // The prefix "0" marks a sale and "1" a cancellation, followed by the purpose: a sale with
        // purpose "1" sends "01". m_purpose is kept for answer()'s card name.
        s.Halbu = (cancel ? QStringLiteral("1") : QStringLiteral("0")) + q.purpose;
        s.IDNo = ansi::padRight(ansi::trim(q.identity), 33);
        m_purpose = q.purpose;
    }
}

VanEnd KovanAdapter::endOf(int result, const QString &errCode)
{
    // Trimmed so that padded codes still match the lists below.
    const QString code = ansi::trim(errCode);
    // the reader, PIN pad, files and settings of the client: nothing reached the network
    static const QStringList notSent = {
        QStringLiteral("4001"), QStringLiteral("4002"), QStringLiteral("4003"), QStringLiteral("4004"),
        QStringLiteral("4005"), QStringLiteral("4006"), QStringLiteral("4007"), QStringLiteral("5001"),
        QStringLiteral("5002"), QStringLiteral("5003"), QStringLiteral("5004"), QStringLiteral("5005"),
        QStringLiteral("5006"), QStringLiteral("5007"), QStringLiteral("5010"), QStringLiteral("5011"),
        QStringLiteral("5012"), QStringLiteral("5013"), QStringLiteral("5014"), QStringLiteral("5015"),
        QStringLiteral("5016"), QStringLiteral("5017"), QStringLiteral("5018"), QStringLiteral("7001"),
        QStringLiteral("7002"), QStringLiteral("7003"), QStringLiteral("8005")};
    // the client's words for a reply it did not get or could not read, or a run it broke off
    static const QStringList noWord = {QStringLiteral("5008"), QStringLiteral("5009"), QStringLiteral("8001"),
                                       QStringLiteral("8002"), QStringLiteral("8003"), QStringLiteral("8004"),
                                       QStringLiteral("8555"), QStringLiteral("8899"), QStringLiteral("9999")};
    // A result of 0 falls through to the error-code checks. The listed negative results decide
    // alone: -4 with code "4001" is still no word. Any other result is decided by the code: 7 with
    // "4004" means not sent.
    switch (result) {
    case 0: break;
    case -2:  // the client's link not opened
    case -3:  // the request not sent on it
    case -6:  // kind
    case -7:  // months
    case -8:  // original date
    case -9:  // original approval number
    case -10: // serial
    case -11: // cheque data
        return VanEnd::NotSent;
    case -4: // not ready to receive
    case -5: // nothing received
        return VanEnd::NoWord;
    default:
        // no result of the table: only a reader or set-up fault in the answer says it never left
        return notSent.contains(code) ? VanEnd::NotSent : VanEnd::NoWord;
    }
    // Only "0000" approves. A readable four-character code in neither list is a refusal (for
    // example "8234"). A blank or garbled code, including an empty one after a result of 0, is no
    // word.
    if (code == QLatin1String("0000"))
        return VanEnd::Approved;
    if (notSent.contains(code))
        return VanEnd::NotSent;
    if (noWord.contains(code))
        return VanEnd::NoWord;
    static const QRegularExpression readable(QStringLiteral("^[0-9A-Za-z]{4}$"));
    return readable.match(code).hasMatch() ? VanEnd::Refused : VanEnd::NoWord;
}

int KovanAdapter::KOVAN_SendProtocol()
{
    // Both are reset before the checks, so a send that fails before the call leaves lastEnd at
    // NotSent.
    m_result = kExchangeError;
    m_called = false;
    if (!KoVan_Auth) {
        SetErrorLog(QStringLiteral("KoVan_Auth Error : ") + QString::fromUtf8(kModuleLoadFailed));
        return m_result;
    }
    // Zero-filled, so a buffer the client never writes reads back as empty.
    std::vector<std::vector<char>> buffers;
    for (int size : kAnswerSizes)
        buffers.emplace_back(size_t(size), '\0');

    const auto snd = sndFields(KOVAN_SND_PROTOCOL);
    // Each QByteArray lives in this array until the call returns, so the constData pointers passed
    // to it stay valid.
    std::array<QByteArray, 13> request;
    for (size_t i = 0; i < snd.size(); ++i) {
        request[i] = ansi::bytes(*snd[i]);
        const QString shown = i == 7 ? maskSensitive(ansi::trim(*snd[i])) : *snd[i];
        SetErrorLog(QStringLiteral("KoVan_Auth SND %1 : %2").arg(QLatin1String(kSndNames[i]), shown));
    }
    auto b = [&](int i) { return buffers[size_t(i)].data(); };
    // Set just before the call. From here on, lastEnd judges by the result and the answer instead
    // of reporting NotSent.
    m_called = true;
    m_result =
        KoVan_Auth(request[0].constData(), request[1].constData(), request[2].constData(), request[3].constData(),
                   request[4].constData(), request[5].constData(), request[6].constData(), request[7].constData(),
                   request[8].constData(), request[9].constData(), request[10].constData(), request[11].constData(),
                   request[12].constData(), b(0), b(1), b(2), b(3), b(4), b(5), b(6), b(7), b(8), b(9), b(10), b(11),
                   b(12), b(13), b(14), b(15), b(16), b(17));

    // Every answer field is read and logged even on a failing result, so the log shows whatever
    // the client wrote.
    const auto rcv = rcvFields(KOVAN_RCV_PROTOCOL);
    for (size_t i = 0; i < rcv.size(); ++i) {
        // the client is untrusted: never read past a buffer, whether or not it wrote a zero
        *rcv[i] = ansi::trim(ansi::text(clientcall::readAnswer(buffers[i].data(), kAnswerSizes[i])));
        const QString shown = i == 2 ? maskSensitive(*rcv[i]) : *rcv[i];
        SetErrorLog(QStringLiteral("KoVan_Auth RCV %1 : %2").arg(QLatin1String(kRcvNames[i]), shown));
    }
    // The raw result. SendProtocol(int) also requires approved(), so a result of 0 with a refusing
    // code still fails there.
    return m_result;
}

VanAnswer KovanAdapter::answer(int kind) const
{
    const auto &r = KOVAN_RCV_PROTOCOL;
    VanAnswer a;
    a.approved = approved();
    // On a nonzero result only approved and message are set. Every other answer field stays at its
    // default.
    if (m_result != 0) {
        bool found = false;
        // Example: result 12 with ErrCode "ZZ99" is in neither table and becomes "... (12/ZZ99)".
        // -9999 with an empty ErrCode becomes "... (-9999)".
        a.message = KOVAN_ResultText(m_result, r.ErrCode, &found);
        // neither table knows it: the customer still needs a reason on the message line
        if (!found)
            a.message = QStringLiteral("KOVAN 통신 오류 (%1%2)")
                            .arg(m_result)
                            .arg(r.ErrCode.isEmpty() ? QString() : QStringLiteral("/") + r.ErrCode);
        return a;
    }
    // Msg1 and Msg2 were trimmed when read, so one blank separates them.
    a.message = r.Msg1 + QLatin1Char(' ') + r.Msg2;
    if (!a.approved && ansi::trim(a.message).isEmpty()) {
        // an empty or garbled answer: say so rather than showing a blank line
        bool found = false;
        // Passing 1 makes the result search miss, so only ErrCode is looked up.
        a.message = KOVAN_ResultText(1, r.ErrCode, &found); // 1 is no result code: looks up ErrCode
        if (!found)
            a.message = QStringLiteral("KOVAN 응답 오류 (%1)").arg(r.ErrCode);
    }
    a.approvalNo = r.AuthNo;
    // "20" is prefixed to the six-character TranDate, with TranTime appended.
    a.dateTime = QStringLiteral("20") + r.TranDate + r.TranTime;
    a.monthDiv = r.Halbu;
    a.cardNo = r.CardNo;
    a.amount = r.TAMT;
    // For a cash receipt the name comes from the purpose FillRequest kept, not from the answer.
    a.cardName = isCashKind(kind) ? cashReceiptPurposeName(m_purpose) : r.IssueCard;
    return a;
}

int KovanAdapter::KOVANCreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey)
{
    const auto &r = KOVAN_RCV_PROTOCOL;
    const auto &s = KOVAN_SND_PROTOCOL;
    VanRow row;
    fillVanRowCommon(row, ctx);
    // The answer's type tells an approval's row from a cancellation's; a cancellation request is
    // never booked as an approval, whatever type its answer carries.
    const bool cancelRequest = s.TCode == QLatin1String("S1");
    // Only a "0210" answer to a request other than "S1" books as "CB". Every other case books as
    // "CD".
    row.TRS = r.TranType == QLatin1String("0210") && !cancelRequest ? QStringLiteral("CB") : QStringLiteral("CD");
    row.TERMNO = s.TID;
    row.CustNo = QStringLiteral("20") + ansi::left(r.TranDate, 6);
    row.SERINO = ansi::trim(ansi::left(r.TranSerial, 12));
    row.SALEDATE = QStringLiteral("20") + ansi::left(r.TranDate, 6) + r.TranTime;
    row.MESSAGE1 = ansi::trim(ansi::left(r.Msg1, 16));
    row.MESSAGE2 = ansi::trim(ansi::left(r.Msg2, 16));
    row.PASSNO = ansi::trim(ansi::left(r.AuthNo, 12));
    row.CRDKND = ansi::trim(ansi::left(r.IssueCard, 14));
    // SNDCOD and RCVCOD come from two adjacent two-character spans of the answer's Filler.
    row.SNDCOD = ansi::mid(r.Filler, 1, 2);
    row.RCVNAM = ansi::trim(ansi::left(r.PurchaseCard, 14));
    row.RCVCOD = ansi::mid(r.Filler, 3, 2);
    row.SHOPNO = ansi::trim(ansi::left(r.MerNo, 15));
    // Service amount then tax-free amount, each padded to nine, 18 characters in all.
    row.WRKKEY = ansi::zeroPadText(s.Sfee_AMT, 9) + ansi::zeroPadText(s.Free_AMT, 9);
    row.NOTICE = ansi::trim(ansi::left(r.Msg3, 20));
    row.TRKDATA = r.CardNo;
    row.MONTHDIV = r.Halbu;
    // The amounts come from the request as sent, not from the answer's TAMT.
    row.TOTAMOUNT = ansi::zeroPadText(s.TAMT, 9);
    row.SRVAMOUNT = ansi::zeroPadText(s.Tax_AMT, 9);
    return storeVanRow(store, row, cancelledKey);
}

int KovanAdapter::KOVANCashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey)
{
    const auto &r = KOVAN_RCV_PROTOCOL;
    const auto &s = KOVAN_SND_PROTOCOL;
    CashReceiptRow row;
    fillCashReceiptCommon(row, ctx);
    row.INPUTDT = QStringLiteral("20") + ansi::left(r.TranDate, 6);
    row.OGMZNO = ansi::left(s.TID, 8);
    row.CARDNO = ansi::trim(ansi::left(r.CardNo, 16));
    row.SERIALNO = ansi::left(r.TranTime, 6);
    row.GRTM = row.SERIALNO;
    row.APPRNO = r.AuthNo;
    const bool cancelRequest = s.TCode == QLatin1String("42");
    // "01" only for a "0210" answer to a request other than "42". Otherwise "02".
    row.APPRGB = r.TranType == QLatin1String("0210") && !cancelRequest ? QStringLiteral("01") : QStringLiteral("02");
    row.TRACKII = ansi::left(r.CardNo, 37);
    qint64 total = 0, tax = 0, free = 0, fee = 0;
    // && stops at the first non-number, so the amounts after it stay 0 in the row.
    const bool numbers = strictNumber(s.TAMT, &total) && strictNumber(s.Tax_AMT, &tax)
                         && strictNumber(s.Free_AMT, &free) && strictNumber(s.Sfee_AMT, &fee);
    // The purpose is the second character of the answer's Halbu: "01" gives "1".
    const qint64 purpose = vancommon::informationalNumber(r.Halbu.mid(1, 1), QStringLiteral("KOVAN"), "Halbu");
    row.POINT = total;
    row.BPOINT = tax;
    // Total minus VAT and tax-free: 11000 - 1000 - 0 gives 10000.
    row.GPOINT = total - tax - free;
    row.NPOINT = free;
    row.ONPOINT = fee;
    row.OGPOINT = purpose;
    // The row is still built, but it goes to a RejectingStore carrying the non-numeric message
    // instead of store, so the real store never receives it.
    if (!numbers) {
        RejectingStore rejecting(QStringLiteral("금액이 숫자가 아닙니다"));
        return storeCashReceiptRow(rejecting, row, cancelledKey);
    }
    return storeCashReceiptRow(store, row, cancelledKey);
}

QString KovanAdapter::requestLogLine() const
{
    // Logs the request records as they stand at call time.
    return kovanRequestLogLine(KOVAN_SND_PROTOCOL);
}

QString kovanRequestLogLine(const TKOVAN_SND_PROTOCOL &s)
{
    // the number is masked, its padding stays, so the line keeps the request's field widths
    const QString trimmed = s.IDNo.trimmed();
    // Only the trimmed number is replaced, at the place it starts, so the blanks before and after
    // it stay where they were.
    QString id = s.IDNo;
    if (!trimmed.isEmpty())
        id.replace(s.IDNo.indexOf(trimmed), trimmed.size(), maskSensitive(trimmed));
    const QString cr = QStringLiteral("\r");
    // Fields are separated by carriage returns, and TCode is not part of the line.
    return QStringLiteral("TERMNO:") + s.TID + cr + QStringLiteral("HALBU:") + s.Halbu + cr + QStringLiteral("TAMT:")
           + s.TAMT + cr + QStringLiteral("OR_DATE:") + s.Ori_Date + cr + QStringLiteral("Ori_AuthNo:") + s.Ori_AuthNo
           + cr + QStringLiteral("Tran_Serial:") + s.Tran_Serial + cr + QStringLiteral("IDNo:") + id + cr
           + QStringLiteral("AMT_Flag:") + s.AMT_Flag + cr + QStringLiteral("Tax_AMT:") + s.Tax_AMT + cr
           + QStringLiteral("Sfee_AMT:") + s.Sfee_AMT + cr + QStringLiteral("Free_AMT:") + s.Free_AMT + cr
           + QStringLiteral("Filler:") + s.Filler;
}
