#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Collects the reply of the central server as bytes. The end marker is looked for in all the
// bytes received so far (it may be split across reads) and the text is decoded from CP949
// only once, after joining, so that a Korean character split across reads stays whole.
class ReplyAssembler
{
public:
    enum class State { Collecting, Complete, Oversize };

    explicit ReplyAssembler(qsizetype maxBytes = 16 * 1024 * 1024)
        : m_max(maxBytes)
    {
    }

    void clear();
    State append(const QByteArray &chunk);
    State state() const { return m_state; }
    int reads() const { return m_reads; } // entries received since clear()
    const QByteArray &bytes() const { return m_bytes; }
    QString text() const; // decoded from CP949

    static const QByteArray &endMarker(); // "RCT;END;"

private:
    QByteArray m_bytes;
    qsizetype m_max;
    int m_reads = 0;
    State m_state = State::Collecting;
};

// A complete reply cut into records ("ApplyOK" up to the next "ApplyOK").
struct MasterReply
{
    bool refusal = false; // "ApplyNO;LOGOFF;" without any "ApplyOK"
    QStringList records;
};
MasterReply splitReply(const QString &text);

// Field n (from 1) of a text whose fields end with ';', trimmed, as an integer; 0 when the
// field is missing or not a number.
int CutString_i(const QString &text, int n);
// The same field as text (not trimmed); empty when missing.
QString CutString_s(const QString &text, int n);
