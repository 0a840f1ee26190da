/*
 * Runs card and cash-receipt transactions through a client library that keeps its own transaction
 * object and takes its request as key/value pairs. FirstDataClient, reached through networkClient,
 * owns the library and its bound function pointers; FIRSTStartUp loads it, binds it and tries to
 * create the object. An adapter then calls InitProtocol (a fresh transaction id and default
 * request fields), then FillRequest, then SendProtocol. SendProtocol opens the transaction, inputs
 * each field under its Korean key, executes, reads every output key and terminates. answer and the
 * savers read the result. m_end, m_executed and the failed call and key record how the last run
 * ended.
 */
#include "adapters/FirstDataAdapter.h"

#include <QRegularExpression>

#include "adapters/AdapterCommon.h"
#include "adapters/AnsiField.h"
#include "adapters/ClientCall.h"
#include "adapters/VanNetworks.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/settings/Settings.h"

#include <array>
#include <utility>

using vancommon::fillCashReceiptCommon;
using vancommon::fillVanRowCommon;
using vancommon::RejectingStore;
using vancommon::strictNumber;

namespace {

QString n(int v)
{
    return QString::number(v);
}

void warn(const QString &text)
{
    DunmoMsg(text, 2);
}

// The card answer's fields and their keys, in record order.
std::array<std::pair<QString *, const char *>, 32> cardOutputs(TFIRST_RCV_CARD_PROTOCOL &r)
{
    // The pairs point into the given struct, so FIRST_SetRcvProtocol fills each field by walking
    // them in order; the list must hold exactly 32 entries, as the array type says.
    return {{{&r.PrintYN, "프린터출력유무"},
             {&r.ResCd, "응답코드"},
             {&r.ApprNO, "승인번호"},
             {&r.ApprDT, "승인일자"},
             {&r.SaleDate, "거래시간"},
             {&r.ShopNo, "가맹점번호"},
             {&r.DDCflag, "DDCFlag"},
             {&r.DDCno, "DDC전표번호"},
             {&r.Message1, "응답메세지1"},
             {&r.Message2, "응답메세지2"},
             {&r.CardName, "카드명"},
             {&r.PauchCD, "발급사코드"},
             {&r.PauchNm, "발급사명"},
             {&r.issueCD, "매입사코드"},
             {&r.issueNm, "매입사명"},
             {&r.Janak, "잔액"},
             {&r.Notice, "Notice"},
             {&r.OCBResCd, "OCB결과코드"},
             {&r.OCBggName, "OCB고객명"},
             {&r.bPoint, "적립포인트"},
             {&r.nPoint, "누적포인트"},
             {&r.gPoint, "가용포인트"},
             {&r.Alrim1, "알림1"},
             {&r.Alrim2, "알림2"},
             {&r.Alrim3, "알림3"},
             {&r.Alrim4, "알림4"},
             {&r.MaskedCard, "마스킹카드번호"},
             {&r.installment, "할부"},
             {&r.noCVMamt, "무서명금액"},
             {&r.SaleSEQ, "거래고유번호"},
             {&r.info, "가맹점임의정보"},
             {&r.TradeDiv, "거래방식"}}};
}

std::array<std::pair<QString *, const char *>, 21> cashOutputs(TFIRST_RCV_CASH_PROTOCOL &r)
{
    // The cash answer uses 21 keys. Its TradeDiv key differs from the card one, and the cash saver
    // later reads TradeDiv as a number.
    return {{{&r.PrintYN, "프린터출력유무"}, {&r.ResCd, "응답코드"},       {&r.ApprNO, "승인번호"},
             {&r.ApprDT, "승인일자"},        {&r.SaleDate, "거래시간"},    {&r.ShopNo, "가맹점번호"},
             {&r.Message1, "응답메세지1"},   {&r.Message2, "응답메세지2"}, {&r.OCBResCd, "OCB결과코드"},
             {&r.OCBggName, "OCB고객명"},    {&r.bPoint, "적립포인트"},    {&r.nPoint, "누적포인트"},
             {&r.gPoint, "가용포인트"},      {&r.Alrim1, "알림1"},         {&r.Alrim2, "알림2"},
             {&r.Alrim3, "알림3"},           {&r.Alrim4, "알림4"},         {&r.MaskedCard, "마스킹카드번호"},
             {&r.TradeDiv, "거래구분"},      {&r.SaleSEQ, "거래고유번호"}, {&r.info, "가맹점임의정보"}}};
}

// This key is kept as a constant because FIRSTSetData compares against it to keep the identity
// value out of its warning.
const QString kKeyIdentity = QStringLiteral("식별번호");

} // namespace

