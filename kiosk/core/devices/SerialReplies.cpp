/*
 * Decodes what the receipt printer and the pager send back. A known receipt status byte overwrites
 * every field of the state at once, so flags from an earlier byte never linger. Pager bytes
 * collect in TBellState until an echo with its two-character count, or a "CHECK", settles the
 * burst; feed does this on each read, and quietTimeout settles an echo whose count never came.
 */
#include "core/devices/SerialReplies.h"

#include "core/settings/IniFile.h"
#include "core/runtime/Log.h"

void applyReceiptStatusByte(TPRINT_STATUS &s, quint8 byte)
{
    auto set = [&s](bool noPaper, bool head, bool jam, bool stPaper, bool printing, bool cut, const QString &status) {
        s.NO_PAPER = noPaper;
        s.HEAD = head;
        s.JAM = jam;
        s.ST_PAPER = stPaper;
        s.PRINTING = printing;
        s.CUT = cut;
        s.STATUS = status;
    };
    switch (byte) {
    case 0x00:
    case 0x12: set(false, false, false, false, false, false, QString()); break;
    case 0x01:
    case 0x36: set(true, false, false, false, false, false, QStringLiteral("용지없음")); break;
    case 0x02: set(false, true, false, false, false, false, QStringLiteral("프린터 헤드 업")); break;
    case 0x04: set(false, false, true, false, false, false, QStringLiteral("용지 잼있음 ")); break;
    case 0x08: set(false, false, true, true, false, false, QString()); break;
    case 0x7C: set(false, false, true, true, false, false, QStringLiteral("용지가 곧 끝납니다.")); break;
    case 0x10: set(false, false, false, false, true, false, QString()); break;
    case 0x20: set(false, false, false, false, false, true, QStringLiteral("프린터 커터 에러")); break;
    default: break;
    }
}

QByteArray pagerCallText(int orderNo)
{
    // Example: 7 becomes "**SET_NO:0007;00*;", -7 becomes "**SET_NO:-0007;00*;", and 12345 keeps
    // all five digits.
    const QByteArray digits = QByteArray::number(qAbs(qint64(orderNo))).rightJustified(4, '0');
    return "**SET_NO:" + (orderNo < 0 ? "-" + digits : digits) + ";00*;";
}

namespace {
const QString ConnOn = QStringLiteral("**CONN_ON*;");
const QString SetNo = QStringLiteral("**SET_NO:");

int countOf(const QString &two)
{
    int v = 0;
    // A count that is empty or does not parse reads as 0.
    return IniFile::parseInteger(two, &v) ? v : 0;
}
} // namespace

PagerReplyParser::Result PagerReplyParser::feed(TBellState &state, const QByteArray &bytes)
{
    state.BellDataPacket += QString::fromLatin1(bytes);
    // An endless stream is reported once per burst, not once per read.
    if (state.BellDataPacket.size() > MaxPacket) {
        if (!m_overflowLogged)
            SetErrorLog(QStringLiteral("bellComm: reply over %1 characters, older part dropped: ").arg(MaxPacket)
                        + state.BellDataPacket.left(64));
        m_overflowLogged = true;
        // Only the latest MaxPacket characters are kept; the log flag is cleared again when a
        // burst ends.
        state.BellDataPacket = state.BellDataPacket.right(MaxPacket);
    }
    return evaluate(state, false);
}

PagerReplyParser::Result PagerReplyParser::quietTimeout(TBellState &state)
{
    return evaluate(state, true);
}

PagerReplyParser::Result PagerReplyParser::evaluate(TBellState &state, bool final)
{
    QString &pkt = state.BellDataPacket;
    qsizetype countAt = -1;
    // The connect echo is checked first; a call echo also needs "*;" somewhere in the packet.
    if (const qsizetype i = pkt.indexOf(ConnOn); i >= 0)
        countAt = i + ConnOn.size();
    else if (const qsizetype j = pkt.indexOf(SetNo); j >= 0 && pkt.contains(QLatin1String("*;")))
        countAt = j + 18; // after "**SET_NO:" + four digits + ";00*;"
    if (countAt >= 0) {
        // Example: "**CONN_ON*;0" has 12 characters, one short of 13, so it waits; at the quiet
        // timeout the "0" is taken as count 0, while "**CONN_ON*;05" gives 5 at once.
        if (pkt.size() < countAt + 2 && !final)
            return Result::WaitingForCount;
        state.Bell_Count = countOf(pkt.mid(countAt, 2));
        endBurst(pkt);
        return Result::Done;
    }
    if (pkt.contains(QLatin1String("CHECK"))) {
        state.Bell_Count = -2;
        endBurst(pkt);
        return Result::Done;
    }
    return Result::Collecting;
}

void PagerReplyParser::endBurst(QString &packet)
{
    SetErrorLog(QStringLiteral("bellComm: ") + packet);
    packet.clear();
    m_overflowLogged = false;
}
