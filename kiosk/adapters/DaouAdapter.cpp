/*
 * Drives one card or cash-receipt exchange with a local agent through the library's single
 * SockSend export. The expected order is load, then InitProtocol (blank fixed-width fields and
 * keep the context), then FillRequest (the request's values), then SendProtocol (a card read first
 * for card kinds, then the joined request, then parsing of the answer), then answer or the two
 * savers, then unload. Card and cash requests and answers each live in their own public struct,
 * and every step picks one by kind. m_end and m_sendOk record how the last exchange ended; they
 * decide both approval and whether the outcome is unknown.
 */
#include "adapters/DaouAdapter.h"
#include "adapters/VanNetworks.h"

#include <QRegularExpression>

#include "adapters/AdapterCommon.h"
#include "adapters/AnsiField.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/settings/Settings.h"

#include <cstring>
#include <vector>

using vancommon::fillCashReceiptCommon;
using vancommon::fillVanRowCommon;
using vancommon::answerField;
using vancommon::blanks;
using vancommon::trimBytes;

// Delegates to the other constructor with the client from this network's row.
DaouAdapter::DaouAdapter()
    : DaouAdapter(networkRow(VanNetwork::DAOU)->client)
{
}

// Only the client's library name is kept here; each adapter opens and holds the library for
// itself.
DaouAdapter::DaouAdapter(VanClient &client)
    : m_library(client.libraryName())
{
}

DaouAdapter::~DaouAdapter() = default;

bool DaouAdapter::DAUVAN_LoadDll()
{
    // SockSend is listed, so a library lacking it fails to load and nothing stays loaded.
    if (!m_library.load({QStringLiteral("SockSend")}))
        return false;
    DAUVAN_InitExternalFunction();
    return true;
}

bool DaouAdapter::DAUVAN_UnLoadDll()
{
    // The pointer is cleared before unloading, so no pointer into the unmapped library remains.
    DAUVAN_FN = nullptr;
    return m_library.unload();
}

void DaouAdapter::DAUVAN_InitExternalFunction()
{
    DAUVAN_FN = reinterpret_cast<SockSendFn>(m_library.symbol("SockSend"));
}

void DaouAdapter::DAUVAN_InitProtocol(int, const AdapterContext &ctx)
{
    // The context is kept because FillRequest and DAUVAN_INputProtocol read its terminal number
    // later.
    m_ctx = ctx;
    // The fields the card and cash requests share start out alike.
    const auto resetShared = [](auto &p) {
        // The widths set here are the widths of the joined request: DAUVAN_SetProtocol
        // concatenates fields without separators.
        p.PayGB = blanks(4);
        p.CardGB.clear();
        p.TID = blanks(8);
        p.Res = QStringLiteral("0000");
        p.VatGB = blanks(14);
        p.MonthDiv = blanks(2);
        // Every amount starts as 12 blanks, the same width FillRequest pads the numbers to.
        p.TAMT = p.Sfee_AMT = p.Tax_AMT = p.Free_AMT = blanks(12);
        p.Ori_Date = blanks(8);
        p.Ori_AuthNo = blanks(12);
        p.Add_info1 = blanks(42);
    };
    resetShared(DAUVAN_SND_CARD_PROTOCOL);

    auto &k = DAUVAN_SND_CASH_PROTOCOL;
    // The cash request has three extra fields, blanked here: Cancel stays a blank unless
    // FillRequest sets a cancel.
    resetShared(k);
    k.Cancel = blanks(1);
    k.KeyIN = blanks(1);
    k.UserInfo = blanks(30);
}