// The base is constructed before members, so libraryName() already holds the mapped name when
// m_library is built from it.
FirstDataClient::FirstDataClient()
    : VanClient(QStringLiteral("WIN4POS\\Win4POSDll.dll"))
    , m_library(libraryName())
{
}

FirstDataClient &firstDataClient()
{
    return networkClient<FirstDataClient>(VanNetwork::FirstData);
}

FirstDataAdapter::FirstDataAdapter()
    : FirstDataAdapter(firstDataClient())
{
}

// Only a reference is held, so the client must outlive the adapter; every library call goes
// through it.
FirstDataAdapter::FirstDataAdapter(FirstDataClient &client)
    : m_client(client)
{
}

FirstDataAdapter::~FirstDataAdapter() = default;

bool FirstDataClient::FIRST_LoadDll()
{
    // No exports are demanded at load; FIRSTLoadFunction binds and checks them separately.
    return m_library.load({});
}

bool FirstDataClient::FIRST_unLoadDll()
{
    // The bound flag and every pointer are cleared before unloading, so nothing keeps pointing
    // into the unmapped library.
    m_bound = false;
    pfFDK_WIN4POS_Create = nullptr;
    pfFDK_WIN4POS_Status = pfFDK_WIN4POS_Destroy = pfFDK_WIN4POS_Execute = pfFDK_WIN4POS_Term = nullptr;
    pfFDK_WIN4POS_Input = nullptr;
    pfFDK_WIN4POS_Output = nullptr;
    pfFDK_WIN4POS_Init = nullptr;
    pfFDK_WIN4POS_MkTranID = nullptr;
    return m_library.unload();
}

bool FirstDataClient::FIRSTLoadFunction()
{
    // m_bound goes false first, so a binding that stops halfway is never used, even though the
    // pointers found before the stop stay set.
    m_bound = false;
    if (!m_library.isLoaded())
        return false;
    const struct
    {
        const char *exportName;
        const char *variable;
        void **target;
    } entries[] = {
        {"FDK_WIN4POS_Create", "pfFDK_WIN4POS_Create", reinterpret_cast<void **>(&pfFDK_WIN4POS_Create)},
        {"FDK_WIN4POS_Destroy", "pfFDK_WIN4POS_Destroy", reinterpret_cast<void **>(&pfFDK_WIN4POS_Destroy)},
        {"FDK_WIN4POS_Execute", "pfFDK_WIN4POS_Execute", reinterpret_cast<void **>(&pfFDK_WIN4POS_Execute)},
        {"FDK_WIN4POS_Term", "pfFDK_WIN4POS_Term", reinterpret_cast<void **>(&pfFDK_WIN4POS_Term)},
        {"FDK_WIN4POS_Input", "pfFDK_WIN4POS_Input", reinterpret_cast<void **>(&pfFDK_WIN4POS_Input)},
        {"FDK_WIN4POS_Output", "pfFDK_WIN4POS_Output", reinterpret_cast<void **>(&pfFDK_WIN4POS_Output)},
        {"FDK_WIN4POS_Init", "pfFDK_WIN4POS_Init", reinterpret_cast<void **>(&pfFDK_WIN4POS_Init)},
        {"FDK_WIN4POS_Status", "pfFDK_WIN4POS_Status", reinterpret_cast<void **>(&pfFDK_WIN4POS_Status)},
        {"FDK_WIN4POS_MkTranId", "pfFDK_WIN4POS_MkTranID", reinterpret_cast<void **>(&pfFDK_WIN4POS_MkTranID)},
    };
    // Exports are looked up in table order; the first missing one is warned under its variable
    // name and stops the binding.
    for (const auto &e : entries) {
        *e.target = m_library.symbol(e.exportName);
        if (!*e.target) {
            warn(QLatin1String(e.variable) + QStringLiteral(" Fail_Load"));
            return false;
        }
    }
    m_bound = true;
    return true;
}

