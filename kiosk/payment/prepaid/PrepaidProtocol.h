#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The prepaid meal-card server's request and reply (CP949; positions count bytes from 1).

// Request: a four-digit count of the bytes after it ("%0.4d"), then the local time
// "YYYYMMDDHHNNSS", the meals "%0.2d", the card id "%-40s" (a longer id is sent whole) and the
// store id "%-10s". 70 bytes with the standard widths.
QByteArray buildPrepaidRequest(const QDateTime &now, int meals, const QString &cardId, const QString &storeId);

inline constexpr int kPrepaidReplySize = 154;

// The reply fields the kiosk reads; a position the reply does not reach is empty.
struct PrepaidReply
{
    QString approvedAt; // 5-18, YYYYMMDDHHNNSS
    QString company;    // 71-100, trimmed
    QString resultCode; // 101-104, "0000" approved
    QString message;    // 105-154, trimmed

    bool approved() const { return resultCode == QLatin1String("0000"); }
};

// Parses the first 154 bytes of a reply (anything after them is ignored).
PrepaidReply parsePrepaidReply(const QByteArray &reply);

// A request or reply for the log: the card-id field from position 21 keeps the last four
// characters of what it holds and every other character becomes '*'; the blanks that fill
// the field stay blanks. `idLength` is the length of the id sent (the field is at least 40).
QByteArray maskPrepaidCardField(const QByteArray &text, int idLength);