void DaouAdapter::FillRequest(const VanRequest &r)
{
    const bool cancel = isCancelKind(r.kind);
    // TID is cut and then padded to exactly 8 characters: a 10-character terminal number keeps its
    // first 8, and a 5-character one gains 3 trailing blanks.
    const QString tid = ansi::padRight(ansi::left(m_ctx.TermNO, 8), 8);
    // Any tax-free part sets "4", otherwise "0"; either is padded to 14.
    const QString vatGB = ansi::padRight(r.taxFree > 0 ? QStringLiteral("4") : QStringLiteral("0"), 14);
    auto amounts = [&r](QString &tamt, QString &sfee, QString &tax, QString &free) {
        tamt = ansi::padRight(QString::number(r.total), 12);
        sfee = ansi::padRight(QString::number(r.service), 12);
        tax = ansi::padRight(QString::number(r.vat), 12);
        free = ansi::padRight(QString::number(r.taxFree), 12);
    };
    if (isCardKind(r.kind)) {
        auto &c = DAUVAN_SND_CARD_PROTOCOL;
        // PayGB is "0400" for a cancel and "0100" for an approval; the card saver maps "0100" back
        // to CB.
        c.PayGB = cancel ? QStringLiteral("0400") : QStringLiteral("0100");
        c.CardGB = QStringLiteral("10");
        c.TID = tid;
        c.VatGB = vatGB;
        // A cancel copies the original monthDiv as given; an approval zero-pads the installment,
        // so 3 becomes "03".
        c.MonthDiv = cancel ? r.monthDiv : ansi::zeroPad(r.installment, 2);
        amounts(c.TAMT, c.Sfee_AMT, c.Tax_AMT, c.Free_AMT);
        if (cancel) {
            c.Ori_Date = ansi::left(r.approvalDate, 8);
            c.Ori_AuthNo = ansi::padRight(r.approvalNo, 12);
        } else {
            // An approval carries today's date in Ori_Date, while Ori_AuthNo keeps the 12 blanks
            // from InitProtocol.
            c.Ori_Date = Clock::now().toString(QStringLiteral("yyyyMMdd"));
        }
    } else if (isCashKind(r.kind)) {
        auto &k = DAUVAN_SND_CASH_PROTOCOL;
        const QString id = ansi::trim(r.identity);
        k.PayGB = cancel ? QStringLiteral("0420") : QStringLiteral("0200");
        k.CardGB = QStringLiteral("40");
        k.TID = tid;
        k.VatGB = vatGB;
        // A cancel sends "A" for purpose "0" and "B" for any other. An approval sends the purpose
        // plus one, so purpose "0" becomes "1 " and "1" becomes "2 ".
        if (cancel)
            k.MonthDiv = ansi::padRight(r.purpose == QLatin1String("0") ? QStringLiteral("A") : QStringLiteral("B"), 2);
        else
            k.MonthDiv = ansi::padRight(QString::number(ansi::toNumber(r.purpose) + 1), 2);
        amounts(k.TAMT, k.Sfee_AMT, k.Tax_AMT, k.Free_AMT);
        if (cancel) {
            k.Ori_Date = ansi::left(r.approvalDate, 8);
            k.Ori_AuthNo = ansi::padRight(r.approvalNo, 12);
            k.Cancel = QStringLiteral("1");
        }
        // KeyIN is "2" when an identity was given and "0" when it was empty after trimming.
        k.KeyIN = id.isEmpty() ? QStringLiteral("0") : QStringLiteral("2");
        k.UserInfo = ansi::padRight(id, 30);
        // g_Gubun is never sent; answer and the cash saver read it.
        k.g_Gubun = r.purpose;
    }
}

QByteArray DaouAdapter::DAUVAN_SetProtocol(int kind) const
{
    QString text;
    if (isCardKind(kind)) {
        const auto &c = DAUVAN_SND_CARD_PROTOCOL;
        // Fields are joined in wire order with no separators, so each width set earlier fixes
        // every later field's offset.
        for (const QString *f : {&c.PayGB, &c.CardGB, &c.TID, &c.Res, &c.VatGB, &c.MonthDiv, &c.TAMT, &c.Sfee_AMT,
                                 &c.Tax_AMT, &c.Free_AMT, &c.Ori_Date, &c.Ori_AuthNo, &c.Add_info1})
            text += *f;
    } else if (isCashKind(kind)) {
        const auto &k = DAUVAN_SND_CASH_PROTOCOL;
        // The cash request places Cancel, KeyIN and UserInfo between Ori_AuthNo and Add_info1.
        for (const QString *f :
             {&k.PayGB, &k.CardGB, &k.TID, &k.Res, &k.VatGB, &k.MonthDiv, &k.TAMT, &k.Sfee_AMT, &k.Tax_AMT, &k.Free_AMT,
              &k.Ori_Date, &k.Ori_AuthNo, &k.Cancel, &k.KeyIN, &k.UserInfo, &k.Add_info1})
            text += *f;
    }
    // An unknown kind yields an empty request.
    return ansi::bytes(text);
}