bool FirstDataClient::ensureObject(const QByteArray &address, const QByteArray &port)
{
    // A status of 0 or more means an object is usable. -1 means there is none, so one is created.
    // -2 (init or execute under way) and other negative codes fail with a warning.
    const int status = pfFDK_WIN4POS_Status();
    if (status >= 0)
        return true;
    if (status == -1) {
        // A create result of 0 or more succeeds; -1 and -400 get their own warnings, and any other
        // negative code is shown with its number.
        const int created = pfFDK_WIN4POS_Create(address.constData(), port.constData());
        if (created >= 0)
            return true;
        if (created == -1)
            warn(QStringLiteral("pfFDK_WIN4POS_Create Lib 객체 생성 실패"));
        else if (created == -400)
            warn(QStringLiteral("admin 권한 확인"));
        else
            warn(QStringLiteral("pfFDK_WIN4POS_Create  오류") + n(created));
        return false;
    }
    if (status == -2)
        warn(QStringLiteral("INIT 또는 EXCUTE상태"));
    else
        warn(QStringLiteral("pfFDK_WIN4POS_ststus  오류") + n(status));
    return false;
}

bool FirstDataClient::FIRSTinitLibrary()
{
    // Fails without calling into the library when binding did not succeed; empty address and port
    // go to the create call.
    return m_bound && ensureObject({}, {});
}

bool FirstDataClient::FIRSTStartUp()
{
    if (!FIRST_LoadDll()) {
        warn(QStringLiteral("FIRST DATA 모듈로드실패-신용카드/현금영수증등 결제제한됩니다."));
        return false;
    }
    if (!FIRSTLoadFunction()) {
        warn(QStringLiteral("FIRST DATA FUNCTION로드실패-신용카드/현금영수증등 결제제한됩니다."));
        return false;
    }
    FIRSTinitLibrary(); // a failure is shown; the first transaction id tries again
    return true;
}

QByteArray FirstDataAdapter::FIRSTGetTranID(const QByteArray &address, const QByteArray &port)
{
    // The client must be bound and its object usable. Otherwise the id is empty, and
    // FIRSTRunTransaction then refuses to run.
    if (!m_client.isBound() || !m_client.ensureObject(address, port))
        return {};
    // 41 zeroed bytes with only 40 offered to the library, so the last byte stays a terminator.
    char buffer[41] = {};
    const int result = m_client.pfFDK_WIN4POS_MkTranID(buffer, 40);
    if (result < 0) {
        if (result == -1)
            warn(QStringLiteral("상태확인실패"));
        else if (result == -2)
            warn(QStringLiteral("초기상태아님"));
        else
            warn(QStringLiteral("pfFDK_WIN4POS_ststus  오류") + n(result));
        return {};
    }
    return clientcall::readAnswer(buffer, 40).trimmed();
}

bool FirstDataAdapter::FIRSTinit(const QByteArray &tranId, const QByteArray &reqKind, const QByteArray &jobKind)
{
    // A negative result records the call as "Init" with its code, which FIRSTRunTransaction
    // reports when the request could not be built.
    const int result = m_client.pfFDK_WIN4POS_Init(tranId.constData(), reqKind.constData(), jobKind.constData());
    if (result >= 0)
        return true;
    m_failedCall = result;
    m_failedKey = QStringLiteral("Init");
    if (result == -1)
        warn(QStringLiteral("FIRST Init 객체 생성 실패"));
    else if (result == -2)
        warn(QStringLiteral("MkTranID함수를 실행하지않거나 상태확인실패"));
    else
        warn(ansi::text(tranId) + QStringLiteral("/") + ansi::text(reqKind) + ansi::text(jobKind)
             + QStringLiteral(" SetData 요청구분 또는 업무구분 오류") + n(result));
    return false;
}

bool FirstDataAdapter::FIRSTSetData(const QString &key, const QString &value)
{
    // Key and value are converted to ANSI bytes; those temporaries live until the call returns.
    const int result = m_client.pfFDK_WIN4POS_Input(ansi::bytes(key).constData(), ansi::bytes(value).constData());
    if (result >= 0)
        return true;
    m_failedCall = result;
    m_failedKey = key;
    if (result == -1)
        warn(QStringLiteral("FIRST Input 객체 생성 실패"));
    else if (result == -2)
        warn(QStringLiteral("init함수를 실행하지않거나 상태확인실패"));
    else
        warn(key + QStringLiteral("/") + (key == kKeyIdentity ? QString() : value)
             + QStringLiteral(" SetData 요청구분 또는 업무구분 오류") + n(result));
    return false;
}

