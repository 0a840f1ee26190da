/*
 * Shared helpers for the network adapters: answer fields are cut by CP949 byte position and
 * trimmed, approval rows get the columns common to every network, answer numbers are parsed
 * strictly or leniently, and approvals are logged with the number masked.
 */
#include "adapters/AdapterCommon.h"

#include "adapters/AnsiField.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Log.h"

namespace vancommon {

QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

QByteArray trimBytes(const QByteArray &b)
{
    qsizetype a = 0;
    qsizetype z = b.size();
    // Bytes 0x20 and below count as blank, so a field padded with spaces, NULs or line ends is
    // stripped.
    while (a < z && uchar(b[a]) <= 0x20)
        ++a;
    while (z > a && uchar(b[z - 1]) <= 0x20)
        --z;
    return b.mid(a, z - a);
}

QString answerField(const QByteArray &answer, int pos, int width, bool trimmed)
{
    // cutField counts from 0, so pos 5 with width 3 reads bytes 4 to 6.
    const QString t = ansi::text(ansi::cutField(answer, pos - 1, width));
    return trimmed ? ansi::trim(t) : t;
}

void fillVanRowCommon(VanRow &row, const AdapterContext &ctx)
{
    row.FILLER = ctx.SALEORIGIN;
    row.ETX = QStringLiteral("00");
    row.CR = vanPosNo(ctx);
}

void fillCashReceiptCommon(CashReceiptRow &row, const AdapterContext &ctx)
{
    const QDateTime now = Clock::now();
    row.SENDCOMP = ctx.VANGB;
    row.SENDDT = now.toString(QStringLiteral("yyyyMMdd"));
    row.SENDTM = now.toString(QStringLiteral("HHmmss"));
    row.RTNCD = QStringLiteral("00");
    row.GRDT = ctx.SALEORIGIN;
    row.WCC = QStringLiteral("S");
    row.OREGNO = QStringLiteral("Self");
    row.VanFee = cashReceiptPosNo(ctx);
}

bool strictNumber(const QString &text, qint64 *out)
{
    bool ok = false;
    // The text is parsed as a double after trimming and then truncated toward zero: " 12.9 "
    // stores 12.
    const double v = ansi::trim(text).toDouble(&ok);
    if (ok)
        *out = qint64(v);
    return ok;
}

qint64 informationalNumber(const QString &text, const QString &network, const char *field)
{
    qint64 value = 0;
    if (strictNumber(text, &value))
        return value;
    // At most 20 characters of the odd text reach the log.
    SetErrorLog(QStringLiteral("%1: answer field %2 \"%3\" is not a number, 0 stored")
                    .arg(network, QLatin1String(field), text.left(20)));
    return 0;
}

void logApproval(const QString &network, const QString &kind, const QString &approvalNo, const QString &dateTime,
                 const QString &number)
{
    SetErrorLog(QStringLiteral("%1 승인응답(%2): 승인=%3 일시=%4 번호=%5")
                    .arg(network, kind, approvalNo, dateTime, maskSensitive(ansi::trim(number))));
}

} // namespace vancommon
