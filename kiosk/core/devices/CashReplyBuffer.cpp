/*
 * Splits socket bytes into reply lines: feed cuts out each CR LF line and caps long ones, while
 * takeRemainder hands over a tail without CR LF.
 */
#include "core/devices/CashReplyBuffer.h"

// Caps below 16 are raised to 16.
CashReplyBuffer::CashReplyBuffer(int maxLineBytes)
    : m_max(qMax(16, maxLineBytes))
{
}

QList<QByteArray> CashReplyBuffer::feed(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    m_buffer += bytes;
    for (;;) {
        const qsizetype end = m_buffer.indexOf("\r\n");
        if (end < 0)
            break;
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 2);
        // The first line end after an overflow closes the cut line, whose head was already
        // delivered, so its tail is dropped.
        if (m_discarding) {
            m_discarding = false;
            continue;
        }
        if (line.size() > m_max) {
            line.truncate(m_max);
            ++m_cut;
        }
        if (!line.isEmpty())
            lines.append(line);
    }
    if (m_buffer.size() > m_max) {
        // Keep a trailing CR: it may be the first half of the line end.
        const bool cr = m_buffer.endsWith('\r');
        if (!m_discarding) {
            lines.append(m_buffer.left(m_max));
            ++m_cut;
            m_discarding = true;
        }
        m_buffer = cr ? QByteArray("\r") : QByteArray();
    }
    return lines;
}

QByteArray CashReplyBuffer::takeRemainder()
{
    // A tail still being discarded is not delivered.
    QByteArray rest = m_discarding ? QByteArray() : m_buffer;
    m_buffer.clear();
    m_discarding = false;
    if (rest.endsWith('\r'))
        rest.chop(1);
    return rest;
}