QByteArray DaouAdapter::sockSend(const QByteArray &request) const
{
    // The buffer is zero-filled, and at most kBufferSize-1 bytes are copied, so the request the
    // library reads always ends in a zero.
    std::vector<char> buffer(kBufferSize, 0);
    std::memcpy(buffer.data(), request.constData(), size_t(qMin<qsizetype>(request.size(), kBufferSize - 1)));
    // The agent address, port and wait are passed as they stand. A null answer becomes an empty
    // array, which SendProtocol then reads as a non-approving code.
    const char *answer = DAUVAN_FN("127.0.0.1", kAgentPort, buffer.data(), kClientWaitSeconds);
    if (!answer)
        return {};
    // strnlen stops at kMaxAnswer, so an answer without a terminating zero is cut there rather
    // than read past.
    return trimBytes(QByteArray(answer, qsizetype(strnlen(answer, kMaxAnswer))));
}

QString DaouAdapter::DAUVAN_INputProtocol()
{
    // The card-read command is K100, then the terminal number padded to 8, then the trimmed amount
    // padded to 12, then "1". FillRequest must run first so that TAMT holds the amount.
    const QString command = QStringLiteral("K100") + ansi::padRight(m_ctx.TermNO, 8)
                            + ansi::padRight(ansi::trim(DAUVAN_SND_CARD_PROTOCOL.TAMT), 12) + QStringLiteral("1");
    return ansi::text(sockSend(ansi::bytes(command)));
}

QString DaouAdapter::cardReadText(const QString &answer)
{
    static const struct
    {
        const char *code, *text;
    } table[] = {
        {"K001", "리더기에러"},
        {"K002", "IC카드거래불가"},
        {"K003", "MS카드거래불가"},
        {"K004", "FALLBACK거래"},
        {"K005", "IC카드삽입되어있음"},
        {"K006", "2nd Generate AC에러"},
        {"K007", "2nd Generate 과정에서 카드제거"},
        {"K008", "IC카드 리딩  과정에서 카드제거"},
        {"K011", "리더기 KEY다운로드 요망"},
        {"K012", "리더기 Tamper오류/무결성체크오류"},
        {"K013", "상호인증오류"},
        {"K014", "암/복호화오류"},
        {"K015", "무결성검사실패"},
        {"K101", "커맨드전달실패"},
        {"K102", "모듈타임아웃"},
        {"K901", "카드사 파라미터 데이터오류"},
        {"K902", "카드사 파라미터 반영불가"},
        {"K997", "리더기 데이터 이상"},
        {"K998", "카드입력시간초과"},
        {"K999", "전문오류"},
        {"K081", "카드입력요청"},
        {"K082", "처리불가상태"},
        {"K990", "사용자취소"},
        {"S001", "외부서명데이터 입력"},
        {"S002", "외부서명데이터 입력취소"},
        {"S052", "신용카드거래취소"},
        {"S053", "현금영수증거래취소"},
        {"C001", "DaouVP상태체크중"},
    };
    // Only an exact code match gives its text; anything else, an empty answer included, gives the
    // generic text.
    for (const auto &e : table)
        if (answer == QLatin1String(e.code))
            return QString::fromUtf8(e.text);
    return QStringLiteral("기타오류");
}

