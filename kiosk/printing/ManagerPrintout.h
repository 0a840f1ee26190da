#pragma once

#include "core/devices/DeviceSendResult.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class SerialDevices;

// Printouts of manager mode are whole line lists sent to the receipt printer; each line is
// logged, converted to CP949 and gets a LF unless it holds ESC, FS, GS or LF.
namespace mngprint {

// The caption filled with blanks to 11 print columns (a Korean character takes two), so
// that the colons after it stand in one column whatever the language.
QString caption11(const QString &caption);
// The text right-aligned in `width` print columns.
QString rightIn(const QString &text, int width);
// "%.0n": thousands separators, no decimals.
QString amountText(qint64 value);
// The 40-character rule of "=".
QString doubleRule();

// Sends the lines `copies` times; stops at the first failed copy.
DeviceSendResult sendPrintout(SerialDevices *printer, const QStringList &lines, int copies);

// The business-day opening printout. Each paper prints its dates in one form, "YYYY-MM-DD",
// whatever form the screen's panel shows them in.
struct OpeningPrint
{
    QString title;       // the screen title (display label 11)
    QString dateText;    // business-date panel: "YYYY/MM/DD"
    QString timeText;    // opening-time panel: "YYYY/MM/DD HH:MM:SS"
    QString totalAmount; // the total amount label
    // Counts and amounts in the order 5,000, 1,000, 500, 100, as the fields show them.
    QString countText[4];
    QString amountText[4];
    QDateTime printedAt;
};
QStringList openingPrintout(const OpeningPrint &p);

// The close report: every figure as the close screen shows it. Denomination arrays run
// 5,000, 1,000, 500, 100 (change box) and 10,000, 5,000, 1,000 (deposit box).
struct CloseReport
{
    QString title, saleOrigin, readyTime, closeTime;
    QString saleCnt, saleTotal, banpumCnt, banpum, saleAmt, cash, credit, etc;
    QString readyTotal, readyQ[4], readyA[4];
    QString inTotal, inQ[4], inA[4];
    QString outTotal, outQ[3], outA[3];
    QString computedCash;
    QString countedChangeTotal, changeQ[4], changeA[4];
    QString countedDepositTotal, depositQ[3], depositA[3];
    QString actualCash, overShort;
    QDateTime printedAt;
};
QStringList closeReport(const CloseReport &r);

} // namespace mngprint
