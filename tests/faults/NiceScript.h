#pragma once

#include "core/runtime/Cp949.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The scripted NICE client's approval (77001234): its answer items, FS-separated.
inline QByteArray niceApproval()
{
    const QStringList items = {
        QStringLiteral("0210"),   QStringLiteral("10"),         QStringLiteral("0000"),
        QStringLiteral("8500"),   QStringLiteral("772"),        QStringLiteral("0"),
        QStringLiteral("00"),     QStringLiteral("77001234"),   QStringLiteral("261214120000"),
        QStringLiteral("0300"),   QStringLiteral("NH농협카드"), QStringLiteral("0311"),
        QStringLiteral("NH채움"), QStringLiteral("998877665"),  QStringLiteral("CAT01"),
        QStringLiteral("0"),      QStringLiteral("정상승인"),   QStringLiteral("5365101234567890"),
        QStringLiteral("1")};
    QByteArray raw;
    for (int i = 0; i < items.size(); ++i)
        raw += (i ? "\x1c" : "") + cp949::encode(items[i]);
    return raw;
}

// One line of the scripted NICE client: the approval escaped as the stand-in's script reads it,
// answered after delayMs.
inline QByteArray niceApprovalLine(int delayMs = 0)
{
    QByteArray line = "1|" + QByteArray::number(delayMs) + "|";
    for (char c : niceApproval()) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u < 127 && c != '\\')
            line += c;
        else
            line += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
    }
    return line + '\n';
}