QString DaouAdapter::DAUVAN_GetResMsg(const QString &code)
{
    static const struct
    {
        const char *codes, *text;
    } table[] = {
        {"0001", "POS 요청 전문 오류"},
        {"0002", "VAN 응답 전문 오류"},
        {"0003", "비밀번호 입력 요망"},
        {"0004", "전자서명 입력 취소"},
        {"0009", "통신 오류"},
        {"0010,0011,0012", "EOT 미수신 에러"},
        {"0015", "ENQ recv error"},
        {"0016", "ACK recv error "},
        {"0017", "데이터 수신 오류"},
        {"0020", "거래 중지"},
        {"0021", "데이터 송신 오류"},
        {"0022", "Socket select error"},
        {"0023", "VAN Timeout"},
        {"0024", "Socket Recv error(Sock Close) "},
        {"0025", "Socket Recv timeout error"},
        {"0026", "socket error ! (Connect_socket)"},
        {"0027", "connect error ! (Connect_socket)"},
        {"0028", "Create Socket Class error ! "},
        {"0031,0032", "내부 암호화 오류"},
        {"0033,0034,0035,0036,0037,0048,0052", "단말기 개시거래후 거래 요망"},
        {"0039", "기타 오류"},
        {"0041", "ComPort Open error"},
        {"0042", "Serial 연결 오류"},
        {"0043", "Serial Send 오류"},
        {"0044", "Serial recv 오류"},
        {"0045", "Serial recv data 오류"},
        {"0046", "Serial Recv Timeout"},
        {"0047", "SignPad NAK 수신"},
        {"0049,0051,0054", "SignPad 확인 요망"},
        {"0053", "SignPAD 비밀번호 입력 취소"},
        {"0055,0056,0098", "Serial 확인 요망"},
        {"0064", "카드리더기 포트 확인 요망"},
        {"0065", "카드리더기 번호 오류"},
        {"0070", "IC카드거래유도"},
    };
    // Only four-character codes are looked up. An entry may list several comma-separated codes, so
    // "0011" matches the entry listing 0010, 0011 and 0012.
    if (code.size() == 4) {
        for (const auto &e : table)
            if (QString::fromLatin1(e.codes).split(QLatin1Char(',')).contains(code))
                return QString::fromUtf8(e.text);
    }
    return QStringLiteral("기타오류");
}

void DaouAdapter::setFailure(int kind, const QString &code, const QString &msg)
{
    // An unknown kind writes nothing.
    if (isCardKind(kind)) {
        DAUVAN_RCV_CARD_PROTOCOL.ResCode = code;
        DAUVAN_RCV_CARD_PROTOCOL.Msg = msg;
    } else if (isCashKind(kind)) {
        DAUVAN_RCV_CASH_PROTOCOL.ResCode = code;
        DAUVAN_RCV_CASH_PROTOCOL.Msg = msg;
    }
}

VanEnd DaouAdapter::endOfAgentCode(const QString &code)
{
    static const QStringList notSent = {
        QStringLiteral("0001"), QStringLiteral("0003"), QStringLiteral("0004"), QStringLiteral("0026"),
        QStringLiteral("0027"), QStringLiteral("0028"), QStringLiteral("0031"), QStringLiteral("0032"),
        QStringLiteral("0033"), QStringLiteral("0034"), QStringLiteral("0035"), QStringLiteral("0036"),
        QStringLiteral("0037"), QStringLiteral("0041"), QStringLiteral("0042"), QStringLiteral("0047"),
        QStringLiteral("0048"), QStringLiteral("0049"), QStringLiteral("0051"), QStringLiteral("0052"),
        QStringLiteral("0053"), QStringLiteral("0054"), QStringLiteral("0055"), QStringLiteral("0056"),
        QStringLiteral("0064"), QStringLiteral("0065"), QStringLiteral("0070"), QStringLiteral("0098")};
    // The listed codes count as the request never having left. Any other code, including 0039 and
    // the time-out codes, leaves the outcome unknown.
    return notSent.contains(code) ? VanEnd::NotSent : VanEnd::NoWord;
}

