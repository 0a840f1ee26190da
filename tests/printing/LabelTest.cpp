/*
 * Tests PrintWindowsFont_KitLabel2, which prints take-out labels for the marked items of an order
 * through an ILabelPrinter. LabelRecorder turns each printer call into one line of text, so a test
 * can compare the whole sequence: open and set-up, then Start, Text calls and End for each label,
 * then Close. The tests cover the layouts chosen by TakeoutLabelType, a failed open or set-up, how
 * the printer name is matched among installed printers, and the Qt printer that writes labels as
 * PDF pages.
 */
#include "DriverPrinterFixture.h"

#include "printing/DriverPrinters.h"
#include "printing/LabelPrint.h"
#include "printing/LabelPrinter.h"
#include "core/runtime/Clock.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Records the label printer's calls, one text each; open and set-up answer as told.
class LabelRecorder final : public ILabelPrinter
{
public:
    // Calls in the order they were made; the tests compare this list whole or count entries in it.
    QStringList calls;
    // Values returned by open and set-up; the tests set open to 3 or set-up to -1 to make that
    // step fail.
    int openResult = 0, setupResult = 0;

    int LK_OpenPrinter(const QString &name) override
    {
        calls << QStringLiteral("Open ") + name;
        return openResult;
    }
    int LK_SetupPrinter(const QString &w, const QString &h, int rotate, const QString &gap, const QString &mode,
                        int density, int speed, int copies) override
    {
        // arg(w, h) fills %1 and %2 and arg(gap, mode) fills %4 and %5, so one line holds all
        // eight values in parameter order.
        calls << QStringLiteral("Setup %1,%2,%3,%4,%5,%6,%7,%8")
                     .arg(w, h)
                     .arg(rotate)
                     .arg(gap, mode)
                     .arg(density)
                     .arg(speed)
                     .arg(copies);
        return setupResult;
    }
    void LK_StartPage() override { calls << QStringLiteral("Start"); }
    void LK_PrintWindowsFont(int x, int y, int rotate, int height, int emph, int under, int strike, const QString &face,
                             const QString &text) override
    {
        // The face and text are appended after the arg chain, so a '%' sequence inside them is
        // never taken as a placeholder.
        calls << QStringLiteral("Text %1,%2,%3,%4,%5,%6,%7,")
                         .arg(x)
                         .arg(y)
                         .arg(rotate)
                         .arg(height)
                         .arg(emph)
                         .arg(under)
                         .arg(strike)
                     + face + QLatin1Char(',') + text;
    }
    void LK_EndPage() override { calls << QStringLiteral("End"); }
    void LK_ClosePrinter() override { calls << QStringLiteral("Close"); }
};

// A soup marked for labels, a cola that is not; the clock at 2026-12-14 12:34:56; order 42.
class Labels : public DriverPrinterFixture
{
protected:
    void SetUp() override
    {
        // Base fixture first, then the catalogue: item 1 has target "1" and gets labels, item 2
        // has target "0" and gets none.
        DriverPrinterFixture::SetUp();
        TCatalogue &c = catalogue();
        c.menuName[1][1] = u("김치찌개");
        c.menuTarget[1][1] = QStringLiteral("1");
        c.menuName[1][2] = QStringLiteral("Cola");
        c.menuTarget[1][2] = QStringLiteral("0");
        // Order number 42 is the one printed by the layout 6 header.
        rec.ORDNO = 42;
    }

    LabelRecorder lk;
};

// Builds an expected Text line with rotate, underline and strike at 0, the values every expected
// line in these tests uses.
QString text(int x, int y, int h, int e, const QString &face, const QString &t)
{
    return QStringLiteral("Text %1,%2,0,%3,%4,0,0,").arg(x).arg(y).arg(h).arg(e) + face + QLatin1Char(',') + t;
}

} // namespace

