#pragma once

#include <QByteArray>
#include <QList>

// Splits the byte stream of the cash link into lines at CR LF. A line longer than the cap
// is cut at the cap and the rest up to the next CR LF is thrown away, so endless data
// never grows the buffer.
class CashReplyBuffer
{
public:
    explicit CashReplyBuffer(int maxLineBytes = 4096);

    // Complete lines (without CR LF, empty lines skipped) found after adding the bytes.
    QList<QByteArray> feed(const QByteArray &bytes);
    // What is left without CR LF; the buffer is empty afterwards.
    QByteArray takeRemainder();
    bool hasRemainder() const { return !m_buffer.isEmpty(); }
    int cutLines() const { return m_cut; } // lines cut at the cap so far

private:
    QByteArray m_buffer;
    int m_max;
    bool m_discarding = false; // rest of a cut line, up to its CR LF
    int m_cut = 0;
};