QString FirstDataAdapter::FIRSTGetData(const QString &key)
{
    char buffer[256] = {};
    // Any negative result gives an empty field after a warning; a readable one is read from at
    // most 256 bytes and trimmed.
    const int result = m_client.pfFDK_WIN4POS_Output(ansi::bytes(key).constData(), buffer, 256);
    if (result < 0) {
        if (result == -1)
            warn(QStringLiteral("FIRST Input 객체 생성 실패"));
        else if (result == -2)
            warn(QStringLiteral("init함수를 실행하지않거나 상태확인실패"));
        else
            warn(key + QStringLiteral(" GetData 요청구분 또는 업무구분 오류") + n(result));
        return {};
    }
    return ansi::trim(ansi::text(clientcall::readAnswer(buffer, 256)));
}

void FirstDataAdapter::FIRST_InitProtocol(int kind)
{
    const QString zero = QStringLiteral("0");
    // Both kinds get the business number with dashes removed and padded to 10, so "123-45-67890"
    // becomes "1234567890".
    QString resterNo = settings().gsNo;
    resterNo.remove(QLatin1Char('-'));
    resterNo = ansi::padRight(resterNo, 10);
    if (isCardKind(kind)) {
        auto &s = FIRST_SND_CARD_PROTOCOL;
        s.TradeDiv = QStringLiteral("CRD");
        s.Cancel = QStringLiteral(" ");
        s.ResterNo = resterNo;
        s.ProdSeq = s.GMZinfo = QString(10, QLatin1Char(' '));
        // Every amount starts as "0" and Halbu as "00", so fields FillRequest leaves alone still
        // send a number.
        s.TAMT = s.Sfee_AMT = s.Tax_AMT = s.Org_AMT = s.Free_AMT = zero;
        s.Halbu = QStringLiteral("00");
        s.Ori_Date = QString(6, QLatin1Char(' '));
        s.Ori_AuthNo = QString(12, QLatin1Char(' '));
        s.UserService.clear();
        s.UserServiceData.clear();
        s.CashIC.clear();
        s.Sign_Flag = QStringLiteral("Y");
        s.bokhapGB.clear();
        s.PointGB.clear();
    } else if (isCashKind(kind)) {
        auto &s = FIRST_SND_CASH_PROTOCOL;
        s.TradeDiv = QStringLiteral("CSH");
        s.CancelGB = QStringLiteral(" ");
        s.ResterNo = resterNo;
        s.ProdSeq = s.GMZinfo = QString(10, QLatin1Char(' '));
        s.TAMT = s.Sfee_AMT = s.Tax_AMT = s.Org_AMT = s.Free_AMT = zero;
        s.Halbu = QStringLiteral("00");
        s.TRACKII.clear();
        s.UserService.clear();
        s.UserServiceData.clear();
    }
}

void FirstDataAdapter::InitProtocol(int kind, const AdapterContext &)
{
    // m_executed is cleared so that answer cannot report an earlier run before SendProtocol.
    m_kind = kind;
    m_executed = false;
    // A new transaction id is fetched on each InitProtocol. It is empty when the client is not
    // ready, which later stops the run. FIRST_InitProtocol below leaves TransID alone.
    const QString id = ansi::text(FIRSTGetTranID({}, {}));
    if (isCardKind(kind))
        FIRST_SND_CARD_PROTOCOL.TransID = id;
    else if (isCashKind(kind))
        FIRST_SND_CASH_PROTOCOL.TransID = id;
    FIRST_InitProtocol(kind);
}

void FirstDataAdapter::FillRequest(const VanRequest &q)
{
    const bool cancel = isCancelKind(q.kind);
    if (isCardKind(q.kind)) {
        auto &s = FIRST_SND_CARD_PROTOCOL;
        s.Sfee_AMT = QString::number(q.service);
        s.Tax_AMT = QString::number(q.vat);
        s.Org_AMT = QString::number(q.supply);
        s.Free_AMT = QString::number(q.taxFree);
        s.TAMT = QString::number(q.total);
        // A cancel zero-pads the original monthDiv text to 2; an approval zero-pads the
        // installment, so 0 becomes "00".
        s.Halbu = cancel ? ansi::zeroPadText(q.monthDiv, 2) : ansi::zeroPad(q.installment, 2);
        if (cancel) {
            s.Cancel = QStringLiteral("Y");
            // mid(2, 6) drops the first two characters, so an 8-character yyyyMMdd date gives
            // yyMMdd.
            s.Ori_Date = q.approvalDate.mid(2, 6);
            s.Ori_AuthNo = ansi::trim(q.approvalNo);
        }
    } else if (isCashKind(q.kind)) {
        auto &s = FIRST_SND_CASH_PROTOCOL;
        s.TAMT = QString::number(q.total);
        s.Sfee_AMT = QString::number(q.service);
        s.Tax_AMT = QString::number(q.vat);
        s.Free_AMT = QString::number(q.taxFree);
        // The cash cancel flag is "1"; an approval keeps a blank.
        s.CancelGB = cancel ? QStringLiteral("1") : QStringLiteral(" ");
        if (cancel) {
            s.Ori_Date = q.approvalDate.mid(2, 6);
            s.Ori_AuthNo = ansi::padRight(q.approvalNo, 12);
        }
        // Any purpose other than "0" counts as business.
        const bool business = q.purpose != QLatin1String("0");
        if (!ansi::trim(q.identity).isEmpty()) {
            // With an identity, the usage code is 98 for business and 97 otherwise, and the
            // identity travels in TRACKII.
            s.Halbu = business ? QStringLiteral("98") : QStringLiteral("97");
            s.TRACKII = q.identity;
        } else {
            // Without an identity, the usage code is "0" plus the purpose, so purpose "1" gives
            // "01".
            s.Halbu = QStringLiteral("0") + q.purpose;
        }
        // The purpose is kept for answer, which reports it as the month field and names it.
        m_purpose = q.purpose;
    }
}

