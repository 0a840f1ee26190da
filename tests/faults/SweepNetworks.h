#pragma once
// The card networks the kill sweep runs its card paths on: for each network of the kiosk's table
// (adapters/VanNetworks.cpp), the client library its scripted stand-in takes the place of, the
// approvals (or spoilt answers) that stand-in gives, and what the network did (charged,
// cancelled) as read back from the stand-in's own records of the requests it took, which it
// writes as a request arrives, whether or not the kiosk lives to read the answer, and from what
// the run scripted the network to do with each (whatever of its answer came back).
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
#include <QString>
#include <QStringList>

namespace sweepnet {

// How a stand-in is scripted and what it keeps of its calls.
enum class Records {
    Nice,     // "<result>|<delay>|<answer>" a call; request.N and answer.N (the NICE items)
    Requests, // the same lines and files; the network's own request and answer formats (the
              // KIS, Smartro and FIRST DATA stand-ins': the values put for a request, and the
              // answer their own scripts give one call)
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
        {VanNetwork::KIS, "libKisPosAgent", KIS_STANDIN, Records::Requests},
        {VanNetwork::KOVAN, "KOVAN/libVPOS_Client", KOVAN_STANDIN, Records::Requests},
        {VanNetwork::Smartro, "libSmtSndRcvVCAT", SMARTRO_STANDIN, Records::Requests},
        {VanNetwork::FirstData, "WIN4POS/libWin4POSDll", FIRSTDATA_STANDIN, Records::Requests},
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

// The approval numbers the stand-ins other than NICE's answer: one of a kind per money request of
// the run, numbered as NICE's script numbers its answers (the first 77001231), so that a path's
// touches that name one hold on every network.
inline QByteArray approvalNumber(int n)
{
    return "7700" + QByteArray::number(1230 + n).rightJustified(4, '0');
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
        // no issuer: where a card's answer names it, a cash receipt's names its amount, and the
        // same answer serves both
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

// What the client returns for a request that reached the network and brought no word back (NICE's
// -4): KSNET's agent gone, JTNet's and DAOU's failed call, KOVAN's "nothing received", KIS's
// failed exchange (any but -23, the agent not reached), FIRST DATA's failed call of the network
// (-211); Tavrin's daemon says it with its own code (R007) in an answer; Smartro's agent takes
// the request (its handle) and falls silent.
inline int noWordResult(VanNetwork id)
{
    switch (id) {
    case VanNetwork::KSNET: return -4;
    case VanNetwork::KOVAN: return -5;
    case VanNetwork::KIS: return -1;
    case VanNetwork::FirstData: return -211;
    case VanNetwork::Tavrin:
    case VanNetwork::Smartro: return 1;
    default: return 0;
    }
}

// What the client returns with an answer: KOVAN's, KIS's and FIRST DATA's clients say success
// with 0 (Smartro's agent with its handle), the others with 1.
inline int approvedResult(VanNetwork id)
{
    return id == VanNetwork::KOVAN || id == VanNetwork::KIS || id == VanNetwork::FirstData ? 0 : 1;
}

// The answer runs' faults a network's answer can carry here: its answers name no amount
// ("amount" is NICE's alone, where the answer's amount is what the kiosk books).
inline bool canSpoil(VanNetwork id, const QString &fault)
{
    return id == VanNetwork::NICE || fault != QLatin1String("amount");
}

// The line answering money request `turn` of the run: approved with a number of its own, or
// spoilt by `fault` (the answer runs' faults, and "lost": approved at the network, its word lost
// on the way back); `held`: kept until the run lets it go.
inline QByteArray requestLine(VanNetwork id, int turn, const QString &fault, bool held)
{
    const int ok = approvedResult(id);
    const int delay = held ? -1 : 700;
    const QByteArray approved = approval(id, approvalNumber(turn));
    const QByteArray fs(1, '\x1c');
    // Tavrin's daemon tells no word in its answer's code, the approval's items kept; Smartro's
    // agent tells nothing at all
    auto noWord = [&](const QByteArray &answer) {
        if (id == VanNetwork::Smartro)
            return QByteArray();
        return id == VanNetwork::Tavrin ? QByteArray(answer).replace(fs + "0000" + fs, fs + "R007" + fs) : answer;
    };
    if (fault == QLatin1String("garbled")) {
        const QByteArray garbage = "0210" + fs + "10" + fs + "00?0" + fs + "=8,5OO" + fs + "\xff\xfe" + fs + fs;
        // Smartro's agent hands the answer's fields over on its completion
        return scriptLine(ok, delay, id == VanNetwork::Smartro ? "complete=" + garbage : garbage);
    }
    if (fault == QLatin1String("split")) {
        // only the first half of the answer came (of KOVAN's, which its client hands over field
        // by field, the first half of the fields)
        if (id == VanNetwork::KOVAN)
            return scriptLine(ok, delay, approved.split('\x1c').mid(0, 9).join(fs));
        return scriptLine(ok, delay, approved.left(approved.size() / 2));
    }
    if (fault == QLatin1String("late")) // long after any wait of the kiosk's
        return scriptLine(ok, 20000, approved);
    if (fault == QLatin1String("missing")) // the client took it, its link to the network broke
        return scriptLine(noWordResult(id), delay,
                          id == VanNetwork::Tavrin ? noWord(approval(id, QByteArray(8, ' '))) : QByteArray());
    if (fault == QLatin1String("lost"))
        return scriptLine(noWordResult(id), delay, noWord(approved));
    if (fault == QLatin1String("absurd")) // an approval number 40 digits long
        return scriptLine(ok, delay, approval(id, approvalNumber(turn) + QByteArray(32, '7')));
    if (fault == QLatin1String("doubled")) // the answer twice over in one reply
        return scriptLine(ok, delay, approved + approved);
    return scriptLine(ok, delay, approved);
}

// Whether the network approved a request answered with `fault` (whatever came back of it): it
// did unless its answer is garbled or missing, as NICE's script has it.
inline bool approves(const QString &fault)
{
    return fault != QLatin1String("garbled") && fault != QLatin1String("missing");
}

// The script of a stand-in that reads a line per call, for the calls of a start from call
// `first` on (the run's calls before it: first - 1): each answered by requestLine (a
// cancellation too: the networks answer one with the approval's items), money request t spoilt
// by faults[t - 1] where named. (DAOU's card reads are answered by its stand-in: a card there.)
inline QByteArray requestScript(VanNetwork id, int first, bool held, const QStringList &faults = {})
{
    QByteArray script;
    for (int call = 1; call < first + 16; ++call)
        script += call < first ? scriptLine(0, 0, {}) // taken by the calls before this start
                               : requestLine(id, call, faults.value(call - 1), held);
    return script;
}
// What the network does with those calls, whatever its answer brings back: "<call> <approval
// number>" a line for each it approves (or cancels); the run appends them to <base>.acts, a
// later line for a call replacing an earlier one.
inline QByteArray requestActs(int first, const QStringList &faults = {})
{
    QByteArray acts;
    for (int call = first; call < first + 16; ++call)
        if (approves(faults.value(call - 1)))
            acts += QByteArray::number(call) + ' ' + approvalNumber(call) + '\n';
    return acts;
}

// A cash receipt's request (or its cancellation), as each client's layout marks it.
inline bool isCashReceipt(VanNetwork id, const QByteArray &request)
{
    switch (id) {
    case VanNetwork::KSNET: return request.mid(5, 2) == "HK";
    case VanNetwork::Tavrin: return request.left(24).contains("C01000");
    case VanNetwork::JTNet: return request.startsWith("50");
    case VanNetwork::DAOU: return request.mid(4, 2) == "40";
    case VanNetwork::KOVAN: return request.startsWith('4');
    // the values put for a request (the noted calls)
    case VanNetwork::KIS: return request.contains("PutText|inTranCode|CC") || request.contains("PutText|inTranCode|CR");
    case VanNetwork::FirstData: return request.contains("Input|" + cp949::encode(QStringLiteral("거래구분")) + "|CSH");
    case VanNetwork::Smartro: return request.contains("SetTRData|1|0111") || request.contains("SetTRData|1|2111");
    default: return false;
    }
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

// The value a request put for `key` (the "<call>|<key>|<value>" lines the KIS, Smartro and FIRST
// DATA stand-ins record for a request).
inline QByteArray putValue(const QByteArray &request, const QByteArray &key)
{
    for (const QByteArray &line : request.split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size());
    return {};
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
    case VanNetwork::KIS: return digits(putValue(request, "PutText|inTranAmt|"));
    case VanNetwork::Smartro: return digits(putValue(request, "SetTRData|3|"));
    case VanNetwork::FirstData:
        return digits(putValue(request, "Input|" + cp949::encode(QStringLiteral("요청금액")) + '|'));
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
    // what the network did with each call, as the run scripted it
    QHash<int, QByteArray> acts;
    for (const QByteArray &line : readAll(base + QStringLiteral(".acts")).split('\n'))
        if (const QList<QByteArray> words = line.split(' '); words.size() == 2)
            acts.insert(words[0].toInt(), words[1]);
    QHash<QByteArray, QByteArray> approvalOfSerial;
    for (int n = 1; QFile::exists(base + QStringLiteral(".request.%1").arg(n)); ++n) {
        const QByteArray request = readAll(base + QStringLiteral(".request.%1").arg(n));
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
        c.card = !isCashReceipt(id, request);
        c.done = acts.contains(n);
        c.won = c.cancel ? wonOf(c.names, calls) : askedWon(id, request);
        if (!c.cancel && c.done) {
            c.approvalNo = acts.value(n);
            if (id == VanNetwork::JTNet)
                approvalOfSerial.insert(request.mid(14, 12).trimmed(), c.approvalNo);
        }
        calls << c;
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
    }
    return {};
}

} // namespace sweepnet