bool DaouAdapter::DAUVAN_SendProtocol(int kind)
{
    // A new exchange starts from an empty answer, so an earlier approval can never be read
    // as this one's, whatever way this exchange ends.
    m_sendOk = false;
    m_end = VanEnd::NotSent; // until the request is handed to the library
    // Only this kind's answer is cleared; the other kind's answer keeps its last values.
    if (isCardKind(kind))
        DAUVAN_RCV_CARD_PROTOCOL = {};
    else if (isCashKind(kind))
        DAUVAN_RCV_CASH_PROTOCOL = {};
    // This check follows the clearing above, so a missing library still leaves its message in this
    // kind's answer.
    if (!m_library.isLoaded() || !DAUVAN_FN) {
        setFailure(kind, QString(), QString::fromUtf8(kModuleLoadFailed));
        return false;
    }
    // An unknown kind fails with m_end still NotSent and no message set.
    if (!isKnownKind(kind))
        return false;

    if (isCardKind(kind)) {
        // The card must be read before the payment request is sent; only K110 or S000 lets the
        // exchange go on.
        const QString read = DAUVAN_INputProtocol();
        if (read != QLatin1String("K110") && read != QLatin1String("S000")) {
            // The code and its text are joined and then cut apart again, so ResCode gets the first
            // four bytes and Msg gets up to 100 bytes after them. For example, "K998" yields code
            // K998 followed by its table text.
            const QByteArray text = ansi::bytes(read + cardReadText(read));
            setFailure(kind, ansi::text(ansi::cutField(text, 0, 4)), ansi::text(ansi::cutField(text, 4, 100)));
            SetErrorLog(QStringLiteral("DAOU 카드읽기: ") + read);
            return false;
        }
    }

    const QByteArray request = DAUVAN_SetProtocol(kind);
    // A request of 2048 bytes or more would leave no room for the terminating zero, so it is
    // refused before anything is sent and m_end stays NotSent.
    if (request.size() >= kBufferSize) {
        setFailure(kind, QString(), QStringLiteral("요청 전문 데이터 오류"));
        return false;
    }
    const QByteArray answer = sockSend(request);
    m_end = VanEnd::NoWord; // handed over: only a readable answer says more

    // The card or identity number in the answer goes to the log masked.
    const int numberPos = isCardKind(kind) ? 136 : 81;
    QString logged = ansi::text(answer);
    // Positions are 1-based, as in DAUVAN_SetRcvProtocol, so the 23-byte number starts at index
    // 135 for card and 80 for cash. The masked text is padded back to 23 bytes so the bytes after
    // it keep their offsets.
    if (answer.size() >= numberPos) {
        const QByteArray number = ansi::cutField(answer, numberPos - 1, 23);
        const QByteArray masked = ansi::bytes(ansi::padRight(maskSensitive(ansi::trim(ansi::text(number))), 23));
        logged = ansi::text(answer.left(numberPos - 1) + masked + answer.mid(numberPos - 1 + number.size()));
    }
    // the answer is in the log only (also in the debug mode): never a box in the middle of a payment
    SetErrorLog(QStringLiteral("DAOU 응답(%1): ").arg(kind) + logged);

    // The first four bytes hold the agent's code. Only 1000 or 2000 lets the answer be read
    // further; any other code fails with DAUVAN_GetResMsg's text and the end chosen by
    // endOfAgentCode.
    const QString errCode = ansi::text(answer.left(4));
    if (errCode != QLatin1String("1000") && errCode != QLatin1String("2000")) {
        setFailure(kind, errCode, DAUVAN_GetResMsg(errCode));
        m_end = endOfAgentCode(errCode);
        return false;
    }
    // Index 22 is byte 23, the same ResCode field DAUVAN_SetRcvProtocol reads; only "0000" after
    // trimming approves.
    const QString resCode = ansi::text(ansi::cutField(answer, 22, 4));
    if (ansi::trim(resCode) != QLatin1String("0000")) {
        // The message starts at byte 171 for card and 188 for cash, matching Msg in
        // DAUVAN_SetRcvProtocol.
        const int msgPos = isCardKind(kind) ? 171 : 188;
        setFailure(kind, resCode, ansi::text(ansi::cutField(answer, msgPos - 1, 67)));
        static const QRegularExpression readable(QStringLiteral("^[0-9A-Za-z]{4}$"));
        // Only four letters or digits count as the network's refusal; a blank or garbled code
        // leaves m_end at NoWord.
        if (readable.match(resCode).hasMatch())
            m_end = VanEnd::Refused; // the network's own answer
        return false;
    }
    m_end = VanEnd::Approved;
    // Full parsing happens only for an approval, and m_sendOk is set last. A failure keeps just
    // the code and message set above.
    DAUVAN_SetRcvProtocol(kind, answer);
    m_sendOk = true;
    return true;
}

