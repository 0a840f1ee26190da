/*
 * Builds the prepaid meal-card request and reads its fixed-layout reply, all as CP949 bytes. The
 * request concatenates fixed-width fields behind a four-digit length; reply fields are cut by
 * 1-based byte position and decoded separately; maskPrepaidCardField rewrites the card-id field of
 * either for the log.
 */
#include "payment/prepaid/PrepaidProtocol.h"

#include "core/runtime/Cp949.h"
#include "core/runtime/Log.h"

namespace {

constexpr int kCardIdPos = 20; // 0-based start of the card id field
constexpr int kCardIdWidth = 40;

// Pads only: a longer value is returned whole, which is how a card id over 40 bytes is sent.
QByteArray padRight(QByteArray bytes, int width)
{
    if (bytes.size() < width)
        bytes.append(QByteArray(width - bytes.size(), ' '));
    return bytes;
}

QString field(const QByteArray &reply, int from, int width)
{
    // `from` counts from 1, hence the minus one; past the end of the reply mid gives a short or
    // empty field.
    return cp949::decode(reply.mid(from - 1, width));
}

} // namespace

QByteArray buildPrepaidRequest(const QDateTime &now, int meals, const QString &cardId, const QString &storeId)
{
    QByteArray body = now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    body += QString::asprintf("%0.2d", meals).toLatin1();
    body += padRight(cp949::encode(cardId), kCardIdWidth);
    body += padRight(cp949::encode(storeId), 10);
    // Standard widths give a body of 14 + 2 + 40 + 10 = 66 bytes, so the prefix is "0066".
    return QString::asprintf("%0.4d", static_cast<int>(body.size())).toLatin1() + body;
}

PrepaidReply parsePrepaidReply(const QByteArray &reply)
{
    // Anything after the fixed reply size is dropped before the fields are cut.
    const QByteArray r = reply.left(kPrepaidReplySize);
    PrepaidReply p;
    p.approvedAt = field(r, 5, 14);
    p.company = field(r, 71, 30).trimmed();
    p.resultCode = field(r, 101, 4);
    p.message = field(r, 105, 50).trimmed();
    return p;
}

QByteArray maskPrepaidCardField(const QByteArray &text, int idLength)
{
    const int width = qMax(kCardIdWidth, idLength);
    // Text ending before the card-id field has nothing to mask and is returned unchanged.
    if (text.size() <= kCardIdPos)
        return text;
    QByteArray content = text.mid(kCardIdPos, width);
    int used = content.size();
    // Trailing blanks are left out of the masked part, so the padding is still blanks in the log.
    while (used > 0 && content.at(used - 1) == ' ')
        --used;
    content.replace(0, used, maskSensitive(content.left(used)));
    QByteArray masked = text;
    masked.replace(kCardIdPos, content.size(), content);
    return masked;
}