bool FirstDataAdapter::FIRST_SetProtocol(int kind)
{
    const bool cancel = isCancelKind(kind);
    // Card and cash requests carry the same business number and amounts.
    const auto amounts = [this](const auto &s) {
        // && stops at the first failed input, and FIRSTSetData has already recorded that input's
        // key and code.
        return FIRSTSetData(QStringLiteral("사업자번호"), s.ResterNo)
               && FIRSTSetData(QStringLiteral("요청금액"), s.TAMT) && FIRSTSetData(QStringLiteral("봉사료"), s.Sfee_AMT)
               && FIRSTSetData(QStringLiteral("세금"), s.Tax_AMT)
               && FIRSTSetData(QStringLiteral("과세대상금액"), s.Org_AMT)
               && FIRSTSetData(QStringLiteral("비과세대상금액"), s.Free_AMT);
    };
    if (isCardKind(kind)) {
        const auto &s = FIRST_SND_CARD_PROTOCOL;
        // Each transaction is opened with Init on the stored id before any input, and the trade
        // kind goes in first.
        if (!FIRSTinit(ansi::bytes(s.TransID), "PAY", "FDK") || !FIRSTSetData(QStringLiteral("거래구분"), s.TradeDiv))
            return false;
        // The cancel flag is input only for a cancel kind; an approval never sends the key.
        if (cancel && !FIRSTSetData(QStringLiteral("취소구분"), s.Cancel))
            return false;
        if (!amounts(s) || !FIRSTSetData(QStringLiteral("할부"), s.Halbu))
            return false;
        // The original date and approval number are sent only for a cancel, after the amounts and
        // installment.
        if (cancel
            && (!FIRSTSetData(QStringLiteral("원거래일자"), s.Ori_Date)
                || !FIRSTSetData(QStringLiteral("원승인번호"), s.Ori_AuthNo)))
            return false;
        return true;
    }
    if (isCashKind(kind)) {
        const auto &s = FIRST_SND_CASH_PROTOCOL;
        if (!FIRSTinit(ansi::bytes(s.TransID), "PAY", "FDK") || !FIRSTSetData(QStringLiteral("거래구분"), s.TradeDiv))
            return false;
        if (cancel && !FIRSTSetData(QStringLiteral("취소구분"), s.CancelGB))
            return false;
        if (!amounts(s) || !FIRSTSetData(QStringLiteral("사용구분"), s.Halbu))
            return false;
        // The identity key is input only when FillRequest stored one.
        if (!s.TRACKII.isEmpty() && !FIRSTSetData(kKeyIdentity, s.TRACKII))
            return false;
        if (cancel
            && (!FIRSTSetData(QStringLiteral("원거래일자"), s.Ori_Date)
                || !FIRSTSetData(QStringLiteral("원승인번호"), s.Ori_AuthNo)))
            return false;
        return true;
    }
    return true;
}

