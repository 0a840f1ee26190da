#include "printing/ManagerPrintout.h"

#include "printing/ReceiptRules.h"
#include "core/text/Common.h"
#include "core/runtime/Log.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "core/devices/SerialDevices.h"

#include <QRegularExpression>

namespace mngprint {

QString caption11(const QString &caption)
{
    return receipt::leftInColumns(caption, 11);
}

QString rightIn(const QString &text, int width)
{
    return receipt::rightInColumns(text, width);
}

QString amountText(qint64 value)
{
    return receipt::amount(value);
}

QString doubleRule()
{
    return QString(40, QLatin1Char('='));
}

DeviceSendResult sendPrintout(SerialDevices *printer, const QStringList &lines, int copies)
{
    DeviceSendResult total;
    if (!printer) {
        SetErrorLog(QStringLiteral("manager printout: no receipt printer"));
        total.failed = 1;
        return total;
    }
    for (int i = 0; i < copies; ++i) {
        const DeviceSendResult r = printer->SendReceiptLines(lines);
        total += r;
        if (!r.ok())
            break;
    }
    return total;
}

namespace {
// Words of the printouts in the language of the day (units and the report's last line); a
// language file without them keeps the Korean ones.
QString languageWord(int common, const char *korean)
{
    const QString word = storeLang().sMSG_ARRAY_COMMON[size_t(common)].trimmed();
    return word.isEmpty() ? QString::fromUtf8(korean) : word;
}
QString wonUnit()
{
    return languageWord(DSP_MSG_COMMON_WON, "원");
}
QString pieceUnit()
{
    return languageWord(DSP_MSG_COMMON_EA, "개");
}
QString saleUnit()
{
    return languageWord(DSP_MSG_COMMON_COUNT_UNIT, "건");
}

// The count field holds five digits and the wider of the two unit words, so that the amounts
// behind it end in one column whatever unit a line counts in.
int countWidth()
{
    return 5
           + qMax(receipt::columns(withUnit(QString(), pieceUnit())),
                  receipt::columns(withUnit(QString(), saleUnit())));
}

// The amount field: 14 columns where the words are Korean, narrower (down to the 11 of
// "-99,999,999") where wider unit words would carry the line past the report's 40 columns.
int amountWidth()
{
    const int used = 11 + 3 + countWidth() + 1 + receipt::columns(withUnit(QString(), wonUnit()));
    return qBound(11, 38 - used, 14);
}

QString amountLine(const QString &caption, const QString &amount)
{
    return caption11(caption) + QStringLiteral(" : ") + QString(countWidth(), QLatin1Char(' ')) + QLatin1Char(' ')
           + withUnit(rightIn(amount, amountWidth()), wonUnit());
}

QString countLine(const QString &caption, const QString &count, const QString &unit, const QString &amount)
{
    // A unit word in letters is set off by a blank ("won", "ea"); a Korean one follows directly.
    return caption11(caption) + QStringLiteral(" : ")
           + receipt::leftInColumns(withUnit(rightIn(count, 5), unit), countWidth()) + QLatin1Char(' ')
           + withUnit(rightIn(amount, amountWidth()), wonUnit());
}

QString dashRule()
{
    return QString(40, QLatin1Char('-'));
}

// The screens show their clocks as "YYYY/MM/DD" and the day's rows as "YYYY-MM-DD"; a paper
// gives every date in the one form of the printed time, "YYYY-MM-DD".
QString paperDate(const QString &shown)
{
    static const QRegularExpression slashed(QStringLiteral("^(\\d{4})/(\\d{2})/(\\d{2})"));
    QString text = shown;
    return text.replace(slashed, QStringLiteral("\\1-\\2-\\3"));
}

QString printedAtText(const QDateTime &at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
} // namespace

QStringList openingPrintout(const OpeningPrint &p)
{
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    const bool big = settings().useRecFnt1;
    QStringList l;
    l << (big ? receipt::kBig : receipt::kNormal);
    l << GetCenterTitle(QStringLiteral("<< ") + p.title + QStringLiteral(" >>"), QStringLiteral("ftNormal"));
    if (big)
        l << receipt::kNormal;
    l << caption11(msg[DSP_MSG_COMMON_SALE_DATE]) + QStringLiteral(" : ") + paperDate(p.dateText);
    l << caption11(msg[DSP_MSG_COMMON_OPENED_AT]) + QStringLiteral(" : ") + paperDate(p.timeText);
    l << doubleRule();
    l << amountLine(msg[DSP_MSG_COMMON_OPEN_FLOAT], p.totalAmount);
    const int captions[4] = {18, 19, 20, 21};
    for (int i = 0; i < 4; ++i) {
        if (NoComma(p.amountText[i]) <= 0)
            continue;
        l << countLine(msg[captions[i]], p.countText[i], pieceUnit(), p.amountText[i]);
    }
    l << doubleRule();
    l << caption11(msg[DSP_MSG_COMMON_PRINTED_AT]) + QStringLiteral(" : ") + printedAtText(p.printedAt);
    for (int i = 0; i < settings().RecBotCnt; ++i)
        l << QStringLiteral("\n");
    l << kioskSettings().CUT_STRING;
    return l;
}

QStringList closeReport(const CloseReport &r)
{
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    const auto &label = storeLang().sDSP_ARRAY_LABEL;
    const bool big = settings().useRecFnt1;
    const QString change[4] = {msg[DSP_MSG_COMMON_NOTE_5000], msg[DSP_MSG_COMMON_NOTE_1000],
                               msg[DSP_MSG_COMMON_COIN_500], msg[DSP_MSG_COMMON_COIN_100]};
    const QString deposit[3] = {msg[DSP_MSG_COMMON_NOTE_10000], msg[DSP_MSG_COMMON_NOTE_5000],
                                msg[DSP_MSG_COMMON_NOTE_1000]};
    const QString piece = pieceUnit();
    QStringList l;
    l << (big ? receipt::kBig : receipt::kNormal);
    l << GetCenterTitle(QStringLiteral("<< ") + r.title + QStringLiteral(" >>"), QStringLiteral("ftNormal"));
    if (big)
        l << receipt::kNormal;
    l << caption11(msg[DSP_MSG_COMMON_SALE_DATE]) + QStringLiteral(" : ") + paperDate(r.saleOrigin);
    l << caption11(msg[DSP_MSG_COMMON_OPENED_AT]) + QStringLiteral(" : ") + paperDate(r.readyTime);
    l << caption11(msg[DSP_MSG_COMMON_CLOSED_AT]) + QStringLiteral(" : ") + paperDate(r.closeTime);
    l << doubleRule();
    l << countLine(msg[DSP_MSG_COMMON_TOTAL_SALES], r.saleCnt, saleUnit(), r.saleTotal);
    l << countLine(msg[DSP_MSG_COMMON_CANCELLED], r.banpumCnt, saleUnit(), r.banpum);
    l << amountLine(msg[DSP_MSG_COMMON_DISCOUNTS], r.saleAmt) << amountLine(msg[DSP_MSG_COMMON_CASH_SALES], r.cash)
      << amountLine(msg[DSP_MSG_COMMON_CARD_SALES], r.credit) << amountLine(msg[DSP_MSG_COMMON_OTHER], r.etc);
    l << doubleRule();
    l << amountLine(msg[DSP_MSG_COMMON_OPEN_FLOAT_BOX], r.readyTotal);
    // Every denomination that is not 0 has its line, a negative one too, so that the lines
    // of each block add up to its total.
    for (int i = 0; i < 4; ++i)
        if (NoComma(r.readyQ[i]) != 0)
            l << countLine(change[i], r.readyQ[i], piece, r.readyA[i]);
    l << dashRule();
    l << amountLine(msg[DSP_MSG_COMMON_CASH_IN], r.inTotal);
    for (int i = 0; i < 4; ++i)
        if (NoComma(r.inQ[i]) != 0)
            l << countLine(change[i], r.inQ[i], piece, r.inA[i]);
    l << dashRule();
    l << amountLine(msg[DSP_MSG_COMMON_CASH_OUT], r.outTotal);
    for (int i = 0; i < 3; ++i)
        if (NoComma(r.outQ[i]) != 0)
            l << countLine(deposit[i], r.outQ[i], piece, r.outA[i]);
    l << doubleRule();
    l << amountLine(msg[DSP_MSG_COMMON_EXPECTED], r.computedCash);
    l << doubleRule();
    l << amountLine(label[DSP_LABEL_CHANGE_BOX], r.countedChangeTotal);
    for (int i = 0; i < 4; ++i)
        if (NoComma(r.changeA[i]) != 0)
            l << countLine(change[i], r.changeQ[i], piece, r.changeA[i]);
    l << dashRule();
    l << amountLine(label[DSP_LABEL_DEPOSIT_BOX], r.countedDepositTotal);
    for (int i = 0; i < 3; ++i)
        if (NoComma(r.depositA[i]) != 0)
            l << countLine(deposit[i], r.depositQ[i], piece, r.depositA[i]);
    l << doubleRule();
    l << amountLine(msg[DSP_MSG_COMMON_COUNTED], r.actualCash);
    l << doubleRule();
    l << amountLine(msg[DSP_MSG_COMMON_OVER_SHORT], r.overShort);
    l << languageWord(DSP_MSG_COMMON_CASH_OVER_SHORT, "현금과부족 =  실제현금액 - 합산현금액");
    l << QString();
    l << caption11(msg[DSP_MSG_COMMON_PRINTED_AT]) + QStringLiteral(" : ") + printedAtText(r.printedAt);
    for (int i = 0; i < settings().RecBotCnt; ++i)
        l << QStringLiteral("\n");
    l << kioskSettings().CUT_STRING;
    return l;
}

} // namespace mngprint
