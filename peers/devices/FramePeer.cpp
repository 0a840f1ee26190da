/*
 * Listens for TCP clients, and each client's bytes go into the shared raw log and into that
 * client's own buffer. parse cuts the buffer into Len5 frames and CR LF lines and records, signals
 * and stores each one; lines also go to the virtual onLine. CashServerPeer answers lines from
 * scripted replies. CashMachinePeer runs a cash machine whose notes, pay-outs and answers are
 * driven by timers and a session counter. Bytes with no end yet wait until more data arrives, the
 * quiet timer fires or the client disconnects; the final parse then takes them as they are.
 */
#include "FramePeer.h"

#include <QEventLoop>
#include <QFile>
#include <QStringDecoder>
#include <QTcpSocket>

namespace {
constexpr char STX = 0x02;

// If the windows-949 codec is not available, the bytes are read as Latin-1 instead.
QString decodeCp949(const QByteArray &bytes)
{
    QStringDecoder dec("windows-949");
    return dec.isValid() ? QString(dec.decode(bytes)) : QString::fromLatin1(bytes);
}

// A byte from 0x81 to 0xFE starts a two-byte character, which counts as one character against a
// frame's declared length.
bool isLeadByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x81 && u <= 0xFE;
}
} // namespace

// buffer holds bytes not yet cut into frames or lines. quiet fires when no data has come for
// quietMs and forces a final parse of what is left.
struct FramePeer::Client
{
    QTcpSocket *socket = nullptr;
    QByteArray buffer;
    QTimer quiet;
};

FramePeer::FramePeer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FramePeer::onNewConnection);
}

FramePeer::~FramePeer()
{
    close();
}

bool FramePeer::listen(const QHostAddress &address, quint16 port)
{
    return m_server.listen(address, port);
}

void FramePeer::close()
{
    m_server.close();
    disconnectClients();
}

// Disconnected clients stay in m_clients until disconnectClients, so only sockets still connected
// are counted.
int FramePeer::clientCount() const
{
    int n = 0;
    for (const auto &c : m_clients)
        n += c->socket && c->socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return n;
}

void FramePeer::clear()
{
    m_raw.clear();
    m_frames.clear();
    m_lines.clear();
}

void FramePeer::sendToClients(const QByteArray &bytes)
{
    for (const auto &c : m_clients)
        if (c->socket && c->socket->state() == QAbstractSocket::ConnectedState) {
            c->socket->write(bytes);
            c->socket->flush();
        }
}

// Each socket's connections to this object are cut before abort, so the disconnected handler
// cannot run parse on a Client that is freed when this function returns. Bytes still buffered are
// dropped unparsed.
void FramePeer::disconnectClients()
{
    auto clients = std::move(m_clients);
    m_clients.clear();
    for (auto &c : clients) {
        c->quiet.stop();
        if (c->socket) {
            c->socket->disconnect(this);
            c->socket->abort();
            c->socket->deleteLater();
        }
    }
}

// Each attempt closes first, lets it draw a free port at its own address, then tries that same
// port for second. It gives up after 20 attempts.
bool FramePeer::listenOnOnePort(FramePeer &first, const QHostAddress &firstAddress, FramePeer &second,
                                const QHostAddress &secondAddress)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        first.close();
        if (first.listen(firstAddress, 0) && second.listen(secondAddress, first.port()))
            return true;
    }
    return false;
}

// Runs a nested event loop that checks the condition every 5 ms until it holds or msecs pass. The
// result is the condition checked once more, so a late success still returns true.
bool FramePeer::waitUntil(const std::function<bool()> &condition, int msecs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(5);
    limit.start(msecs);
    loop.exec();
    return condition();
}

// The lambdas hold a raw Client pointer. It stays valid because m_clients owns the Client until
// disconnectClients, which cuts these connections first. An ordinary read parses only complete
// pieces and restarts the quiet timer while bytes remain; the timeout or a disconnect parses with
// final set.
void FramePeer::onNewConnection()
{
    while (QTcpSocket *s = m_server.nextPendingConnection()) {
        ++m_connections;
        auto client = std::make_unique<Client>();
        Client *c = client.get();
        c->socket = s;
        c->quiet.setSingleShot(true);
        connect(&c->quiet, &QTimer::timeout, this, [this, c] { parse(*c, true); });
        connect(s, &QIODevice::readyRead, this, [this, c] {
            const QByteArray bytes = c->socket->readAll();
            m_raw += bytes;
            c->buffer += bytes;
            parse(*c, false);
            if (!c->buffer.isEmpty())
                c->quiet.start(quietMs);
        });
        connect(s, &QAbstractSocket::disconnected, this, [this, c] { parse(*c, true); });
        m_clients.push_back(std::move(client));
    }
}