QString FirstDataAdapter::FIRST_GET_ERROR_Reutn(int code)
{
    // Every code from -109 through -100 reads as the same message-format text.
    if (code <= -100 && code >= -109)
        return QStringLiteral("전문오류");
    switch (code) {
    case 1: return QStringLiteral("이미실해중");
    case -1: return QStringLiteral("실패");
    case -2: return QStringLiteral("요청할 수 없는 상태/처리중이거나 종료되지않은상태");
    case -3: return QStringLiteral("메세지 타입이 일치하지 않아 실패");
    case -110: return QStringLiteral("리더기 미설정");
    case -111: return QStringLiteral("리더기 연결실패");
    case -112: return QStringLiteral("리더기 보안침해");
    case -113: return QStringLiteral("리더기 IC삽입상태");
    case -114: return QStringLiteral("서명패드 미설정");
    case -115: return QStringLiteral("서명패드 연결실패");
    case -116: return QStringLiteral("핀패드 연결실패");
    case -117: return QStringLiteral("핀패드 자리수 입력실패");
    case -118: return QStringLiteral("부가정보 인식 실패");
    case -201: return QStringLiteral("WIN4POS 접속불가");
    case -203: return QStringLiteral("사용자 화면 취소");
    case -204: return QStringLiteral("타이머 자동 취소");
    case -210: return QStringLiteral("WIN4POS 작업중");
    case -211: return QStringLiteral("WIN4POS 에서 VAN DLL 호출중 오류");
    case -220: return QStringLiteral("알수없는오류발생");
    case -300: return QStringLiteral("POS다운로드 요청이 필요한 상태");
    case -400: return QStringLiteral("권한오류");
    default: return QStringLiteral("기타오류");
    }
}

VanEnd FirstDataAdapter::endOfExecute(int result)
{
    switch (result) {
    // The listed results count as the request never having gone out. Every other nonzero result,
    // including -1, -3, -211 and -220, leaves it unknown.
    case 1:  // already running
    case -2: // not in a state to ask
    case -110:
    case -111:
    case -112:
    case -113:
    case -114:
    case -115:
    case -116:
    case -117:
    case -118:
    case -201: // WIN4POS not reachable
    case -203: // cancelled on the screen
    case -210: // WIN4POS busy
    case -300: // download needed
    case -400: // rights
        return VanEnd::NotSent;
    default: return VanEnd::NoWord;
    }
}

bool FirstDataAdapter::FIRST_SendProtocol(int kind)
{
    // Execute returns 0 when the transaction ran. m_end stays NoWord until FIRSTRunTransaction
    // reads the answer's code.
    const int result = m_client.pfFDK_WIN4POS_Execute();
    m_end = VanEnd::NoWord;
    if (result == 0)
        return true;
    m_end = endOfExecute(result);
    // A card kind writes the card answer; any other kind writes the cash answer.
    QString &resCd = isCardKind(kind) ? FIRST_RCV_CARD_PROTOCOL.ResCd : FIRST_RCV_CASH_PROTOCOL.ResCd;
    QString &message1 = isCardKind(kind) ? FIRST_RCV_CARD_PROTOCOL.Message1 : FIRST_RCV_CASH_PROTOCOL.Message1;
    // The answer keeps the raw result as its code and the matching text as its first message.
    resCd = n(result);
    message1 = FIRST_GET_ERROR_Reutn(result);
    return false;
}

bool FirstDataAdapter::FIRST_SetRcvProtocol(int kind)
{
    if (isCardKind(kind)) {
        // Each key's output lands in its field; a key that cannot be read leaves its field empty.
        for (const auto &[field, key] : cardOutputs(FIRST_RCV_CARD_PROTOCOL))
            *field = FIRSTGetData(QString::fromUtf8(key));
    } else if (isCashKind(kind)) {
        for (const auto &[field, key] : cashOutputs(FIRST_RCV_CASH_PROTOCOL))
            *field = FIRSTGetData(QString::fromUtf8(key));
    }
    return true;
}

void FirstDataAdapter::FIRST_Term()
{
    // A failed Term is only logged; the run's result stands.
    const int result = m_client.pfFDK_WIN4POS_Term();
    if (result >= 0)
        return;
    if (result == -1)
        SetErrorLog(QStringLiteral("Term:실패"));
    else if (result == -2)
        SetErrorLog(QStringLiteral("실행중이지 않거나 상태확인실패"));
    else
        SetErrorLog(QStringLiteral("pfFDK_WIN4POS_Term  오류") + n(result));
}

