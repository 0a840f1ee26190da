#pragma once

#include <QByteArray>
#include <QString>

// The receipt printer's last reported state; one instance, tests reset it with = {}.
struct TPRINT_STATUS
{
    bool NO_PAPER = false;
    bool HEAD = false;
    bool JAM = false;
    bool ST_PAPER = false; // near end (reported together with JAM)
    bool PRINTING = false;
    bool CUT = false;
    QString STATUS; // empty when there is nothing to report
};
inline TPRINT_STATUS REC_PRINT;

// One status byte of the receipt printer; a byte not known leaves the state unchanged.
void applyReceiptStatusByte(TPRINT_STATUS &state, quint8 byte);

// Pager state: the text collected from its replies and the count it reported
// (-1 before any answer and while a call waits, -2 after a failed call, 0 or more after
// an answer).
struct TBellState
{
    QString BellDataPacket;
    int Bell_Count = -1;
};

// The pager call for an order: "**SET_NO:" + the number in at least four digits + ";00*;".
QByteArray pagerCallText(int orderNo);

// Reads the pager's replies into a TBellState. An echo is taken once the two characters
// after it have arrived, or, when they do not come, at the quiet timeout.
class PagerReplyParser
{
public:
    static constexpr int MaxPacket = 512; // older characters are dropped beyond this

    enum class Result { Collecting, WaitingForCount, Done };

    // Appends the bytes (one character each) and decides what can be decided.
    Result feed(TBellState &state, const QByteArray &bytes);
    // The quiet time passed: an echo still waiting for its count is taken as it stands.
    Result quietTimeout(TBellState &state);

private:
    Result evaluate(TBellState &state, bool final);
    void endBurst(QString &packet); // logs the decided packet once and empties it
    bool m_overflowLogged = false;
};
