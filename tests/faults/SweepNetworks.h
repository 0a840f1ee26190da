#pragma once
// The card networks the kill sweep runs its card paths on: for each network of the kiosk's table
// (adapters/VanNetworks.cpp), the client library its scripted stand-in takes the place of, the
// approvals that stand-in answers, and what the network did (charged, cancelled) as read back
// from the stand-in's own records, which it writes as a request arrives, whether or not the
// kiosk lives to read the answer.
#include "NiceScript.h"
#include "adapters/VanAdapter.h"
#include "adapters/VanNetworks.h"
#include "core/runtime/Cp949.h"
#include "support/AdapterTestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace sweepnet {

// How a stand-in is scripted and what it keeps of its calls.
enum class Records {
    Nice,     // "<result>|<delay>|<answer>" a call; request.N and answer.N (the NICE items)
    Requests, // the same lines and files; the network's own request and answer formats
    Calls,    // "Name=value" lines (or Smartro's events) read at each call; <base>.calls
};

struct Network
{
    VanNetwork id;
    const char *base;    // the client library under the program folder, without ".so"
    const char *standin; // the built stand-in's file name
    Records records;
};

inline const QList<Network> &networks()
{
    static const QList<Network> all = {
        {VanNetwork::NICE, "NICEVCAT/libNVCAT", NICE_STANDIN, Records::Nice},
        {VanNetwork::KSNET, "libksnetcomm", KSNET_STANDIN, Records::Requests},
        {VanNetwork::Tavrin, "libtavrinlink", TAVRIN_STANDIN, Records::Requests},
        {VanNetwork::JTNet, "libJTPosSeqDmDll", JTNET_STANDIN, Records::Requests},
        {VanNetwork::DAOU, "libDaouVP", DAOU_STANDIN, Records::Requests},
        {VanNetwork::KIS, "libKisPosAgent", KIS_STANDIN, Records::Calls},
        {VanNetwork::KOVAN, "KOVAN/libVPOS_Client", KOVAN_STANDIN, Records::Requests},
        {VanNetwork::Smartro, "libSmtSndRcvVCAT", SMARTRO_STANDIN, Records::Calls},
        {VanNetwork::FirstData, "WIN4POS/libWin4POSDll", FIRSTDATA_STANDIN, Records::Calls},
    };
    return all;
}

inline QString nameOf(const Network &n)
{
    const VanNetworkRow *row = networkRow(n.id);
    return row ? QString::fromLatin1(row->name) : QString();
}

inline int settingOf(const Network &n)
{
    const VanNetworkRow *row = networkRow(n.id);
    return row ? row->VANGB.value(0) : 0;
}

// The network of that name (as the kiosk's table spells it, any case); null for none.
inline const Network *find(const QString &name)
{
    for (const Network &n : networks())
        if (nameOf(n).compare(name, Qt::CaseInsensitive) == 0)
            return &n;
    return nullptr;
}

// The approval numbers the stand-ins other than NICE's answer: one of a kind per call (per start
// where the stand-in reads one answer for every call).
inline QByteArray approvalNumber(int n)
{
    return "7701" + QByteArray::number(n).rightJustified(4, '0');
}
inline const QRegularExpression &approvalPattern()
{
    static const QRegularExpression p(QStringLiteral("7701\\d{4}"));
    return p;
}