void DaouAdapter::DAUVAN_SetRcvProtocol(int kind, const QByteArray &a)
{
    // An empty answer leaves the struct as SendProtocol cleared it.
    if (a.isEmpty())
        return;
    // The card and cash answers share their first 80 bytes.
    const auto header = [&a](auto &r) {
        // Offsets are 1-based: ErrCode is bytes 1 to 4 and ResCode bytes 23 to 26.
        r.ErrCode = answerField(a, 1, 4, false);
        r.TCode = answerField(a, 5, 4, false);
        r.PayGB = answerField(a, 9, 2, false);
        r.TID = answerField(a, 11, 8, false);
        r.Serial = answerField(a, 19, 4, true);
        r.ResCode = answerField(a, 23, 4, true);
        r.ErrInfo = answerField(a, 27, 16, true);
        r.TranDateTime = answerField(a, 43, 14, false);
        r.TranSerial = answerField(a, 57, 12, true);
        r.ApprNo = answerField(a, 69, 12, true);
    };
    if (isCardKind(kind)) {
        auto &r = DAUVAN_RCV_CARD_PROTOCOL;
        header(r);
        // The card answer's own fields follow the shared header at byte 81; CardNo at 136 is the
        // field the log masks.
        r.PurchaseCard_cd = answerField(a, 81, 3, false);
        r.PurchaseCard = answerField(a, 84, 16, false);
        r.issueCard_cd = answerField(a, 101, 3, false);
        r.IssueCard = answerField(a, 104, 16, false);
        r.MerNo = answerField(a, 120, 15, false);
        r.CardGB = answerField(a, 135, 1, false);
        r.CardNo = answerField(a, 136, 23, true);
        r.ApprAmt = answerField(a, 159, 12, true);
        r.Msg = answerField(a, 171, 67, true);
        r.MaeipGB = answerField(a, 238, 32, true);
        r.Msg1 = answerField(a, 270, 100, true);
    } else if (isCashKind(kind)) {
        auto &r = DAUVAN_RCV_CASH_PROTOCOL;
        header(r);
        // The cash answer's fields start directly at byte 81, where the log masks the identity
        // number.
        r.CardNo = answerField(a, 81, 23, true);
        r.ApprAmt = answerField(a, 104, 12, true);
        r.PointInfo = answerField(a, 116, 72, true);
        r.Msg = answerField(a, 188, 67, true);
        r.MaeipGB = answerField(a, 255, 32, true);
        r.Msg1 = answerField(a, 287, 100, true);
    }
}

VanAnswer DaouAdapter::answer(int kind) const
{
    VanAnswer a;
    if (isCardKind(kind)) {
        const auto &r = DAUVAN_RCV_CARD_PROTOCOL;
        // Approval needs both flags, and SendProtocol resets both first, so an earlier exchange's
        // answer never approves this one.
        a.approved = m_sendOk && m_end == VanEnd::Approved;
        // The card message carries the result code in front, as in "0000/text"; the cash message
        // is the text alone.
        a.message = r.ResCode + QLatin1Char('/') + r.Msg;
        a.approvalNo = r.ApprNo;
        a.dateTime = r.TranDateTime;
        // The installment is taken from the request that was sent, not from the answer.
        a.monthDiv = DAUVAN_SND_CARD_PROTOCOL.MonthDiv;
        a.cardName = ansi::trim(r.PurchaseCard);
        a.cardNo = r.CardNo;
        a.amount = r.ApprAmt;
    } else if (isCashKind(kind)) {
        const auto &r = DAUVAN_RCV_CASH_PROTOCOL;
        a.approved = m_sendOk && m_end == VanEnd::Approved;
        a.message = r.Msg;
        a.approvalNo = r.ApprNo;
        a.dateTime = r.TranDateTime;
        // For cash this is the trimmed purpose code that FillRequest wrote, such as "1" or "A".
        a.monthDiv = ansi::trim(DAUVAN_SND_CASH_PROTOCOL.MonthDiv);
        a.cardName = cashReceiptPurposeName(DAUVAN_SND_CASH_PROTOCOL.g_Gubun);
        a.cardNo = r.CardNo;
        a.amount = r.ApprAmt;
    }
    return a;
}

