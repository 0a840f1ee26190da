/*
 * Canned NICE replies for adapter tests, joined by fsJoin: niceApproval gives an approval whose
 * accept number and reply code the test picks, with every other item fixed, and niceRefusal gives
 * a refusal whose message is the last of 17 items.
 */
#pragma once

#include "support/AdapterTestSupport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// NICE: FS-separated items.
inline QByteArray niceApproval(const QString &acceptNo, const QString &code = QStringLiteral("0000"))
{
    return fsJoin({QStringLiteral("0210"), QStringLiteral("10"), code, QStringLiteral("12000"), QStringLiteral("1091"),
                   QStringLiteral("0"), QStringLiteral("00"), acceptNo, QStringLiteral("240305142530"),
                   QStringLiteral("0300"), QStringLiteral("NH농협카드"), QStringLiteral("0311"),
                   QStringLiteral("NH채움"), QStringLiteral("998877665"), QStringLiteral("CAT01"), QStringLiteral("0"),
                   QStringLiteral("정상승인"), QStringLiteral("5365101234567890"), QStringLiteral("1")});
}
inline QByteArray niceRefusal()
{
    QStringList items = {QStringLiteral("0210"), QStringLiteral("10"), QStringLiteral("7003")};
    // Empty items pad the list so the message lands at index 16, with nothing set between the
    // three leading items and it.
    while (items.size() < 17)
        items << QString();
    items[16] = QStringLiteral("잔액부족");
    return fsJoin(items);
}
