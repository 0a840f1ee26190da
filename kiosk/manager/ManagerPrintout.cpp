/*
 * Composes the opening printout as text lines for the receipt printer and sends line lists one
 * copy at a time. caption11 and rightIn pad fields to fixed columns, and 40-character double rules
 * frame the body. The printout ends with RecBotCnt feed lines and the cut string from the kiosk
 * settings.
 */
#include "manager/ManagerPrintout.h"

#include "checkout/ReceiptRules.h"
#include "core/Common.h"
#include "core/Log.h"
#include "core/KioskSettings.h"
#include "core/Language.h"
#include "core/Settings.h"
#include "core/devices/SerialDevices.h"


namespace mngprint {

QString caption11(const QString &caption)
{
    return caption.leftJustified(11, QLatin1Char(' '));
}

QString rightIn(const QString &text, int width)
{
    return text.rightJustified(width, QLatin1Char(' '));
}

QString amountText(qint64 value)
{
    return receipt::amount(value);
}

QString doubleRule()
{
    return QString(40, QLatin1Char('='));
}

QString charSize(int n)
{
    // n goes out as a single character after the two-character prefix; openingPrintout uses 1 and
    // 0.
    return QStringLiteral("\x1d!") + QChar(n);
}

DeviceSendResult sendPrintout(SerialDevices *printer, const QStringList &lines, int copies)
{
    DeviceSendResult total;
    // Without a printer, one failure is recorded and nothing is sent.
    if (!printer) {
        SetErrorLog(QStringLiteral("manager printout: no receipt printer"));
        total.failed = 1;
        return total;
    }
    // Copies stop after the first send that is not ok, and total sums every send tried. A copies
    // value of 0 or less sends nothing and returns a default result.
    for (int i = 0; i < copies; ++i) {
        const DeviceSendResult r = printer->SendReceiptLines(lines);
        total += r;
        if (!r.ok())
            break;
    }
    return total;
}

QStringList openingPrintout(const OpeningPrint &p)
{
    const auto &msg = lang().sMSG_ARRAY_COMMON;
    const bool big = settings().useRecFnt1;
    QStringList l;
    l << charSize(big ? 1 : 0);
    l << GetCenterTitle(QStringLiteral("<< ") + p.title + QStringLiteral(" >>"), QStringLiteral("ftNormal"));
    // Only the title uses the larger size; the size goes back to 0 before the body.
    if (big)
        l << charSize(0);
    l << caption11(msg[11]) + QStringLiteral(" : ") + p.dateText;
    l << caption11(msg[14]) + QStringLiteral(" : ") + p.timeText;
    l << doubleRule();
    // The total line leaves the 7-character count column blank, so its amount lines up with the
    // rows below: 11 + 3 + 7 + 1 + 14 characters before the unit.
    l << caption11(msg[27]) + QStringLiteral(" : ") + rightIn(QString(), 7) + QLatin1Char(' ')
             + rightIn(p.totalAmount, 14) + QStringLiteral("원");
    const int captions[4] = {18, 19, 20, 21};
    for (int i = 0; i < 4; ++i) {
        // Rows whose amount, read by NoComma, is zero or less are left out.
        if (NoComma(p.amountText[i]) <= 0)
            continue;
        l << caption11(msg[captions[i]]) + QStringLiteral(" : ") + rightIn(p.countText[i], 5)
                 + QStringLiteral("개 ") + rightIn(p.amountText[i], 14) + QStringLiteral("원");
    }
    l << doubleRule();
    l << caption11(msg[28]) + QStringLiteral(" : ")
             + p.printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // RecBotCnt blank lines feed the paper before the cut string.
    for (int i = 0; i < settings().RecBotCnt; ++i)
        l << QStringLiteral("\n");
    l << kioskSettings().CUT_STRING;
    return l;
}

} // namespace mngprint