// Without final, a frame or line with no end yet is left in the buffer for the next call; with
// final, every byte is used up. Each frame or line found is removed from the buffer before the
// loop looks again.
void FramePeer::parse(Client &c, bool final)
{
    QByteArray &buf = c.buffer;
    while (!buf.isEmpty()) {
        if (buf.at(0) == STX) {
            // STX and five digits make a six-byte head. A shorter head waits for more data, unless
            // this is the final parse, which records it as garbage in hex.
            if (buf.size() < 6) {
                if (!final)
                    return;
                record(QStringLiteral("GARBAGE ") + QString::fromLatin1(buf.toHex()));
                buf.clear();
                return;
            }
            bool ok = false;
            const QByteArray digits = buf.mid(1, 5);
            const int declared = digits.toInt(&ok);
            // Signs and spaces are rejected because toInt would accept forms like " 0012" or
            // "+0012". Only the STX byte is dropped, so the bytes after it are scanned again as
            // text or frames.
            if (!ok || digits.contains('-') || digits.contains('+') || digits.contains(' ')) {
                record(QStringLiteral("GARBAGE 02"));
                buf.remove(0, 1);
                continue;
            }
            qsizetype i = 6;
            int chars = 0;
            // Counting stops at the declared count, the next STX or the end of the data. A lead
            // byte whose second byte has not arrived stops the count, so the pair is never split.
            while (chars < declared && i < buf.size() && buf.at(i) != STX) {
                if (isLeadByte(buf.at(i))) {
                    if (i + 1 >= buf.size())
                        break;
                    i += 2;
                } else {
                    i += 1;
                }
                ++chars;
            }
            // Declared 5 with "AB" followed by STX ends at the STX with 2 characters, and
            // lengthMatches is false. Declared 0 is complete at once with an empty payload.
            const bool complete = chars == declared || (i < buf.size() && buf.at(i) == STX);
            if (!complete && !final)
                return;
            if (!complete)
                i = buf.size();
            ReceivedFrame f;
            f.declaredLength = declared;
            f.payloadBytes = buf.mid(6, i - 6);
            f.payload = decodeCp949(f.payloadBytes);
            f.characters = int(f.payload.size());
            buf.remove(0, i);
            m_frames.append(f);
            record(QStringLiteral("FRAME %1 %2 %3").arg(f.declaredLength).arg(f.characters).arg(f.payload));
            emit frameReceived(f);
            continue;
        }
        const qsizetype crlf = buf.indexOf("\r\n");
        const qsizetype stx = buf.indexOf(STX);
        QByteArray line;
        // A CR LF before any STX ends the line and is removed with it. Text before an STX becomes
        // a line without CR LF, and the STX stays for the frame branch.
        if (crlf >= 0 && (stx < 0 || crlf < stx)) {
            line = buf.left(crlf);
            buf.remove(0, crlf + 2);
        } else if (stx >= 0) {
            line = buf.left(stx);
            buf.remove(0, stx);
        } else if (final || buf.size() > maxBuffer) {
            line = buf.left(maxBuffer);
            buf.clear();
        } else {
            return;
        }
        m_lines.append(line);
        record(QStringLiteral("LINE ") + decodeCp949(line));
        emit lineReceived(line);
        // onLine runs after the line is recorded and signalled, so a subclass reply always follows
        // the record of the line it answers.
        onLine(line);
    }
}

void FramePeer::onLine(const QByteArray &) {}

// Opens, appends and closes the file for each record, in UTF-8. Nothing happens until
// setRecordFile is given a path.
void FramePeer::record(const QString &text)
{
    if (m_recordFile.isEmpty())
        return;
    QFile f(m_recordFile);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(text.toUtf8() + '\n');
}

void CashServerPeer::addReply(const QString &commandWord, const QByteArray &bytes)
{
    m_replies[commandWord].append(bytes);
}

// Returns false only when the file cannot be opened. Lines with no tab, or a tab at the start, are
// skipped without notice. "turn<TAB>$04<TAB>..." adds a turn reply for "$04".
bool CashServerPeer::loadScript(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const bool turn = line.startsWith(QLatin1String("turn\t"));
        if (turn)
            line = line.mid(5);
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab <= 0)
            continue;
        if (turn)
            addTurnReply(line.left(tab), unescapeScriptText(line.mid(tab + 1)));
        else
            addReply(line.left(tab), unescapeScriptText(line.mid(tab + 1)));
    }
    return true;
}

void CashServerPeer::addTurnReply(const QString &commandWord, const QByteArray &bytes)
{
    m_turns[commandWord].append(bytes);
}

