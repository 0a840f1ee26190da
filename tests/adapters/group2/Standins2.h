#pragma once

#include "adapters/ApprovalRows.h"
#include "adapters/VanTypes.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "support/AdapterTestSupport.h"
#include "support/TestDatabase.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <gtest/gtest.h>

// A program folder with the KSNET, JTNet and DAOU stand-ins installed under the clients' names,
// a fresh store database and the terminal settings the golden requests were made with.
class Standins2 : public StandinProgramFolder
{
public:
    static constexpr const char *kKsnet = "libksnetcomm";
    static constexpr const char *kJtnet = "libJTPosSeqDmDll";
    static constexpr const char *kDaou = "libDaouVP";

    static inline const QString kCard = QStringLiteral("9411123456781234");
    static inline const QString kIdentity = QStringLiteral("01012345678");

    Standins2()
    {
        install(kKsnet, KSNET_STANDIN);
        install(kJtnet, JTNET_STANDIN);
        install(kDaou, DAOU_STANDIN);
        Clock::setTestNow(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 40)));
    }

    static AdapterContext context(int VANGB)
    {
        AdapterContext ctx;
        ctx.VANGB = VANGB;
        ctx.TermNO = QStringLiteral("DPT0TEST01");
        ctx.CurPosNO = QStringLiteral("2");
        ctx.SALEORIGIN = QStringLiteral("20240305");
        return ctx;
    }

    // What a stand-in recorded (by library base and call number) is request(base, n).
    using StandinProgramFolder::request;

    // The requests of the golden files (make_golden.py), one per kind.
    static VanRequest request(int kind)
    {
        VanRequest r;
        r.kind = kind;
        switch (kind) {
        case kCardApproval: r.total = 60000, r.supply = 54545, r.vat = 5455, r.installment = 3; break;
        case kCardCancel:
            r.total = 12000, r.supply = 10409, r.vat = 1091, r.service = 500;
            r.monthDiv = QStringLiteral("00");
            r.approvalNo = QStringLiteral("12345678");
            r.approvalDate = QStringLiteral("20240301");
            break;
        case kCashApproval:
            r.total = 5000, r.supply = 4545, r.vat = 455;
            r.identity = kIdentity;
            r.purpose = QStringLiteral("1");
            break;
        case kCashCancel:
            r.total = 5000, r.supply = 4000, r.vat = 400, r.taxFree = 600;
            r.purpose = QStringLiteral("0");
            r.approvalNo = QStringLiteral("87654321");
            r.approvalDate = QStringLiteral("20240302");
            break;
        }
        return r;
    }

    QByteArray runs(const char *base) const { return read(QString::fromLatin1(base) + QStringLiteral(".run")); }
    static QByteArray golden(const QString &name)
    {
        return readFile(sourceFile(QStringLiteral("tests/adapters/group2/golden/") + name));
    }

    // The log holds the scripted numbers only masked: never the digits before the last four.
    void expectMaskedInLog(const QStringList &numbers) const
    {
        const QString log = todaysLog();
        ASSERT_FALSE(log.isEmpty());
        for (const QString &number : numbers) {
            EXPECT_FALSE(log.contains(number.left(number.size() - 4))) << number.toStdString();
            EXPECT_TRUE(log.contains(QString(number.size() - 4, QLatin1Char('*')) + number.right(4)))
                << number.toStdString();
        }
    }
};

// Readable failure output for the byte and row comparisons.
inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << QString::fromLatin1(bytes.toPercentEncoding(" |=*")).toStdString() << '"';
}
inline void PrintTo(const QStringList &rows, std::ostream *os)
{
    for (const QString &row : rows)
        *os << "\n  " << row.toStdString();
}
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
