/*
 * Tests the driver-printer path for kitchen tickets. buildDriverTickets groups cart lines by the
 * printer names in each item's driver list. driverPrintEntries splits a ticket's text into
 * entries, and driverDrawOps turns the entries into font, size, bold, position and text
 * operations. The fixture's three items yield two printer names. Settings change the header,
 * footer and ticket split. The last test runs AdvKitPrnEx into the PDF files of test printers and
 * reads the log.
 */
#include "DriverPrinterFixture.h"

#include "printing/DriverPrint.h"
#include "printing/DriverPrinters.h"
#include "checkout/KioskCheckout.h"
#include "core/runtime/Clock.h"
#include "core/settings/KioskSettings.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "ordering/cart/CartController.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Builds a control code from a prefix and one character of value n, so code("\x1d!", 0x11) is the
// three characters of kBig.
QString code(const char *prefix, int n)
{
    return QString::fromLatin1(prefix) + QChar(n);
}

// A U+3000 character that tickets use as a feed line; it draws as the FontControl glyph "6".
const QString kFeed = QString(QChar(0x3000));
const QString kBig = code("\x1d!", 0x11), kNormal = code("\x1d!", 0x00);
const QString kDash40 = QString(40, QLatin1Char('-')), kDash41 = QString(41, QLatin1Char('-'));

// Prints a DrawOp as its six fields joined by commas, so a failed comparison shows readable
// operations.
void PrintTo(const DrawOp &op, std::ostream *os)
{
    *os << op.font.toStdString() << "," << op.size << "," << op.bold << "," << op.x << "," << op.y << ","
        << op.text.toStdString();
}

// Kimchi stew for both kitchen printers, a cola whose second name lacks its comma, noodles
// for no printer; the clock at 2026-12-14 12:34:56.
class DriverPrint : public DriverPrinterFixture
{
protected:
    void SetUp() override
    {
        DriverPrinterFixture::SetUp();
        // The stew's driver list ends in a comma and names both printers. The cola's last name has
        // no comma after it and is dropped, so the cola goes to KITCHEN1 only. The empty list puts
        // the noodles on no ticket.
        item(1, 1, "김치찌개", 7000, "S1", "KITCHEN1,KITCHEN2,");
        item(1, 2, "Cola", 2000, "S2", "KITCHEN1,KITCHEN2");
        item(1, 3, "라면", 4500, "S3", "");
    }
    static void item(int g, int i, const char *name, double price, const char *stock, const char *drv)
    {
        TCatalogue &c = catalogue();
        c.menuName[g][i] = u(name);
        c.menuAmount[g][i] = price;
        c.menuSTOCK[g][i] = QString::fromLatin1(stock);
        c.menuDRV[g][i] = QString::fromLatin1(drv);
        c.menuKIT[g][i] = QStringLiteral("0");
    }
};

} // namespace

TEST_F(DriverPrint, TicketsGroupByPrinterNameAndBecomeEntriesAndDrawings)
{
    const DriverTicketSet t = buildDriverTickets(rec, {line(1, 1, 2), line(1, 2, 1), line(1, 3, 1)}, 0);
    ASSERT_EQ(t.names, (QStringList{QStringLiteral("KITCHEN1"), QStringLiteral("KITCHEN2")}));
    EXPECT_EQ(t.printing(), (std::vector<int>{0, 1}));

    // Default settings: one feed line, the title in large print centred as bold (4 blanks),
    // 40 dashes, the item lines (name column 18), 41 dashes, the time, 40 dashes, five feeds.
    const QStringList head = {kFeed, kBig, u("    <주방주문서>"), kNormal, kDash40};
    const QStringList foot = {kNormal, kDash41, kNormal, u("시  간 : 2026-12-14 12:34:56"),
                              kNormal, kDash40, kFeed,   kFeed,
                              kFeed,   kFeed,   kFeed};
    // The name column counts each Korean character as two. The 4 Korean characters (8 columns)
    // plus 10 blanks make 18, as do the 4-letter Cola plus 14 blanks. The quantity follows,
    // right-aligned in three.
    const QStringList stew = {kBig, u("김치찌개") + QString(10, QLatin1Char(' ')) + QStringLiteral("  2")};
    const QStringList cola = {kBig, QStringLiteral("Cola") + QString(14, QLatin1Char(' ')) + QStringLiteral("  1")};
    EXPECT_EQ(driverPrintEntries(t.completed(0)), head + stew + cola + foot);
    const QStringList second = driverPrintEntries(t.completed(1));
    EXPECT_EQ(second, head + stew + foot);

    // Mode entries draw nothing but set the font of the text after them: 1x2 at size 20 after
    // kBig, 1x1 at 10 after kNormal. Bold stays on once big print has been used. Each text line
    // here moves y by 32, from 1 up to 161.
    const QString g = QStringLiteral("FontControl"), k11 = QStringLiteral("Korean1x1"),
                  k12 = QStringLiteral("Korean1x2");
    // clang-format off
    const std::vector<DrawOp> want = {
        {g, 10, false, 1, 0, QStringLiteral("6")},
        {k12, 20, true, 1, 1, u("    <주방주문서>")},
        {k11, 10, true, 1, 33, kDash40},
        {k12, 20, true, 1, 65, stew[1]},
        {k11, 10, true, 1, 97, kDash41},
        {k11, 10, true, 1, 129, u("시  간 : 2026-12-14 12:34:56")},
        {k11, 10, true, 1, 161, kDash40},
        {g, 10, true, 1, 6, QStringLiteral("6")},
        {g, 10, true, 1, 6, QStringLiteral("6")},
        {g, 10, true, 1, 6, QStringLiteral("6")},
        {g, 10, true, 1, 6, QStringLiteral("6")},
        {g, 10, true, 1, 6, QStringLiteral("6")},
    };
    // clang-format on
    EXPECT_EQ(driverDrawOps(second), want);
}