// A card approval of the network, numbered `number`, in the form its stand-in gives it (no
// amount where the answer may leave it out: the kiosk then books what it asked).
inline QByteArray approval(VanNetwork id, const QByteArray &number)
{
    const QString no = QString::fromLatin1(number);
    switch (id) {
    case VanNetwork::KSNET: {
        QByteArray a = "0451\x02";
        put(a, 6, QStringLiteral("IC"));
        put(a, 10, QStringLiteral("0210"));
        put(a, 15, QStringLiteral("DEMO0001"));
        put(a, 42, QStringLiteral("0000"));
        put(a, 50, QStringLiteral("261214120000"));
        put(a, 63, QStringLiteral("정상승인"));
        put(a, 79, QStringLiteral("감사합니다"));
        put(a, 95, no);
        put(a, 142, QStringLiteral("01"));
        put(a, 144, QStringLiteral("KB국민체크"));
        put(a, 160, QStringLiteral("02"));
        put(a, 162, QStringLiteral("신한카드"));
        put(a, 337, QStringLiteral("9411123456781234"));
        put(a, 456, QStringLiteral(" "));
        return a;
    }
    case VanNetwork::Tavrin: {
        QStringList items(33);
        items[0] = QStringLiteral("0000");
        items[1] = QStringLiteral("정상승인");
        items[5] = QStringLiteral("9411123456781234");
        items[6] = QStringLiteral("0107");
        items[7] = QStringLiteral("KB국민카드");
        items[8] = QStringLiteral("0207");
        items[9] = QStringLiteral("KB국민카드");
        items[11] = QStringLiteral("261214120000");
        items[13] = QStringLiteral("00");
        items[20] = no;
        return tavrinFrame(items);
    }
    case VanNetwork::JTNet: {
        QByteArray a;
        put(a, 1, QStringLiteral("1010"));
        put(a, 5, QStringLiteral("DEMO0001"));
        put(a, 79, QStringLiteral("261214120000"));
        put(a, 97, QStringLiteral("0000"));
        // the number and the date lead the message, 12 characters each
        put(a, 101, no.leftJustified(12) + QStringLiteral("261214120000"));
        put(a, 137, QStringLiteral("998877665"));
        put(a, 152, QStringLiteral("0300"));
        put(a, 156, QStringLiteral("NH농협카드"));
        put(a, 527, QStringLiteral("9411123456781234"));
        return "  0714" + a + "  \r\n";
    }
    case VanNetwork::DAOU: {
        QByteArray a;
        put(a, 1, QStringLiteral("1000"));
        put(a, 5, QStringLiteral("0210"));
        put(a, 11, QStringLiteral("DEMO0001"));
        put(a, 23, QStringLiteral("0000"));
        put(a, 43, QStringLiteral("20261214120000"));
        put(a, 69, no);
        put(a, 81, QStringLiteral("026"));
        put(a, 84, QStringLiteral("비씨카드"));
        put(a, 101, QStringLiteral("027"));
        put(a, 104, QStringLiteral("비씨카드"));
        put(a, 136, QStringLiteral("9411123456781234"));
        put(a, 171, QStringLiteral("정상승인"));
        return a;
    }
    case VanNetwork::KOVAN:
        return fsJoin({QStringLiteral("0210"), QStringLiteral("0000"), QStringLiteral("9411123456781234"),
                       QStringLiteral("00"), QString(), QStringLiteral("261214"), QStringLiteral("120000"), no,
                       QStringLiteral("112233445"), QStringLiteral("000123"), QString(), QString(), QString(),
                       QStringLiteral("정상승인"), QStringLiteral("감사합니다"), QString(), QString(), QString()});
    case VanNetwork::KIS:
        return QStringLiteral("outRtn=0\noutReplyCode=0000\noutAuthNo=%1\noutIssuerName=현대카드\n"
                              "outIssuerCode=04\noutAccepterName=현대카드매입\noutAccepterCode=0404\n"
                              "outReplyDate=20261214120000\noutCardNo=9490-81**-****-1111\n")
            .arg(no)
            .toUtf8();
    case VanNetwork::FirstData:
        return cp949::encode(QStringLiteral("Output:응답코드=0|0000\nOutput:승인번호=0|%1\nOutput:승인일자=0|261214\n"
                                            "Output:응답메세지1=0|정상승인\nOutput:발급사명=0|신한카드주식회사\n"
                                            "Output:매입사명=0|신한\nOutput:할부=0|00\n"
                                            "Output:카드번호=0|9411-12**-****-1234\n")
                                 .arg(no));
    case VanNetwork::Smartro: {
        // the completion's price "*" is the price asked (the answer's price is what the kiosk books)
        QStringList f(26);
        f[0] = QStringLiteral("0102");
        f[1] = QStringLiteral("01");
        f[2] = QStringLiteral("5570-42**-****-9876");
        f[3] = QStringLiteral("*");
        f[4] = QStringLiteral("0");
        f[5] = QStringLiteral("0");
        f[6] = QStringLiteral("00");
        f[7] = no;
        f[8] = QStringLiteral("20261214");
        f[9] = QStringLiteral("120000");
        f[12] = QStringLiteral("DEMO0001");
        f[13] = QStringLiteral("0101비씨카드매입");
        f[14] = QStringLiteral("0102비씨카드");
        f[16] = QStringLiteral("00");
        f[17] = QStringLiteral("정상승인");
        return "state=1I\x1e"
               "complete@700="
               + f.join(QChar(0x1c)).toUtf8();
    }
    default: return {};
    }
}

// A line of the request scripts ("<result>|<delay>|<answer>"), its answer escaped.
inline QByteArray scriptLine(int result, int delayMs, const QByteArray &answer)
{
    QByteArray line = QByteArray::number(result) + '|' + QByteArray::number(delayMs) + '|';
    for (char c : answer) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '\n' || c == '\r' || c == 0)
            line += "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        else
            line += c;
    }
    return line + '\n';
}