// The whole trimmed line is the key when any turn or reply is stored under it; otherwise the first
// comma field is. The next unused turn goes out alone; only when there are none are all the plain
// replies sent in order. A word with neither gets no answer.
void CashServerPeer::onLine(const QByteArray &line)
{
    // a reply scripted for the whole command ("$04,1,10000") before one for its word
    const QString text = decodeCp949(line).trimmed();
    const QString word = m_turns.value(text).isEmpty() && m_replies.value(text).isEmpty()
                             ? text.section(QLatin1Char(','), 0, 0).trimmed()
                             : text;
    QList<QByteArray> &turns = m_turns[word];
    if (!turns.isEmpty()) {
        sendToClients(turns.takeFirst());
        return;
    }
    for (const QByteArray &reply : m_replies.value(word))
        sendToClients(reply);
}

// Each escape ends the current text run, which is encoded before the escaped byte is added, so the
// byte order stays as written. An unknown escape keeps only its second character: "\\q" gives "q"
// and "\\\\" one backslash. A trailing lone backslash stays as it is. "\\x" without two hex digits
// gives "x".
QByteArray unescapeScriptText(const QString &text)
{
    // Escapes are taken from the text itself; only the plain runs go through CP949.
    QStringEncoder enc("windows-949");
    QByteArray out;
    QString run;
    auto flush = [&] {
        out += enc.isValid() ? QByteArray(enc.encode(run)) : run.toLatin1();
        run.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            run += c;
            continue;
        }
        flush();
        const QChar n = text.at(++i);
        bool ok = false;
        if (n == QLatin1Char('r'))
            out += '\r';
        else if (n == QLatin1Char('n'))
            out += '\n';
        else if (n == QLatin1Char('t'))
            out += '\t';
        else if (n == QLatin1Char('x') && i + 2 < text.size() && (text.mid(i + 1, 2).toInt(&ok, 16), ok)) {
            out += char(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else
            run += n;
    }
    flush();
    return out;
}

// An unset or non-numeric variable, or one outside 1 to 65535, gives fixed. The value is trimmed
// first, so " 8080 " gives 8080.
quint16 peerPortFromEnv(const char *variable, quint16 fixed)
{
    bool ok = false;
    const int v = qEnvironmentVariable(variable).trimmed().toInt(&ok);
    return ok && v > 0 && v <= 65535 ? quint16(v) : fixed;
}

// Each entry is written and flushed while the file is open, so an entry is in the file before the
// next command is handled.
void CashMachinePeer::ledger(const QString &text)
{
    if (m_ledger.isEmpty())
        return;
    QFile f(m_ledger);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        f.write(text.toUtf8() + '\n');
        f.flush();
    }
}

// Only lines whose first field starts with "$" are logged and handled; all others are ignored.
// "$02" starts a new session, and the due comes from field 5, as in "$02,4,1,1,0,<due>". The
// session number lets note timers from an earlier accept see that they are stale. Each "$04", a
// resent one included, uses up the next entry of payoutAnswers.
void CashMachinePeer::onLine(const QByteArray &line)
{
    const QString text = decodeCp949(line).trimmed();
    const QStringList f = text.split(QLatin1Char(','));
    const QString word = f.value(0).trimmed();
    if (word.isEmpty() || !word.startsWith(QLatin1Char('$')))
        return;
    ledger(QStringLiteral("CMD ") + text);
    if (word == QLatin1String("$02")) {
        ++m_session;
        m_due = f.value(5).toInt();
        m_taken = 0;
        m_pending = 0;
        m_n1000 = m_n5000 = m_n10000 = 0;
        m_accepting = true;
        nextNote(m_session, 0);
    } else if (word == QLatin1String("$05")) {
        m_accepting = false;
        sendToClients(QStringLiteral("$05,1,0,%1,\r\n").arg(m_pending).toLatin1());
    } else if (word == QLatin1String("$04")) {
        const int won = f.value(2).toInt();
        const QString mode = payoutAnswers.value(m_payouts++, QStringLiteral("ok"));
        QTimer::singleShot(hopperMs, this, [this, won, mode] { payOut(won, mode); });
    } else if (word == QLatin1String("$01")) {
        sendToClients("$01,1,0,\r\n");
    }
}

