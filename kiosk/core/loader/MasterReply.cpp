/*
 * Collects reply bytes up to the end marker or a size limit, cuts the decoded text into records at
 * each "ApplyOK", and reads fields that end with ';' by their number.
 */
#include "core/loader/MasterReply.h"

#include "core/runtime/Cp949.h"

const QByteArray &ReplyAssembler::endMarker()
{
    static const QByteArray marker("RCT;END;");
    return marker;
}

void ReplyAssembler::clear()
{
    m_bytes.clear();
    m_reads = 0;
    m_state = State::Collecting;
}

ReplyAssembler::State ReplyAssembler::append(const QByteArray &chunk)
{
    // Once the state is Complete or Oversize, later chunks are dropped and are not counted in
    // reads().
    if (m_state != State::Collecting)
        return m_state;
    ++m_reads;
    // The limit is checked before appending, so m_bytes never grows past m_max.
    if (m_bytes.size() + chunk.size() > m_max) {
        m_state = State::Oversize;
        return m_state;
    }
    // Only the tail of what came before can hold the start of a split marker.
    const qsizetype from = qMax<qsizetype>(0, m_bytes.size() - (endMarker().size() - 1));
    m_bytes += chunk;
    if (m_bytes.indexOf(endMarker(), from) >= 0)
        m_state = State::Complete;
    return m_state;
}

QString ReplyAssembler::text() const
{
    return cp949::decode(m_bytes);
}

MasterReply splitReply(const QString &text)
{
    static const QString applyOk = QStringLiteral("ApplyOK");
    MasterReply r;
    // Text before the first "ApplyOK" is dropped; a reply without any "ApplyOK" is either a
    // refusal or empty.
    int at = text.indexOf(applyOk);
    if (at < 0) {
        r.refusal = CutString_s(text, 1).trimmed() == QLatin1String("ApplyNO")
                    && CutString_s(text, 2).trimmed() == QLatin1String("LOGOFF");
        return r;
    }
    while (at >= 0) {
        const int nextAt = text.indexOf(applyOk, at + applyOk.size());
        r.records << (nextAt < 0 ? text.mid(at) : text.mid(at, nextAt - at));
        at = nextAt;
    }
    return r;
}

QString CutString_s(const QString &text, int n)
{
    if (n < 1)
        return {};
    qsizetype start = 0;
    for (int i = 1;; ++i) {
        const qsizetype end = text.indexOf(QLatin1Char(';'), start);
        if (end < 0)
            return {}; // a last field without its ';' is never returned
        if (i == n)
            return text.mid(start, end - start);
        start = end + 1;
    }
}

int CutString_i(const QString &text, int n)
{
    bool ok = false;
    const int v = CutString_s(text, n).trimmed().toInt(&ok);
    return ok ? v : 0;
}
