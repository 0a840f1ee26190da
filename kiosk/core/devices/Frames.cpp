/*
 * Builds the comma lines and length-prefixed byte frames for the cash machine, the order-notice
 * receiver and the network kitchen printers, and cuts fields out of received text. A cash command
 * keeps up to nine parameters in named fields, reached by index through a table of member
 * pointers, and cashCommandLine turns it into one line. A Len5 frame is STX plus a five-digit
 * length and the payload, encoded as CP949; the length counts either code points before encoding
 * or the encoded bytes.
 */
#include "core/devices/Frames.h"

#include "core/text/Common.h"

#include "core/runtime/Cp949.h"

namespace {
// Maps index 1..9 to the matching PARAM_ member, so param and setParam need no switch.
QString TCASH_MACHINE::*const paramFields[9] = {
    &TCASH_MACHINE::PARAM_1, &TCASH_MACHINE::PARAM_2, &TCASH_MACHINE::PARAM_3,
    &TCASH_MACHINE::PARAM_4, &TCASH_MACHINE::PARAM_5, &TCASH_MACHINE::PARAM_6,
    &TCASH_MACHINE::PARAM_7, &TCASH_MACHINE::PARAM_8, &TCASH_MACHINE::PARAM_9};
// param returns a reference, so an out-of-range index needs an empty string that outlives every
// caller.
const QString emptyText;
} // namespace

const QString &TCASH_MACHINE::param(int i) const
{
    return i >= 1 && i <= 9 ? this->*paramFields[i - 1] : emptyText;
}

void TCASH_MACHINE::setParam(int i, const QString &value)
{
    if (i >= 1 && i <= 9)
        this->*paramFields[i - 1] = value;
}

TCASH_MACHINE cashCommand(const QString &comm, const QStringList &params)
{
    TCASH_MACHINE cmd;
    cmd.COMM = comm;
    // Parameters past the ninth are dropped: a list of 11 gives PARAM_CNT 9.
    cmd.PARAM_CNT = int(qMin<qsizetype>(params.size(), 9));
    for (int i = 1; i <= cmd.PARAM_CNT; ++i)
        cmd.setParam(i, params[i - 1]);
    return cmd;
}

QString cashCommandLine(const TCASH_MACHINE &cmd, const QString &lineEnd)
{
    // Clamped again because PARAM_CNT is a public field; "$10" with parameters A and B gives
    // "$10,2,A,B" followed by lineEnd.
    const int count = qBound(0, cmd.PARAM_CNT, 9);
    QString line = cmd.COMM + QLatin1Char(',') + QString::number(count);
    for (int i = 1; i <= count; ++i)
        line += QLatin1Char(',') + cmd.param(i);
    return line + lineEnd;
}

QByteArray Len5Frame(const QString &payload)
{
    // Characters are code points: a character outside the BMP is one, not its two halves.
    const qsizetype chars = payload.toUcs4().size();
    if (chars > Len5MaxPayload)
        return {};
    // Payload "ABC" gives STX, "00003", "ABC"; the digits are ASCII, so the encoded prefix is six
    // bytes.
    const QString frame = QChar(0x02) + QStringLiteral("%1").arg(chars, 5, 10, QLatin1Char('0')) + payload;
    return cp949::encode(frame);
}

QByteArray Len5ByteFrame(const QString &payload)
{
    const QByteArray bytes = cp949::encode(payload);
    if (bytes.size() > Len5MaxPayload)
        return {};
    // Here the count is of encoded bytes: a Hangul syllable, two bytes in CP949, adds 2 where
    // Len5Frame adds 1.
    return '\x02' + QByteArray::number(bytes.size()).rightJustified(5, '0') + bytes;
}

QByteArray Len5Frame(const QString &payload, Len5Count count)
{
    return count == Len5Count::Bytes ? Len5ByteFrame(payload) : Len5Frame(payload);
}

QString frameSafeText(const QString &text)
{
    QString out = singleLineName(text);
    out.replace(QLatin1Char(';'), QChar(0xFF1B));
    return out;
}

QString kitchenJobPayload(int printerNo, const QString &posNo, const QString &ticketText, const QString &posGroup)
{
    return QStringLiteral(";befKitPrn;") + QString::number(printerNo) + QLatin1Char(';') + posNo + QStringLiteral(";1;")
           + ticketText + QLatin1Char(';') + posGroup + QLatin1Char(';');
}

QString orderNoticePayload(const QString &posNo, const QString &tableOrOrderNo)
{
    return QStringLiteral(";TableUp;") + posNo + QLatin1Char(';') + tableOrOrderNo + QStringLiteral(";0;;;;;;;");
}

QString orderNoticePayloadWithTotal(const QString &posNo, const QString &orderNo, qint64 total)
{
    return QStringLiteral(";TableUp;") + posNo + QLatin1Char(';') + orderNo + QLatin1Char(';') + QString::number(total)
           + QStringLiteral(";;;;;;;");
}

QString cutField(const QString &text, int n, QChar sep)
{
    if (n < 1)
        return {};
    // With sep ';' and ";A;B": field 1 is the empty text before the first ';', field 2 is "A", and
    // field 3 is empty because "B" has no closing ';'.
    qsizetype start = 0;
    for (int i = 1; i <= n; ++i) {
        const qsizetype end = text.indexOf(sep, start);
        if (end < 0)
            return {};
        if (i == n)
            return text.mid(start, end - start);
        start = end + 1;
    }
    return {};
}