// The script of a stand-in that reads a line per call, for the calls of a start from call
// `first` on: every call approved (a cancellation too: the networks answer one with the
// approval's items), each with a number of its own; `held`: each held until the run lets it
// go (<base>.go.N). DAOU reads the card before each card request: its read ("K100") is answered
// "K110", a card there.
inline QByteArray requestScript(VanNetwork id, int first, bool held)
{
    // KOVAN's client says success with 0, the others with 1
    const int ok = id == VanNetwork::KOVAN ? 0 : 1;
    QByteArray script;
    for (int call = 1; call < first + 16; ++call) {
        if (id == VanNetwork::DAOU && call >= first && (call - first) % 2 == 0)
            script += scriptLine(1, 0, "K110");
        else
            script += scriptLine(ok, held ? -1 : 700, approval(id, approvalNumber(call)));
    }
    return script;
}
// DAOU's card read, which moves no money.
inline bool isCardRead(VanNetwork id, const QByteArray &request)
{
    return id == VanNetwork::DAOU && request.startsWith("K100");
}

// The script of a stand-in that reads one answer for all calls (Smartro: one line per send of a
// control), approving with `number`.
inline QByteArray callScript(VanNetwork id, const QByteArray &number)
{
    if (id != VanNetwork::Smartro)
        return approval(id, number);
    QByteArray script;
    for (int send = 1; send <= 8; ++send)
        script += "7|" + approval(id, number) + '\n';
    return script;
}
// The line a run adds to the stand-in's calls before a start: the number its calls are answered with.
inline QByteArray answersMark(const QByteArray &number)
{
    return "# answers " + number + '\n';
}

// One request the network took, as its stand-in recorded it.
struct Call
{
    bool cancel = false;   // a cancellation (or reversal) of an earlier approval
    bool reversal = false; // the kiosk's cancellation of an approval it never read
    QByteArray names;      // a cancellation: the approval it cancels
    bool card = true;      // a card request (not a cash receipt)
    bool done = false;     // charged or cancelled at the network
    QByteArray approvalNo;
    qint64 won = 0;
};