TEST_F(Labels, LayoutsCallTheLabelPrinterAsTheirTablesSay)
{
    const QString gulim = u("굴림체"), myeongjo = u("명조체");
    const QString open = QStringLiteral("Open SEWOO Label Printer");
    struct Case
    {
        const char *name;
        int type;
        const char *bigo1, *bigo2;
        std::vector<CartLine> lines;
        QStringList want;
    };
    // Expected page for layout 0: date, time, the emphasised name and the remark, at y 0, 30, 60
    // and 110.
    const QStringList soupLayout0 = {QStringLiteral("Start"),
                                     text(0, 0, 30, 0, gulim, u("주문일자:2026-12-14")),
                                     text(0, 30, 30, 0, gulim, u("주문시간:12:34")),
                                     text(0, 60, 46, 1, gulim, u("김치찌개")),
                                     text(0, 110, 30, 0, gulim, u("포장 주의")),
                                     QStringLiteral("End")};
    // Set-up lines are compared as strings, so sizes and gap must keep their exact decimal form,
    // e.g. 2.5 here against 3 in layout 6 and 3.0 in layout 1.
    const QString setup0 = QStringLiteral("Setup 60.0,38.0,0,2.5,0,8,6,1");
    const QString setup6 = QStringLiteral("Setup 60.0,40.0,0,3,0,8,6,1");
    // Header shared by the layout 6 cases: order number, time and name at y 40, 80 and 110.
    auto head6 = [&] {
        return QStringList{QStringLiteral("Start"), text(20, 40, 32, 1, myeongjo, u("주문번호:42")),
                           text(20, 80, 24, 1, myeongjo, u("주문시간:12:34")),
                           text(20, 110, 32, 1, myeongjo, u("김치찌개"))};
    };
    // clang-format off
    const std::vector<Case> cases = {
        // Two labels for a count of 2, none for the unmarked cola; the second remark takes
        // the first one's place.
        {"layout 0", 0, " ", "포장 주의", {line(1, 1, 2), line(1, 2, 1)},
         QStringList{open, setup0} + soupLayout0 + soupLayout0 + QStringList{QStringLiteral("Close")}},
        {"layout 1", 1, "", "", {line(1, 1, 1)},
         {open, QStringLiteral("Setup 40.0,30.0,0,3.0,0,8,6,1"), QStringLiteral("Start"),
          text(20, 20, 30, 1, gulim, u("김치찌개")), text(20, 140, 24, 0, gulim, u("한식당")),
          text(20, 170, 24, 0, gulim, QStringLiteral("02-123-4567")), text(20, 200, 24, 0, gulim, u("주문시간 12:34")),
          QStringLiteral("End"), QStringLiteral("Close")}},
        {"layout 2", 2, "맵게", "포장 주의", {line(1, 1, 1)},
         {open, QStringLiteral("Setup 60.0,40.0,0,3,0,8,6,1"), QStringLiteral("Start"),
          text(120, 40, 32, 1, myeongjo, u("김치찌개")), text(120, 160, 26, 0, myeongjo, u("맵게")),
          text(120, 190, 26, 0, myeongjo, u("포장 주의")), text(120, 220, 24, 0, myeongjo, u("주문시간 12:34")),
          QStringLiteral("End"), QStringLiteral("Close")}},
        // Two options of three characters or more at 170 and 210, the remark at 250.
        {"layout 6", 6, "맵게", "", {line(1, 1, 1, "계란추가, 곱빼기")},
         QStringList{open, setup6} + head6()
             + QStringList{text(20, 170, 32, 1, myeongjo, u("└계란추가")), text(20, 210, 32, 1, myeongjo, u("└곱빼기")),
                           text(20, 250, 26, 0, myeongjo, u("맵게")), QStringLiteral("End"), QStringLiteral("Close")}},
        // A last option of two characters is dropped; the remarks follow the one printed.
        {"layout 6 short option", 6, "맵게", "빨리", {line(1, 1, 1, "계란추가, 밥")},
         QStringList{open, setup6} + head6()
             + QStringList{text(20, 170, 32, 1, myeongjo, u("└계란추가")), text(20, 210, 26, 0, myeongjo, u("맵게")),
                           text(20, 240, 26, 0, myeongjo, u("빨리")), QStringLiteral("End"), QStringLiteral("Close")}},
        // Nothing but a lone short option: the remark at 190.
        {"layout 6 no option", 6, "맵게", "", {line(1, 1, 1, "밥")},
         QStringList{open, setup6} + head6()
             + QStringList{text(20, 190, 26, 0, myeongjo, u("맵게")), QStringLiteral("End"), QStringLiteral("Close")}},
        // An unknown layout: no set-up, an empty page per unit.
        {"type 3", 3, "맵게", "", {line(1, 1, 2)},
         {open, QStringLiteral("Start"), QStringLiteral("End"), QStringLiteral("Start"), QStringLiteral("End"),
          QStringLiteral("Close")}},
    };
    // clang-format on
    for (const Case &c : cases) {
        // Every label setting is set again in each case, since the cases share the fixture and
        // only the call list is cleared.
        settings().TakeoutLabelType = c.type;
        settings().kit_Bigo1 = u(c.bigo1);
        settings().kit_Bigo2 = u(c.bigo2);
        settings().GmzName = u("한식당");
        settings().TelNo = QStringLiteral("02-123-4567");
        lk.calls.clear();
        PrintWindowsFont_KitLabel2(lk, kLabelPrinterName, rec, c.lines);
        EXPECT_EQ(lk.calls, c.want) << c.name;
    }
    // Layout 6 for a count of 3: the name at 110 on each label.
    lk.calls.clear();
    settings().TakeoutLabelType = 6;
    // A count of 3 prints three labels, each carrying the name line.
    PrintWindowsFont_KitLabel2(lk, kLabelPrinterName, rec, {line(1, 1, 3)});
    EXPECT_EQ(lk.calls.count(text(20, 110, 32, 1, myeongjo, u("김치찌개"))), 3);

    // The log must hold the start line, the TakeOutLabel lines and the end line written by the
    // prints above.
    const QString log = folder.todaysLog();
    for (const char *l : {"Kit SEWOO Label Start", "TakeOutLabel-Start-TfrmMenu:1", "TakeOutLabel-Start:0:2",
                          "TakeOutLabel-Start:2김치찌개/12:34", "Kit SEWOO Label End"})
        EXPECT_TRUE(log.contains(u(l))) << l;
}