int DaouAdapter::DAUVANCreditDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey)
{
    const auto &s = DAUVAN_SND_CARD_PROTOCOL;
    const auto &r = DAUVAN_RCV_CARD_PROTOCOL;
    VanRow row;
    fillVanRowCommon(row, ctx);
    // PayGB "0100", the approval FillRequest set, is saved as CB; a cancel ("0400") is saved as
    // CD.
    row.TRS = s.PayGB == QLatin1String("0100") ? QStringLiteral("CB") : QStringLiteral("CD");
    row.TERMNO = r.TID;
    // CustNo takes the first 8 characters of TranDateTime, the date part.
    row.CustNo = ansi::left(r.TranDateTime, 8);
    row.SERINO = ansi::trim(ansi::left(r.Serial, 12));
    row.SALEDATE = r.TranDateTime;
    // Msg is split into 28-character pieces starting at 1, 29 and 57, for MESSAGE1, MESSAGE2 and
    // NOTICE.
    row.MESSAGE1 = ansi::trim(ansi::mid(r.Msg, 1, 28));
    row.MESSAGE2 = ansi::trim(ansi::mid(r.Msg, 29, 28));
    row.PASSNO = ansi::trim(ansi::left(r.ApprNo, 12));
    row.CRDKND = ansi::trim(ansi::left(r.PurchaseCard, 20));
    row.SNDCOD = ansi::left(r.PurchaseCard_cd, 3);
    row.RCVNAM = ansi::trim(ansi::left(r.IssueCard, 14));
    row.RCVCOD = ansi::left(r.issueCard_cd, 3);
    row.SHOPNO = ansi::trim(ansi::left(r.MerNo, 15));
    // WRKKEY joins the service fee and the tax-free amount, each made 9 wide by zeroPadText, into
    // one 18-character key.
    row.WRKKEY = ansi::zeroPadText(ansi::trim(s.Sfee_AMT), 9) + ansi::zeroPadText(ansi::trim(s.Free_AMT), 9);
    row.NOTICE = ansi::trim(ansi::mid(r.Msg, 57, 28));
    row.TRKDATA = r.CardNo;
    row.MONTHDIV = s.MonthDiv;
    // The totals come from the request that was sent, not from ApprAmt in the answer.
    row.TOTAMOUNT = ansi::zeroPadText(ansi::trim(s.TAMT), 9);
    row.SRVAMOUNT = ansi::zeroPadText(ansi::trim(s.Tax_AMT), 9);
    return storeVanRow(store, row, cancelledKey);
}

int DaouAdapter::DAUVANCashRDataSave(ApprovalStore &store, const AdapterContext &ctx, int cancelledKey)
{
    const auto &s = DAUVAN_SND_CASH_PROTOCOL;
    const auto &r = DAUVAN_RCV_CASH_PROTOCOL;
    CashReceiptRow row;
    fillCashReceiptCommon(row, ctx);
    row.INPUTDT = ansi::left(r.TranDateTime, 8);
    row.OGMZNO = ansi::left(r.TID, 8);
    row.CARDNO = ansi::trim(ansi::left(r.CardNo, 16));
    // SERIALNO takes six characters from position 9 of TranDateTime, the part after the
    // 8-character date, and GRTM copies it.
    row.SERIALNO = ansi::mid(r.TranDateTime, 9, 6);
    row.GRTM = row.SERIALNO;
    row.APPRNO = r.ApprNo;
    // "0200", the cash approval, is saved as 01; the cancel's "0420" is saved as 02.
    row.APPRGB = s.PayGB == QLatin1String("0200") ? QStringLiteral("01") : QStringLiteral("02");
    row.TRACKII = ansi::left(r.CardNo, 37);
    // POINT and GPOINT both hold the total, and OGPOINT holds the receipt purpose as a number.
    row.POINT = ansi::toNumber(s.TAMT);
    row.BPOINT = ansi::toNumber(s.Tax_AMT);
    row.GPOINT = ansi::toNumber(s.TAMT);
    row.NPOINT = ansi::toNumber(s.Free_AMT);
    row.OGPOINT = ansi::toNumber(s.g_Gubun);
    row.ONPOINT = ansi::toNumber(s.Sfee_AMT);
    return storeCashReceiptRow(store, row, cancelledKey);
}