// short with 12500 asked gives min(11500, 8500) rounded down to 8000; latepart gives min(12000,
// 6250 rounded down to 6000) = 6000. The OUT entry and the lower pending amount come before any
// answer, even in missing mode. The answer fields are the status, the asked and paid amounts, 0,
// the 500 coins and the 1000 notes; 8500 paid gives 1 and 8.
void CashMachinePeer::payOut(int asked, const QString &mode)
{
    const int paid = mode == QLatin1String("short")      ? qMax(0, qMin(asked - 1000, asked - 4000) / 1000 * 1000)
                     : mode == QLatin1String("latepart") ? qMax(0, qMin(asked - 500, asked / 2 / 500 * 500))
                                                         : asked;
    ledger(QStringLiteral("OUT %1").arg(paid));
    m_pending = qMax(0, m_pending - paid);
    const QString status = paid < asked ? QStringLiteral("1") : QStringLiteral("0");
    const QByteArray answer = QStringLiteral("$04,8,%1,%2,%3,0,%4,%5,\r\n")
                                  .arg(status)
                                  .arg(asked)
                                  .arg(paid)
                                  .arg((paid % 1000) / 500)
                                  .arg(paid / 1000)
                                  .toLatin1();
    if (mode == QLatin1String("missing"))
        return;
    if (mode == QLatin1String("garbled")) {
        sendToClients(QStringLiteral("$04,8,1,%1,%2O,0,0,?,\r\n").arg(asked).arg(paid / 10).toLatin1());
    } else if (mode == QLatin1String("absurd")) {
        sendToClients(QStringLiteral("$04,8,1,%1,9999999,0,0,-9999,\r\n").arg(asked).toLatin1());
    } else if (mode == QLatin1String("split")) {
        // The cut falls two bytes past the comma after the asked amount. With 12000 asked, the
        // first piece ends "12000,1" and the rest of the paid amount comes 300 ms later.
        const qsizetype cut = answer.indexOf(',', answer.indexOf(QByteArray::number(asked)) + 1) + 2;
        sendToClients(answer.left(cut));
        const QByteArray rest = answer.mid(cut);
        QTimer::singleShot(300, this, [this, rest] { sendToClients(rest); });
    } else if (mode == QLatin1String("late") || mode == QLatin1String("latepart")) {
        QTimer::singleShot(8000, this, [this, answer] { sendToClients(answer); });
    } else {
        sendToClients(answer);
        if (mode == QLatin1String("doubled"))
            sendToClients(answer);
    }
}

// Any mode not named here, "short" included, sends the count once, as "ok" does.
void CashMachinePeer::answer(const QByteArray &bytes, const QString &mode)
{
    if (mode == QLatin1String("missing"))
        return;
    if (mode == QLatin1String("garbled")) {
        sendToClients(QByteArray(bytes).replace("0,0,0,0,0,", "0,0,?,O,0,").replace(",1,", ",l,"));
    } else if (mode == QLatin1String("absurd")) {
        sendToClients("$02,9,0,0,0,0,0,9999,-9999,9999,\r\n");
    } else if (mode == QLatin1String("split")) {
        sendToClients(bytes.left(bytes.size() / 2));
        const QByteArray rest = bytes.mid(bytes.size() / 2);
        QTimer::singleShot(300, this, [this, rest] { sendToClients(rest); });
    } else if (mode == QLatin1String("late")) {
        QTimer::singleShot(8000, this, [this, bytes] { sendToClients(bytes); });
    } else {
        sendToClients(bytes);
        if (mode == QLatin1String("doubled"))
            sendToClients(bytes);
    }
}

// Each note's delay counts from the previous note, because the next timer starts only when one
// fires. A "$05", a new accept or a covered due makes a waiting note do nothing. Amounts other
// than 10000 and 5000 count as 1000 notes. The count answer gives running totals, and its mode
// applies only to the first note of session n, from acceptAnswers[n-1]. Once the due is covered,
// accepting stops; if the notes run out first, it stays on.
void CashMachinePeer::nextNote(int session, int index)
{
    if (index >= notes.size())
        return;
    const Note n = notes.at(index);
    QTimer::singleShot(n.delayMs, this, [this, session, index, n] {
        if (session != m_session || !m_accepting || m_taken >= m_due)
            return;
        m_taken += n.won;
        m_pending += n.won;
        (n.won == 10000 ? m_n10000 : n.won == 5000 ? m_n5000 : m_n1000) += 1;
        ledger(QStringLiteral("IN %1").arg(n.won));
        const QByteArray count =
            QStringLiteral("$02,9,0,0,0,0,0,%1,%2,%3,\r\n").arg(m_n1000).arg(m_n5000).arg(m_n10000).toLatin1();
        answer(count, index == 0 ? acceptAnswers.value(session - 1, QStringLiteral("ok")) : QStringLiteral("ok"));
        if (m_taken < m_due)
            nextNote(session, index + 1);
        else
            m_accepting = false;
    });
}