bool FirstDataAdapter::FIRSTRunTransaction(int kind)
{
    // Everything answer depends on is reset before any check, so an early return leaves the run
    // not executed and NotSent.
    m_kind = kind;
    m_executed = false;
    m_end = VanEnd::NotSent;
    m_failedCall = 0;
    m_failedKey.clear();
    if (!m_client.isBound())
        return false;
    const QString id = isCardKind(kind) ? FIRST_SND_CARD_PROTOCOL.TransID : FIRST_SND_CASH_PROTOCOL.TransID;
    // An empty id means the client was not ready at InitProtocol; the run stops before Init and
    // sets no message.
    if (id.isEmpty())
        return false;
    if (FIRST_SetProtocol(kind)) {
        m_executed = FIRST_SendProtocol(kind);
        if (m_executed) {
            FIRST_SetRcvProtocol(kind);
            const bool card = isCardKind(kind);
            // After execution the answer's code decides: "0000" approves, any other four letters
            // or digits refuse, and a blank or garbled code stays unknown.
            const QString resCd = ansi::trim(card ? FIRST_RCV_CARD_PROTOCOL.ResCd : FIRST_RCV_CASH_PROTOCOL.ResCd);
            // executed: the answer's code decides; none readable leaves it unknown
            static const QRegularExpression readable(QStringLiteral("^[0-9A-Za-z]{4}$"));
            m_end = resCd == QLatin1String("0000")     ? VanEnd::Approved
                    : readable.match(resCd).hasMatch() ? VanEnd::Refused
                                                       : VanEnd::NoWord;
            // Only an approval is logged, with its number, sale date and masked card.
            if (m_end == VanEnd::Approved)
                vancommon::logApproval(QStringLiteral("FIRST DATA"), QString::number(kind),
                                       card ? FIRST_RCV_CARD_PROTOCOL.ApprNO : FIRST_RCV_CASH_PROTOCOL.ApprNO,
                                       card ? FIRST_RCV_CARD_PROTOCOL.SaleDate : FIRST_RCV_CASH_PROTOCOL.SaleDate,
                                       card ? FIRST_RCV_CARD_PROTOCOL.MaskedCard : FIRST_RCV_CASH_PROTOCOL.MaskedCard);
        }
    } else {
        // a half-filled request must never run (it could charge a wrong amount): say why instead
        QString &resCd = isCardKind(kind) ? FIRST_RCV_CARD_PROTOCOL.ResCd : FIRST_RCV_CASH_PROTOCOL.ResCd;
        // The code is the failing call's result, and the message names the failing key, such as
        // "Init" when opening failed.
        QString &message1 = isCardKind(kind) ? FIRST_RCV_CARD_PROTOCOL.Message1 : FIRST_RCV_CASH_PROTOCOL.Message1;
        resCd = n(m_failedCall);
        message1 = QStringLiteral("결제요청 전달실패(%1) - 결제가 진행되지 않았습니다.").arg(m_failedKey);
    }
    // Term runs whether or not the request executed, once the id check has passed.
    FIRST_Term();
    return m_executed;
}

bool FirstDataAdapter::SendProtocol(int kind)
{
    return FIRSTRunTransaction(kind);
}

VanAnswer FirstDataAdapter::answer(int kind) const
{
    VanAnswer a;
    if (isCardKind(kind)) {
        const auto &r = FIRST_RCV_CARD_PROTOCOL;
        a.approved = m_executed && m_end == VanEnd::Approved;
        // After execution the card message joins Message1 and Message2; a failure set before
        // execution has Message1 alone.
        a.message = m_executed ? r.Message1 + QLatin1Char(' ') + r.Message2 : r.Message1;
        // A refused or unknown answer carries only the approval flag and the message.
        if (!a.approved)
            return a;
        a.approvalNo = r.ApprNO;
        // "20" is put in front of SaleDate to form the date and time.
        a.dateTime = QStringLiteral("20") + r.SaleDate;
        a.monthDiv = r.installment; // what the network approved, not what was asked
        a.cardName = r.CardName;
        a.cardNo = r.MaskedCard;
    } else {
        const auto &r = FIRST_RCV_CASH_PROTOCOL;
        a.approved = m_executed && m_end == VanEnd::Approved;
        a.message = r.Message1;
        if (!a.approved)
            return a;
        a.approvalNo = r.ApprNO;
        a.dateTime = QStringLiteral("20") + r.SaleDate;
        // For cash, the month field carries the purpose taken from the request.
        a.monthDiv = m_purpose;
        a.cardName = cashReceiptPurposeName(m_purpose);
        a.cardNo = r.MaskedCard;
    }
    return a;
}

