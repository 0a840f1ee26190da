#pragma once

#include "adapters/VanTypes.h"
#include "core/runtime/Cp949.h"
#include "support/AdapterTestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

// A program folder with the KOVAN, FIRST DATA, KIS and Smartro stand-ins under the clients' names.
class Standins : public StandinProgramFolder
{
public:
    static constexpr const char *kKovan = "KOVAN/libVPOS_Client";
    static constexpr const char *kFirst = "WIN4POS/libWin4POSDll";
    static constexpr const char *kKis = "libKisPosAgent";
    static constexpr const char *kSmartro = "libSmtSndRcvVCAT";

    Standins()
    {
        install(kKovan, KOVAN_STANDIN);
        install(kFirst, FIRSTDATA_STANDIN);
        install(kKis, KIS_STANDIN);
        install(kSmartro, SMARTRO_STANDIN);
    }
    void remove(const char *base) const { QFile::remove(file(QString::fromLatin1(base) + QStringLiteral(".so"))); }
    using StandinProgramFolder::script; // a script that answers call by call
    void script(const char *base, const QByteArray &text) const
    {
        write(QString::fromLatin1(base) + QStringLiteral(".script"), text);
    }
    // Recorded calls, one per line, as bytes; cleared by clearCalls.
    QList<QByteArray> rawCalls(const char *base) const
    {
        QByteArray text = read(QString::fromLatin1(base) + QStringLiteral(".calls"));
        if (text.endsWith('\n'))
            text.chop(1);
        return text.isEmpty() ? QList<QByteArray>() : text.split('\n');
    }
    QStringList calls(const char *base) const // UTF-8 recordings
    {
        QStringList out;
        for (const QByteArray &line : rawCalls(base))
            out << QString::fromUtf8(line);
        return out;
    }
    void clearCalls(const char *base) const
    {
        QFile::remove(file(QString::fromLatin1(base) + QStringLiteral(".calls")));
    }
    // Log lines of today without their time stamps.
    QStringList logLines() const
    {
        QStringList out;
        for (const QString &line : todaysLog().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            out << line.mid(20);
        return out;
    }
    // The adapter's approval line: written as soon as the answer is read, the number masked.
    bool approvalLogged(const QString &network, const QString &approvalNo, const QString &cardNo) const
    {
        for (const QString &line : logLines())
            if (line.startsWith(network + QStringLiteral(" 승인응답")) && line.contains(approvalNo)
                && line.contains(cardNo.right(4)) && !line.contains(cardNo.left(cardNo.size() - 4)))
                return true;
        return false;
    }
};

inline QList<QByteArray> cp949Lines(const QStringList &lines)
{
    QList<QByteArray> out;
    for (const QString &l : lines)
        out << cp949::encode(l);
    return out;
}

// What differs between the networks' sample sales; the rest is one sale of 12,000 won.
struct SampleSale
{
    QString approvalNo; // the approval a cancellation names
    QString monthDiv = QStringLiteral("03");
    QString approvalDate = QStringLiteral("20240301");
    QString identity; // cash receipts only; empty: none
    int taxFree = 0;
};

// 12,000 won (supply 10,409, VAT 1,091, service 500) in three instalments.
inline VanRequest sampleRequest(int kind, const SampleSale &s)
{
    VanRequest r;
    r.kind = kind;
    r.total = 12000, r.supply = 10409, r.vat = 1091, r.service = 500, r.taxFree = s.taxFree;
    r.installment = 3;
    if (isCancelKind(kind)) {
        r.monthDiv = s.monthDiv;
        r.approvalNo = s.approvalNo;
        r.approvalDate = s.approvalDate;
    }
    if (isCashKind(kind) && !s.identity.isEmpty()) {
        r.identity = s.identity;
        r.purpose = QStringLiteral("1");
    }
    return r;
}