namespace detail {

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline qint64 digits(const QByteArray &text)
{
    return text.trimmed().toLongLong();
}

// The won a request of the network asks (each client's own layout).
inline qint64 askedWon(VanNetwork id, const QByteArray &request)
{
    switch (id) {
    case VanNetwork::KSNET: return digits(request.mid(192, 12));
    case VanNetwork::DAOU: return digits(request.mid(34, 12));
    case VanNetwork::Tavrin:
    case VanNetwork::KOVAN: return digits(request.split('\x1c').value(3));
    case VanNetwork::JTNet:
        return digits(request.mid(141, 9)) + digits(request.mid(150, 9)) + digits(request.mid(159, 9));
    default: return 0;
    }
}

// The earlier approval a request names, if any: it is then that approval's cancellation.
inline QByteArray namedApproval(const QByteArray &request, const QList<Call> &before)
{
    for (const Call &c : before)
        if (!c.cancel && c.done && !c.approvalNo.isEmpty() && request.contains(c.approvalNo))
            return c.approvalNo;
    return {};
}

inline qint64 wonOf(const QByteArray &approvalNo, const QList<Call> &before)
{
    for (const Call &c : before)
        if (!c.cancel && c.approvalNo == approvalNo)
            return c.won;
    return 0;
}

// NICE: FS-separated items; a cancellation ("0420") names its approval in the eighth. An
// approval the network made whose word was lost on the way back (-4 with the items) is charged all
// the same.
inline QList<Call> niceCalls(const QString &base)
{
    QList<Call> calls;
    for (int n = 1; QFile::exists(base + QStringLiteral(".request.%1").arg(n)); ++n) {
        const QList<QByteArray> items = readAll(base + QStringLiteral(".request.%1").arg(n)).split('\x1c');
        const QByteArray answer = readAll(base + QStringLiteral(".answer.%1").arg(n));
        const QList<QByteArray> answered = answer.mid(answer.indexOf('|') + 1).split('\x1c');
        Call c;
        c.cancel = items.value(0) == "0420";
        c.names = c.cancel ? items.value(7).trimmed() : QByteArray();
        c.card = items.value(1) == "10";
        c.done = c.card && (answer.startsWith("1|") || answer.startsWith("-4|")) && answered.value(2) == "0000";
        bool readable = false;
        c.won = answered.value(3).trimmed().toLongLong(&readable);
        if (!readable)
            c.won = 0;
        c.approvalNo = c.cancel ? QByteArray() : answered.value(7).trimmed();
        calls << c;
    }
    return calls;
}

// The stand-ins that keep a request and an answer file per call.
inline QList<Call> requestCalls(VanNetwork id, const QString &base)
{
    QList<Call> calls;
    // JTNet's own ledger: the charges its time-out cancellations reversed, by serial
    QHash<QByteArray, bool> reversed;
    for (const QByteArray &line : readAll(base + QStringLiteral(".ledger")).split('\n'))
        if (line.startsWith("reverse "))
            reversed.insert(line.split(' ').value(1), true);
    QHash<QByteArray, QByteArray> approvalOfSerial;
    for (int n = 1; QFile::exists(base + QStringLiteral(".request.%1").arg(n)); ++n) {
        const QByteArray request = readAll(base + QStringLiteral(".request.%1").arg(n));
        if (isCardRead(id, request))
            continue;
        const QString answerFile = base + QStringLiteral(".answer.%1").arg(n);
        const QByteArray answer = readAll(answerFile);
        Call c;
        if (id == VanNetwork::JTNet && request.startsWith("1050") && request.mid(177, 12).trimmed().isEmpty()
            && !request.mid(189, 12).trimmed().isEmpty()) {
            // a time-out cancellation: it names the unanswered approval by its serial alone
            const QByteArray serial = request.mid(189, 12).trimmed();
            c.cancel = c.reversal = true;
            c.names = approvalOfSerial.value(serial);
            c.done = reversed.contains(serial);
            c.won = wonOf(c.names, calls);
            calls << c;
            continue;
        }
        c.names = namedApproval(request, calls);
        c.cancel = !c.names.isEmpty();
        const QRegularExpressionMatch m =
            approvalPattern().match(QString::fromLatin1(answer.mid(answer.indexOf('|') + 1)));
        c.done = QFile::exists(answerFile) && m.hasMatch();
        c.won = c.cancel ? wonOf(c.names, calls) : askedWon(id, request);
        if (!c.cancel && c.done) {
            c.approvalNo = m.captured().toLatin1();
            if (id == VanNetwork::JTNet)
                approvalOfSerial.insert(request.mid(14, 12).trimmed(), c.approvalNo);
        }
        calls << c;
    }
    return calls;
}

// The stand-ins that note every call: a request is the values put since the control or
// transaction began, sent by its execute; answered with the number marked before the start.
inline QList<Call> notedCalls(VanNetwork id, const QString &base)
{
    struct Keys
    {
        QByteArray begin, amount, send;
    };
    const Keys keys = id == VanNetwork::KIS ? Keys{"Create", "PutText|inTranAmt|", "KIS_Approval"}
                      : id == VanNetwork::FirstData
                          ? Keys{"Init|", "Input|" + cp949::encode(QStringLiteral("요청금액")) + '|', "Execute"}
                          : Keys{"InitData", "SetTRData|3|", "SendToVCat|"};
    QList<Call> calls;
    QByteArray number, put, amount;
    for (const QByteArray &line : readAll(base + QStringLiteral(".calls")).split('\n')) {
        if (line.startsWith("# answers ")) {
            number = line.mid(10).trimmed();
        } else if (line.startsWith(keys.begin)) {
            put.clear();
            amount.clear();
        } else if (line.startsWith(keys.send)) {
            // Smartro's abort is a send of its own ("9901"): no request of money
            if (id == VanNetwork::Smartro && put.contains("SetTRData|1|9901"))
                continue;
            Call c;
            c.names = namedApproval(put, calls);
            c.cancel = !c.names.isEmpty();
            c.done = true;
            c.won = c.cancel ? wonOf(c.names, calls) : digits(amount);
            c.approvalNo = c.cancel ? QByteArray() : number;
            calls << c;
            put.clear();
            amount.clear();
        } else {
            if (line.startsWith(keys.amount))
                amount = line.mid(keys.amount.size());
            put += line + '\n';
        }
    }
    return calls;
}

} // namespace detail

// What the network was asked and did, in call order, from its stand-in in the program folder `dir`.
inline QList<Call> calls(const Network &n, const QString &dir)
{
    const QString base = dir + QLatin1Char('/') + QString::fromLatin1(n.base);
    switch (n.records) {
    case Records::Nice: return detail::niceCalls(base);
    case Records::Requests: return detail::requestCalls(n.id, base);
    case Records::Calls: return detail::notedCalls(n.id, base);
    }
    return {};
}

} // namespace sweepnet