TEST_F(DriverPrint, EntriesTakeCodesByPriority)
{
    // The expected list reorders the codes. The \x1bi\n and \x1d! codes written after abc come
    // before it, ahead of the \x1b! code and kNormal. \x1b@ and the blank line give no entry, and
    // the text after the last line end keeps kBig in the same entry.
    const QString ticket = kNormal + QStringLiteral("\x1b@") + code("\x1b!", 0x30) + QStringLiteral("abc")
                           + code("\x1d!", 0x10) + QStringLiteral("\x1bi\n") + QStringLiteral(" \r\n")
                           + code("\x1b!", 0x08) + kFeed + QStringLiteral("\n") + QStringLiteral("tail") + kBig;
    EXPECT_EQ(driverPrintEntries(ticket),
              (QStringList{QStringLiteral("\x1bi\n"), code("\x1d!", 0x10), code("\x1b!", 0x30), kNormal,
                           QStringLiteral("abc"), code("\x1b!", 0x08), kFeed, QStringLiteral("tail") + kBig}));
    const QString log = folder.todaysLog();
    for (const char *l : {"Cut", "2X1 확대", "2X2 확대", "정상폰트", "LineFeed"})
        EXPECT_TRUE(log.contains(u(l))) << l;
}

TEST_F(DriverPrint, DrawingsWrapLongTextsAndIssueControlGlyphs)
{
    const QString g = QStringLiteral("FontControl"), k11 = QStringLiteral("Korean1x1"),
                  k12 = QStringLiteral("Korean1x2"), k22 = QStringLiteral("Korean2x2");
    auto a = [](int n) { return QString(n, QLatin1Char('a')); };
    const QString smile = QString::fromUcs4(U"\U0001F600");
    // In 1x1, 43 characters fit, and a longer text breaks after 42 with its rest on one line
    // indented four blanks, however long: 90 gives 42, then 4 blanks and 48. 1x2 fits 31 and
    // breaks after 30. 2x2 breaks after 21 and moves y by 64 per line. A break that would split a
    // surrogate pair moves back one, so 41 letters plus the emoji break after 41.
    struct Case
    {
        const char *name;
        QStringList entries;
        std::vector<DrawOp> want;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"44 in 1x1", {a(44)}, {{k11, 10, false, 1, 1, a(42)}, {k11, 10, false, 1, 33, QStringLiteral("    aa")}}},
        {"43 in 1x1", {a(43)}, {{k11, 10, false, 1, 1, a(43)}}},
        {"32 in 1x2", {kBig, a(32)}, {{k12, 20, true, 1, 1, a(30)}, {k12, 20, true, 1, 33, QStringLiteral("    aa")}}},
        {"31 in 1x2", {code("\x1b!", 0x10), a(31)}, {{k12, 14, true, 1, 1, a(31)}}},
        {"2x2 takes two lines", {code("\x1b!", 0x30), a(25), QStringLiteral("b")},
         {{k22, 20, true, 1, 1, a(21)}, {k22, 20, true, 1, 65, QStringLiteral("    aaaa")}, {k22, 20, true, 1, 129, QStringLiteral("b")}}},
        {"no cut inside a surrogate pair", {a(41) + smile + QStringLiteral("b")},
         {{k11, 10, false, 1, 1, a(41)}, {k11, 10, false, 1, 33, QStringLiteral("    ") + smile + QStringLiteral("b")}}},
        {"one rest line only", {a(90)}, {{k11, 10, false, 1, 1, a(42)}, {k11, 10, false, 1, 33, QStringLiteral("    ") + a(48)}}},
        {"control glyphs", {QStringLiteral("\x1bp") + QChar(0), QStringLiteral("\x1cp\x01" "3"), kFeed, QStringLiteral("\x1bi\n"), QStringLiteral("x")},
         {{g, 10, false, 1, 0, QStringLiteral("A")},
          {g, 10, false, 100, 0, QStringLiteral("G")},
          {g, 10, false, 1, 1, QStringLiteral("6")},
          {g, 10, false, 1, 32, QStringLiteral("P")},
          {k11, 10, false, 1, 65, QStringLiteral("x")}}},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(driverDrawOps(c.entries), c.want) << c.name;
}

