#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Lines and frames of the cash and print link, the order-notice link and the network
// kitchen printers. Everything goes out as CP949 bytes.

// One command to the cash machine. A value: the exchange that sends it keeps it for its own
// resends (CashLink::send).
struct TCASH_MACHINE
{
    QString COMM;      // "$" and two digits
    int PARAM_CNT = 0; // 0..9
    QString PARAM_1, PARAM_2, PARAM_3, PARAM_4, PARAM_5, PARAM_6, PARAM_7, PARAM_8, PARAM_9;

    const QString &param(int i) const; // 1..9
    void setParam(int i, const QString &value);
};

// The command `comm` with `params` as its parameters (at most nine are kept).
TCASH_MACHINE cashCommand(const QString &comm, const QStringList &params = {});

// COMM "," PARAM_CNT {"," PARAM_i} lineEnd; PARAM_CNT is clamped to 0..9.
QString cashCommandLine(const TCASH_MACHINE &cmd, const QString &lineEnd);

constexpr int Len5MaxPayload = 99999;

// STX, the payload length in characters (UTF-16 units, counted before the conversion to
// CP949; the receivers rely on that) as five digits, then the payload, all in CP949.
// Empty when the payload is longer than 99999 characters: five digits cannot say it.
QByteArray Len5Frame(const QString &payload);

// What the five digits of a Len5 frame count.
enum class Len5Count {
    Characters, // the usual frames (Len5Frame)
    Bytes,      // the kitchen cancel ticket of manager mode: its receiver counts CP949 bytes
};
// STX, the length of the payload's CP949 bytes as five digits, then those bytes. Empty when
// they are more than 99999.
QByteArray Len5ByteFrame(const QString &payload);
QByteArray Len5Frame(const QString &payload, Len5Count count);

// Receivers cut fields at ";": a ";" inside a name, option or memo becomes the full-width
// "；" (U+FF1B, present in CP949) before the text goes into a ticket or a frame; line breaks
// and control bytes become blanks (singleLineName).
QString frameSafeText(const QString &text);

// ";befKitPrn;" printer ";" pos ";1;" ticket ";" group ";". The ticket text is taken as it
// stands: its names, options and memos must already have gone through frameSafeText.
QString kitchenJobPayload(int printerNo, const QString &posNo, const QString &ticketText, const QString &posGroup);

// ";TableUp;" pos ";" table-or-order ";0;;;;;;;" (order stored or cancelled).
QString orderNoticePayload(const QString &posNo, const QString &tableOrOrderNo);
// ";TableUp;" pos ";" order ";" total ";;;;;;;" (sent with the take-out label).
QString orderNoticePayloadWithTotal(const QString &posNo, const QString &orderNo, qint64 total);

// Field n (from 1) of a text whose fields each end with sep; empty when fewer than n
// separators are present (an unterminated last field is never returned).
QString cutField(const QString &text, int n, QChar sep);