TEST_F(Labels, FailedOpenOrSetupPrintsNothing)
{
    // A non-zero open result stops at the open call: no set-up and no Close, and the log gets the
    // start line only.
    lk.openResult = 3;
    PrintWindowsFont_KitLabel2(lk, kLabelPrinterName, rec, {line(1, 1, 1)});
    EXPECT_EQ(lk.calls, QStringList{QStringLiteral("Open SEWOO Label Printer")});
    const QString log = folder.todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Kit SEWOO Label Start")));
    EXPECT_FALSE(log.contains(QStringLiteral("TakeOutLabel")));
    EXPECT_FALSE(log.contains(QStringLiteral("Label End")));

    lk.calls.clear();
    lk.openResult = 0;
    // A failed set-up still ends with Close, with no page started.
    lk.setupResult = -1;
    PrintWindowsFont_KitLabel2(lk, kLabelPrinterName, rec, {line(1, 1, 1)});
    EXPECT_EQ(lk.calls, (QStringList{QStringLiteral("Open SEWOO Label Printer"),
                                     QStringLiteral("Setup 60.0,38.0,0,2.5,0,8,6,1"), QStringLiteral("Close")}));

    // No label printer installed: the Qt printer does not open and the log says no more.
    setTestPrinters(std::vector<InstalledPrinter>{{QStringLiteral("Office"), QStringLiteral("Office laser"), {}}});
    // Records the log size so only lines written by this print are counted; the failed Qt open
    // must add exactly one.
    const qsizetype before = folder.todaysLog().size();
    QtLabelPrinter qt;
    PrintWindowsFont_KitLabel2(qt, kLabelPrinterName, rec, {line(1, 1, 1)});
    EXPECT_EQ(folder.todaysLog().mid(before).count(QLatin1Char('\n')), 1);
}

TEST_F(Labels, PrinterFoundByAPartOfItsNameOrDescription)
{
    // Both later printers contain the searched name; the first in list order is opened, found
    // through its description.
    setTestPrinters(
        std::vector<InstalledPrinter>{{QStringLiteral("Office"), QStringLiteral("Office laser"), {}},
                                      {QStringLiteral("sewoo-lk"), QStringLiteral("SEWOO Label Printer (USB)"), {}},
                                      {QStringLiteral("SEWOO"), QStringLiteral("SEWOO Label Printer"), {}}});
    PrintWindowsFont_KitLabel2(lk, kLabelPrinterName, rec, {});
    EXPECT_EQ(lk.calls.first(), QStringLiteral("Open SEWOO Label Printer (USB)"));
    lk.calls.clear();
    // The lower-case search finds the printer by its name rather than its description.
    PrintWindowsFont_KitLabel2(lk, QStringLiteral("sewoo"), rec, {});
    EXPECT_EQ(lk.calls.first(), QStringLiteral("Open sewoo-lk"));
    lk.calls.clear();
    // A name that matches nothing with its exact case is passed to open as given.
    PrintWindowsFont_KitLabel2(lk, QStringLiteral("Sewoo"), rec, {}); // case counts
    EXPECT_EQ(lk.calls.first(), QStringLiteral("Open Sewoo"));
}

TEST_F(Labels, QtPrinterMakesAPdfPageForEachLabel)
{
    // The second installed printer carries the PDF path, so the Qt printer writes its pages to
    // that file.
    const QString pdf = folder.file("labels.pdf");
    setTestPrinters(
        std::vector<InstalledPrinter>{{QStringLiteral("Office"), QStringLiteral("Office laser"), {}},
                                      {QStringLiteral("lk-b30"), QStringLiteral("SEWOO Label Printer"), pdf}});
    settings().TakeoutLabelType = 6;
    settings().kit_Bigo1 = u("맛있게 드세요");
    QtLabelPrinter printer;
    // Two units of the marked soup give two pages; the unmarked cola adds none.
    PrintWindowsFont_KitLabel2(printer, kLabelPrinterName, rec, {line(1, 1, 2, "계란추가, 곱빼기"), line(1, 2, 1)});
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Counting "/Type /Page" only when a newline, return or space follows leaves out "/Type
    // /Pages".
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2);
    // 60 x 40 mm pages: 170.08 x 113.39 points.
    EXPECT_TRUE(QString::fromLatin1(bytes).contains(
        QRegularExpression(QStringLiteral("MediaBox \\[0 0 170\\.\\d+ 113\\.\\d+\\]"))));
    // Setting KIOSK_KEEP_LABEL_PDF copies the PDF to that path, replacing any file already there,
    // so the output can be inspected after the test.
    const QString keep = qEnvironmentVariable("KIOSK_KEEP_LABEL_PDF");
    if (!keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(pdf, keep);
    }

    // A printer nobody has: not opened, nothing printed.
    EXPECT_NE(printer.LK_OpenPrinter(QStringLiteral("Nobody")), 0);
}