TEST_F(DriverPrint, CutsNamesAndTheThirtyFirstPrinter)
{
    // With one ticket per line every ticket ends with the cut glyph.
    settings().KitPrtOpt = 1;
    // Both lines go to KITCHEN1, so ticket 0 holds two cut glyphs under option 1, the last
    // operation being one, and none under option 0.
    DriverTicketSet t = buildDriverTickets(rec, {line(1, 1, 2), line(1, 2, 1)}, 0);
    std::vector<DrawOp> ops = driverDrawOps(driverPrintEntries(t.completed(0)));
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.back().text, QStringLiteral("P"));
    EXPECT_EQ(std::count_if(ops.begin(), ops.end(),
                            [](const DrawOp &o) {
                                return o.font == QStringLiteral("FontControl") && o.text == QStringLiteral("P");
                            }),
              2);
    settings().KitPrtOpt = 0;
    t = buildDriverTickets(rec, {line(1, 1, 2), line(1, 2, 1)}, 0);
    ops = driverDrawOps(driverPrintEntries(t.completed(0)));
    EXPECT_TRUE(std::none_of(ops.begin(), ops.end(), [](const DrawOp &o) { return o.text == QStringLiteral("P"); }));

    // 31 printers in one order: the 31st is passed over; the names are what the list holds.
    std::vector<CartLine> lines;
    for (int n = 1; n <= 31; ++n) {
        // Items 1 to 20 of group 2 take printers 1 to 20 and group 3 takes the rest: n 21 gives
        // group 3, item 1.
        const int g = 2 + (n - 1) / 20, i = 1 + (n - 1) % 20;
        item(g, i, "국수", 5000, QStringLiteral("N%1").arg(n).toLatin1().constData(),
             QStringLiteral("P%1,").arg(n).toLatin1().constData());
        lines.push_back(line(g, i, 1));
    }
    t = buildDriverTickets(rec, lines, 0);
    // Only 30 names are kept, so P31's line is left out.
    EXPECT_EQ(t.names.size(), 30);
    EXPECT_EQ(t.names.last(), QStringLiteral("P30"));
    EXPECT_FALSE(t.names.contains(QStringLiteral("P31")));

    // Names end at a comma. Empty ones are skipped and the piece after the last comma is dropped.
    EXPECT_EQ(driverPrinterNames(QStringLiteral("A,,B,C")), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(GetDriverName(QStringLiteral("S2")), QStringLiteral("KITCHEN1,KITCHEN2"));
    EXPECT_EQ(GetDriverName(QStringLiteral("s2")), QString());
}