int FirstDataAdapter::FIRSTCreditDataSave(int kind, ApprovalStore &store, const AdapterContext &ctx, int cancelledKey)
{
    const auto &r = FIRST_RCV_CARD_PROTOCOL;
    const auto &s = FIRST_SND_CARD_PROTOCOL;
    VanRow row;
    fillVanRowCommon(row, ctx);
    // Only kCardApproval is saved as CB; every other kind, cancel included, is saved as CD.
    row.TRS = kind == kCardApproval ? QStringLiteral("CB") : QStringLiteral("CD");
    row.TERMNO = ctx.TermNO;
    // CustNo is "20" plus SaleDate's first six characters.
    row.CustNo = QStringLiteral("20") + ansi::left(r.SaleDate, 6);
    row.SERINO = ansi::trim(ansi::left(r.ApprDT, 12));
    row.SALEDATE = QStringLiteral("20") + r.SaleDate;
    row.MESSAGE1 = ansi::trim(ansi::left(r.Message1, 16));
    row.MESSAGE2 = ansi::trim(ansi::left(r.Message2, 16));
    row.PASSNO = ansi::trim(ansi::left(r.ApprNO, 12));
    row.CRDKND = ansi::trim(ansi::left(r.PauchNm, 8));
    row.SNDCOD = ansi::left(r.PauchCD, 2);
    row.RCVNAM = ansi::trim(ansi::left(r.issueNm, 8));
    row.RCVCOD = ansi::left(r.issueCD, 2);
    row.SHOPNO = ansi::trim(ansi::left(r.ShopNo, 15));
    // WRKKEY joins the requested service fee and tax-free amount, each made 9 wide by zeroPadText.
    row.WRKKEY = ansi::zeroPadText(s.Sfee_AMT, 9) + ansi::zeroPadText(s.Free_AMT, 9);
    row.NOTICE = ansi::trim(ansi::left(r.Notice, 20));
    row.TRKDATA = r.MaskedCard;
    // The installment saved is the requested Halbu, while answer reports the approved one.
    row.MONTHDIV = s.Halbu;
    row.TOTAMOUNT = ansi::zeroPadText(s.TAMT, 9);
    row.SRVAMOUNT = ansi::zeroPadText(s.Tax_AMT, 9);
    return storeVanRow(store, row, cancelledKey);
}

int FirstDataAdapter::FIRSTCashRDataSave(int kind, ApprovalStore &store, const AdapterContext &ctx, int cancelledKey)
{
    const auto &r = FIRST_RCV_CASH_PROTOCOL;
    const auto &s = FIRST_SND_CASH_PROTOCOL;
    CashReceiptRow row;
    fillCashReceiptCommon(row, ctx);
    row.INPUTDT = QStringLiteral("20") + ansi::left(r.SaleDate, 6);
    row.CARDNO = ansi::trim(ansi::left(r.MaskedCard, 16));
    // SERIALNO takes six characters from position 7 of SaleDate, and GRTM copies it.
    row.SERIALNO = ansi::mid(r.SaleDate, 7, 6);
    row.GRTM = row.SERIALNO;
    row.APPRNO = r.ApprNO;
    // Only kCashApproval is saved as 01; any other kind is saved as 02.
    row.APPRGB = kind == kCashApproval ? QStringLiteral("01") : QStringLiteral("02");
    row.TRACKII = ansi::left(r.MaskedCard, 37);
    qint64 total = 0, tax = 0, free = 0, fee = 0;
    // strictNumber must accept all four amounts. A failure still fills the row with whatever did
    // parse.
    const bool numbers = strictNumber(s.TAMT, &total) && strictNumber(s.Tax_AMT, &tax)
                         && strictNumber(s.Free_AMT, &free) && strictNumber(s.Sfee_AMT, &fee);
    const qint64 tradeDiv = vancommon::informationalNumber(r.TradeDiv, QStringLiteral("FIRST DATA"), "TradeDiv");
    row.POINT = total;
    row.BPOINT = tax;
    row.GPOINT = total;
    row.NPOINT = free;
    row.ONPOINT = fee;
    // OGPOINT takes the answer's TradeDiv as a number, while POINT and GPOINT both hold the total.
    row.OGPOINT = tradeDiv;
    // When any amount fails to parse, the row goes through a RejectingStore built with a message
    // naming the four raw values, instead of the given store.
    if (!numbers) {
        RejectingStore rejecting(
            QStringLiteral("'%1/%2/%3/%4' is not a valid number").arg(s.TAMT, s.Tax_AMT, s.Free_AMT, s.Sfee_AMT));
        return storeCashReceiptRow(rejecting, row, cancelledKey);
    }
    return storeCashReceiptRow(store, row, cancelledKey);
}