TEST_F(DriverPrint, HeaderFooterAndPerUnitTickets)
{
    const QString title = kBig + u("    <주방주문서>") + QStringLiteral("\n");
    const QString rule40 = kNormal + kDash40 + QStringLiteral("\n"), rule41 = kNormal + kDash41 + QStringLiteral("\n");
    const QString time = kNormal + u("시  간 : 2026-12-14 12:34:56\n");
    const QString feed = kFeed + QStringLiteral("\n");
    rec.ORDNO = 42;
    rec.PAY_AMT = 17000;
    rec.TAKEOUT = u("포장");

    // The printer's own start codes, the order number above the title with the take-out word,
    // the total line.
    settings().RecPrnType = 3;
    settings().kitOrdNoPrn = true;
    settings().kitOrdNoUpPrn = true;
    settings().kitAmountPrn = true;
    // kitBotCnt 1 ends the footer with one feed, where the defaults give five.
    settings().kitBotCnt = 1;
    // TAKEOUT_OPTION 3 captions the order number with the record's take-out word.
    kioskSettings().TAKEOUT_OPTION = 3;
    DriverTicketSet t = buildDriverTickets(rec, {}, 0);
    EXPECT_EQ(t.header, QStringLiteral("\x1c"
                                       "C\x01\x1b \x01\x1b"
                                       "0")
                            + feed + rule40 + kNormal + u("포장 : 42\r\n") + rule40 + title + rule40);
    // The total is written with a thousands separator, so 17000 prints as 17,000.
    EXPECT_EQ(t.footer.toStdString(), (rule41 + QStringLiteral("   ") + u(" 합 계 ") + QStringLiteral("17,000      \n")
                                       + kNormal + time + rule40 + feed)
                                          .toStdString());
    // The start codes stand with the feed line and go with its glyph.
    const QStringList entries = driverPrintEntries(t.header);
    EXPECT_EQ(entries.first(), QStringLiteral("\x1c"
                                              "C\x01\x1b \x01\x1b"
                                              "0")
                                   + kFeed);
    EXPECT_EQ(driverDrawOps(entries).front().text, QStringLiteral("6"));

    // With TAKEOUT_OPTION 4 the caption is the order-number word.
    kioskSettings().TAKEOUT_OPTION = 4;
    EXPECT_TRUE(buildDriverTickets(rec, {}, 0).header.contains(u("주문번호 : 42\r\n")));

    // KitPrtOpt 2: a ticket per unit with a blank quantity column, then the take-out ticket.
    resetSettings();
    settings().KitPrtOpt = 2;
    CartLine stew = line(1, 1, 3);
    stew.takeout = 1;
    t = buildDriverTickets(rec, {stew}, 0);
    const QString header = QStringLiteral("\x1b@") + feed + title + rule40;
    const QString footer = rule41 + time + rule40 + feed.repeated(5) + QStringLiteral("\x1bi\n");
    const QString unit =
        header + kBig + u("김치찌개") + QString(10, QLatin1Char(' ')) + QStringLiteral("   \n") + footer;
    // Quantity 3 gives three one-unit tickets with a blank quantity column. The take-out count 1
    // adds one more ticket naming the take-out item. Each ticket carries its own header, footer
    // and ending code.
    EXPECT_EQ(t.completed(0), unit.repeated(3) + header + u("└포장김치찌개(1)\n") + footer);
}

TEST_F(DriverPrint, AdvKitPrnExPrintsAPdfPerPrinterAndReportsAMissingOne)
{
    const QString pdf1 = folder.file("kitchen1.pdf"), pdf2 = folder.file("kitchen2.pdf");
    // KITCHEN1 is expected to be matched as the last part of a share path with no description.
    // KITCHEN2 is matched by its description while the printer's own name differs. Office matches
    // no driver name.
    setTestPrinters(std::vector<InstalledPrinter>{{QStringLiteral("Office"), QStringLiteral("Office laser"), {}},
                                                  {QStringLiteral("\\\\counter\\KITCHEN1"), QString(), pdf1},
                                                  {QStringLiteral("kitchen2"), QStringLiteral("KITCHEN2"), pdf2}});
    // The noodles now name BAR, which no installed printer matches, so the log reports the missing
    // driver and the notice shows.
    item(1, 3, "라면", 4500, "S3", "BAR,");
    settings().KitPrtOpt = 1;
    auto cart = std::make_shared<CartController>(order);
    cart->model.addItem(1, 1, 2);
    cart->model.addItem(1, 2, 1);
    cart->model.addItem(1, 3, 1);
    TKioskCheckout(CheckoutDevices{}, cart, order).AdvKitPrnEx();

    // Under option 1, KITCHEN1 gets a page for the stew and one for the cola, while KITCHEN2 gets
    // only the stew.
    for (const auto &[pdf, pages] : {std::pair{pdf1, 2}, std::pair{pdf2, 1}}) {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << pdf.toStdString();
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith("%PDF"));
        // Page objects are counted only with a following newline, CR or blank, so /Type /Pages is
        // never counted.
        EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), pages)
            << pdf.toStdString();
        // Setting KIOSK_KEEP_DRIVER_PDF copies KITCHEN1's PDF to that path for viewing.
        const QString keep = qEnvironmentVariable("KIOSK_KEEP_DRIVER_PDF");
        if (!keep.isEmpty() && pdf == pdf1) {
            QFile::remove(keep);
            QFile::copy(pdf, keep);
        }
    }
    const QString log = folder.todaysLog();
    for (const char *l : {"kit DrvPrint Start", "DriverName : KITCHEN1", "DriverName : BAR", "KITCHEN1:KITCHEN1:1",
                          "드라이버미설치:BAR", "주방전송오류:드라이버미설치:BAR", "DunmoMsg(test) style 2"})
        EXPECT_TRUE(log.contains(u(l))) << l;
}
