/*
 * Tests how GetInitData fills the shared catalogue from a test database. It covers menu group tabs
 * and the MenuLock filter, item flags that follow from quantity, kitchen printer texts, set menus
 * and their options, sale hours, list-mode StockInfo entries, logging of nameless items, and
 * pictures. The helpers build INSERT statements. The CatalogueLoad fixture builds the database,
 * clears catalogue() and loads it, and fails on any non-empty error string. Several tests change
 * the same database and call GetInitData again without resetAll, which checks that a reload clears
 * whatever the previous load left behind.
 */
#include "support/TempDir.h"
#include "support/TestDatabase.h"
#include "core/catalogue/Catalogue.h"
#include "core/catalogue/GetInitData.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// arg(code, kit) fills %1 and %2, then qty fills %3, and the set fills %4 as SQL NULL when empty
// or as a quoted code otherwise. NOWMAEIP and UNIT are fixed at 7 and '3'.
QString stock(const QString &code, int qty, const QString &kit = "2", const QString &set = {})
{
    return QStringLiteral(
               "INSERT INTO HSTOCK (STOCKCODE, STOCKNAME, SALEAMT, VAT, KITPRN, QTY, SETCODE, NOWMAEIP, UNIT) "
               "VALUES ('%1', 'N%1', 1500, '과세세금', '%2', %3, %4, 7, '3');")
        .arg(code, kit)
        .arg(qty)
        .arg(set.isEmpty() ? QStringLiteral("NULL") : "'" + set + "'");
}
// Places stock `code` in group g at slot m.
QString menu(int g, int m, const QString &code)
{
    return QStringLiteral("INSERT INTO HMENU (ISEQ, MENUNO, STOCKCODE) VALUES (%1, %2, '%3');").arg(g).arg(m).arg(code);
}
QString group(int iseq)
{
    return QStringLiteral("INSERT INTO HMENUGUBUN (ISEQ, GUBUNNM) VALUES (%1, 'G%1');").arg(iseq);
}

class CatalogueLoad : public ::testing::Test
{
protected:
    // The catalogue is a process-wide object, so resetAll keeps earlier tests' contents out. An
    // ASSERT failing here returns only from load, not from the calling test.
    void load(const QString &sql, const TCatalogueOptions &o = {})
    {
        db = std::make_unique<TestDatabase>(sql);
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        catalogue().resetAll();
        ASSERT_EQ(GetInitData(db->db(), o), QString());
    }
    TestProgramFolder folder;
    std::unique_ptr<TestDatabase> db;
    TCatalogue &c = catalogue();
};

TEST_F(CatalogueLoad, GroupsTabsAndMenuLock)
{
    QString sql;
    for (int g : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})
        sql += group(g);
    // Groups 11 and 0 lie outside the arrays and are only logged. Group 4 uses slot 26 while group
    // 3 uses only slot 7, which is what MenuExtend distinguishes below.
    sql += stock("A", 0) + menu(3, 7, "A") + menu(11, 1, "A") + menu(4, 26, "A") + menu(0, 1, "A");
    load(sql);
    EXPECT_EQ(c.iMenuGroup, 9); // ten or more groups: the first nine by number
    EXPECT_EQ(c.MenuGroupIdx[9], 9);
    EXPECT_TRUE(c.MenuExtend[4]);
    EXPECT_FALSE(c.MenuExtend[3]);
    EXPECT_EQ(c.menuSTOCK[3][7], "A");

    struct LockCase
    {
        const char *lock;
        QList<int> idx;
    };
    // Blanks and empty entries between commas are ignored, "x" yields no tabs, and group 11 gets a
    // tab even though its items are dropped.
    const LockCase cases[] = {{"1, 3", {1, 3}}, {",11,", {11}}, {",1,3,", {1, 3}}, {"x", {}}};
    for (const LockCase &lc : cases) {
        SCOPED_TRACE(lc.lock);
        TCatalogueOptions o;
        o.MenuLock = lc.lock;
        // These reloads skip resetAll, so GetInitData itself must clear tabs left from the
        // previous option.
        ASSERT_EQ(GetInitData(db->db(), o), QString());
        ASSERT_EQ(c.iMenuGroup, lc.idx.size());
        for (int p = 1; p <= c.iMenuGroup; ++p)
            EXPECT_EQ(c.MenuGroupIdx[p], lc.idx[p - 1]);
        EXPECT_EQ(c.MenuGroup[lc.idx.size() + 1], QString()); // nothing stale behind the last tab
    }
    // A group numbered above 9 takes its tab; its items stay out of the arrays.
    EXPECT_EQ(GetStockSeq("A"), 3007);
    EXPECT_TRUE(folder.todaysLog().contains("item 11/1 out of range"));
    EXPECT_TRUE(folder.todaysLog().contains("item 0/1 out of range"));
}

TEST_F(CatalogueLoad, QtyFlagsKitchenAndTexts)
{
    QString sql = group(1);
    // Q0 to Q8 carry QTY 0 to 8 in slots 1 to 9.
    for (int q = 0; q <= 8; ++q)
        sql += stock(QString("Q%1").arg(q), q) + menu(1, q + 1, QString("Q%1").arg(q));
    sql += stock("K", 0, "A") + menu(1, 10, "K");
    TCatalogueOptions o;
    o.TICKET_OPTION_PRINT = true;
    load(sql, o);
    //            qty: 0    1    2    3    4    5    6    7    8
    const char *target = "001100110", *close = "010101011", *split = "001100000", *point = "111111001";
    for (int q = 0; q <= 8; ++q) {
        SCOPED_TRACE(q);
        EXPECT_EQ(c.menuTarget[1][q + 1], QString(QChar(target[q])));
        EXPECT_EQ(c.menuClose[1][q + 1], QString(QChar(close[q])));
        EXPECT_EQ(c.menuSplit[1][q + 1], QString(QChar(split[q])));
        EXPECT_EQ(c.menuStockPoint[1][q + 1], QString(QChar(point[q])));
    }
    EXPECT_EQ(c.menuKIT[1][1], "2");
    // KITPRN "A" is not a number, so the menu shows "미전" instead.
    EXPECT_EQ(c.menuKIT[1][10], QString::fromUtf8("미전"));
    EXPECT_EQ(c.menuVat[1][1], QString::fromUtf8("과세세금").left(4));
    EXPECT_EQ(c.menuAmount[1][1], 1500);
    // NOWMAEIP 7 and UNIT '3' from the stock helper.
    EXPECT_EQ(c.menuCloseQTY[1][1], 7);
    EXPECT_EQ(c.menuPrnQty[1][1], 3);
    EXPECT_EQ(GetKitPrn("K"), QString::fromUtf8("미전"));
}

TEST_F(CatalogueLoad, SetsOptionsAndSetMenuTypeOff)
{
    // Set S1 uses option groups 5 and 6, with GUBUN '1' and CNT 2.
    QString sql = group(1) + stock("SETA", 0, "1", "S1") + menu(1, 1, "SETA");
    sql += "INSERT INTO HSET (SETCODE, SETNAME, ISEQ1, ISEQ2, GUBUN, CNT) VALUES ('S1', 'Set', 5, 6, '1', 2);";
    for (int n = 1; n <= 51; ++n) {
        // Codes O01 to O51, zero-padded to two digits so they sort in order.
        const QString code = QString("O%1").arg(n, 2, 10, QChar('0'));
        sql += stock(code, 4, n == 1 ? "B" : "3")
               + QString("INSERT INTO HSETMENU (ISEQ, SETCODE, INPUTAMT) VALUES (5, '%1', %2);").arg(code).arg(n);
    }
    sql += stock("P1", 0) + "INSERT INTO HSETMENU (ISEQ, SETCODE, INPUTAMT) VALUES (6, 'P1', 9);";
    // Option group 101 lies outside the arrays and is only logged.
    sql += stock("P2", 0) + "INSERT INTO HSETMENU (ISEQ, SETCODE, INPUTAMT) VALUES (101, 'P2', 9);";
    load(sql);
    EXPECT_EQ(GetSetMenu("S1"), 1);
    EXPECT_EQ(c.SetMenuMaster[1].iSEQ[2], 6);
    EXPECT_EQ(c.SetMenuMaster[1].Cnt, 2);
    EXPECT_EQ(c.menuSetGUBUN[1][1], "1");
    EXPECT_EQ(c.menuSetCNT[1][1], "2");
    EXPECT_EQ(c.SetMenuCode[5][50], "O50");
    EXPECT_EQ(GetOrderSetMenu(5, "O51"), 0); // the 51st option is skipped
    // Option group 6 at position 1 gives 6 * 1000 + 1 = 6001.
    EXPECT_EQ(GetOrderSetMenu(6, "P1"), 6001);
    EXPECT_EQ(c.SetMenuKIT[5][1], "1"); // KITPRN "B"
    EXPECT_EQ(c.SetMenuStockPoint[5][1], "1");
    // O01 has QTY 4 and is marked; P1 has QTY 0 and is not.
    EXPECT_EQ(c.SetMenuStockPoint[6][1], "0");
    EXPECT_TRUE(folder.todaysLog().contains("option 101/1 out of range"));

    TCatalogueOptions off;
    // With set menus off, the reload must also empty the set arrays filled above.
    off.useSetMenuType = -1;
    ASSERT_EQ(GetInitData(db->db(), off), QString());
    EXPECT_EQ(GetSetMenu("S1"), 0);
    EXPECT_EQ(c.SetMenuCode[5][1], QString());
}

TEST_F(CatalogueLoad, ReloadEmptiesWhatItLoadedAndReadsSaleHoursByName)
{
    // B sits in group 12, outside the arrays.
    QString sql = group(1) + stock("A", 0) + menu(1, 2, "A") + stock("B", 0) + menu(12, 1, "B");
    // Only SALE00, SALE13 and SALE23 are given, so the test shows the columns are read by name
    // rather than by position.
    sql += "INSERT INTO HSTOCK_TIME (STOCKCODE, ALLSALE, SALE00, SALE13, SALE23) VALUES ('A', 'Y', 'N', 'Y', 'N');"
           "INSERT INTO HSTOCK_TIME (STOCKCODE, ALLSALE) VALUES ('B', 'N');"
           "INSERT INTO HMENUGUBUN_TIME (GUBUNCODE, OPENTIME, CLOSETIME, TAKEOUT) VALUES (1, '0900', '2100', '1');";
    TCatalogueOptions o;
    o.useMenuGroupOpenTime = 3;
    o.KIOSK_Sale_TYPE = 1;
    load(sql, o);
    EXPECT_EQ(c.MenuTime[1][2].ALLSALE, "Y");
    EXPECT_EQ(c.MenuTime[1][2].SALE[0], "N");
    EXPECT_EQ(c.MenuTime[1][2].SALE[13], "Y");
    EXPECT_EQ(c.MenuTime[1][2].SALE[23], "N");
    EXPECT_EQ(c.MenuGroupOpenTime[1], "0900");
    // B still gets list entry 2 although its menu placement was dropped.
    EXPECT_EQ(GetStockSeq2("B"), 2);
    EXPECT_TRUE(folder.todaysLog().contains("sale hours of item 12/1 out of range"));

    ASSERT_TRUE(db->exec("DELETE FROM HMENU"));
    ASSERT_TRUE(db->exec("DELETE FROM HMENUGUBUN_TIME"));
    // VAT '단종' marks every item discontinued for the reload below.
    ASSERT_TRUE(db->exec("UPDATE HSTOCK SET VAT = '단종'"));
    ASSERT_EQ(GetInitData(db->db(), o), QString());
    EXPECT_EQ(c.menuSTOCK[1][2], QString());
    EXPECT_EQ(c.MenuTime[1][2].ALLSALE, QString());
    EXPECT_EQ(c.MenuGroupOpenTime[1], QString());
    EXPECT_EQ(c.StockInfo[1].StockCode, QString()); // discontinued items are not listed
}

// A reload writes the list-mode entries over in place: a changed text is taken, a text one row
// shares with the row before does not pass to a row without it, and the entries behind the last
// one loaded (all of them with the list mode off) are emptied.
TEST_F(CatalogueLoad, ListModeReloadWritesOverEntriesAndEmptiesTheRest)
{
    TCatalogueOptions o;
    o.KIOSK_Sale_TYPE = 1;
    load(stock("A", 0, "2", "S1") + stock("B", 1) + stock("C", 1), o);
    ASSERT_EQ(GetStockSeq2("C"), 3);
    EXPECT_EQ(c.StockInfo[1].SetCode, "S1");
    EXPECT_EQ(c.StockInfo[2].SetCode, QString());
    EXPECT_EQ(c.StockInfo[2].VatGB, "과세세금");
    // QTY 1 gives Close "1".
    EXPECT_EQ(c.StockInfo[3].Close, "1");

    ASSERT_TRUE(
        db->exec("UPDATE HSTOCK SET STOCKNAME = 'B2', SETCODE = 'S2', VAT = '면세', QTY = 0 WHERE STOCKCODE = 'B'"));
    ASSERT_TRUE(db->exec("UPDATE HSTOCK SET VAT = '단종' WHERE STOCKCODE = 'C'"));
    ASSERT_EQ(GetInitData(db->db(), o), QString());
    ASSERT_EQ(GetStockSeq2("B"), 2);
    EXPECT_EQ(c.StockInfo[2].StockName, "B2");
    EXPECT_EQ(c.StockInfo[2].SetCode, "S2");
    EXPECT_EQ(c.StockInfo[2].VatGB, "면세");
    EXPECT_EQ(c.StockInfo[2].Close, "0");
    // A is unchanged and keeps its VAT text.
    EXPECT_EQ(c.StockInfo[1].VatGB, "과세세금");
    EXPECT_EQ(c.StockInfo[3].StockCode, QString());
    EXPECT_EQ(c.StockInfo[3].StockName, QString());
    EXPECT_EQ(c.StockInfo[3].Close, "0");

    // With list mode off, the reload must empty every entry, including ones it no longer fills.
    o.KIOSK_Sale_TYPE = 0;
    ASSERT_EQ(GetInitData(db->db(), o), QString());
    EXPECT_EQ(c.StockInfo[1].StockCode, QString());
    EXPECT_EQ(c.StockInfo[2].StockName, QString());
}

// A kitchen printer number is a whole number in a text column: blanks around it and a sign
// are allowed, anything else (or a number past the int range) counts as none. Texts lose the
// blanks around them.
TEST_F(CatalogueLoad, KitchenNumbersAndTextsAreReadAsWrittenWithoutSurroundingBlanks)
{
    // `number` is 0 for KITPRN text that is not a whole number within int range. The menu text
    // keeps sign and leading zeros but loses the surrounding blanks, as " 3 " shows.
    struct Case
    {
        const char *kit; // KITPRN, nullptr for NULL
        int number;      // list mode's number
        const char *menuKit;
    };
    // clang-format off
    const Case cases[] = {
        {"2", 2, "2"},          {" 3 ", 3, "3"},        {"+4", 4, "+4"},   {"-5", -5, "-5"},
        {"07", 7, "07"},        {"1234567890", 1234567890, "1234567890"}, {"9999999999", 0, "미전"},
        {"x1", 0, "미전"},      {"1 2", 0, "미전"},     {"+", 0, "미전"},   {"", 0, "미전"},
        {nullptr, 0, "미전"},
    };
    // clang-format on
    QString sql = group(1);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString code = QStringLiteral("K%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        // The name and STANDARD carry blanks that the load must strip.
        sql +=
            QStringLiteral(
                "INSERT INTO HSTOCK (STOCKCODE, STOCKNAME, VAT, KITPRN, STANDARD) VALUES ('%1', '  이름 %1 ', '과세', %2, "
                "' 1인분');")
                .arg(code, cases[i].kit ? "'" + QString::fromUtf8(cases[i].kit) + "'" : QStringLiteral("NULL"))
            + menu(1, i + 1, code);
    }
    TCatalogueOptions o;
    o.KIOSK_Sale_TYPE = 1;
    load(sql, o);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].kit ? cases[i].kit : "NULL");
        const QString code = QStringLiteral("K%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        const int k = GetStockSeq2(code);
        // A positive index means the item was listed.
        ASSERT_GT(k, 0);
        EXPECT_EQ(c.StockInfo[size_t(k)].KitPrn, cases[i].number);
        EXPECT_EQ(c.StockInfo[size_t(k)].StockName, QString::fromUtf8("이름 ") + code);
        EXPECT_EQ(c.StockInfo[size_t(k)].Standard, QString::fromUtf8("1인분"));
        EXPECT_EQ(c.menuKIT[1][i + 1], QString::fromUtf8(cases[i].menuKit));
        EXPECT_EQ(c.menuName[1][i + 1], QString::fromUtf8("이름 ") + code);
    }
}

// Items whose name is empty or blank are counted in one line per load, which names the first
// of them; an item outside the arrays is not counted. A menu with every name says nothing.
TEST_F(CatalogueLoad, ItemsWithoutANameAreLoggedInOneLine)
{
    // The name is pasted in as raw SQL, so quotes, a blank string or NULL go in unchanged.
    auto named = [](const QString &code, const QString &name) {
        return QStringLiteral("INSERT INTO HSTOCK (STOCKCODE, STOCKNAME, SALEAMT) VALUES ('%1', %2, 1000);")
            .arg(code, name);
    };
    QString sql = group(1) + group(2);
    sql += named("A", "'김치찌개'") + menu(1, 1, "A") + named("B", "''") + menu(1, 4, "B");
    // D is nameless but sits in group 12, outside the arrays, so it is not counted.
    sql += named("C", "'   '") + menu(2, 2, "C") + named("D", "NULL") + menu(12, 1, "D");
    load(sql);
    // Counts A, B and C, the in-range items; B at group 1 slot 4 is the first without a name.
    const QString line =
        QStringLiteral("GetInitData: 2 of 3 menu items have no name and are not shown, the first 1-4 (B)");
    EXPECT_EQ(folder.todaysLog().count(QStringLiteral("have no name")), 1) << folder.todaysLog().toStdString();
    EXPECT_TRUE(folder.todaysLog().contains(line)) << folder.todaysLog().toStdString();

    // With every item named, the reload must add no second line.
    ASSERT_TRUE(db->exec(QStringLiteral("UPDATE HSTOCK SET STOCKNAME = 'x' || STOCKCODE")));
    ASSERT_EQ(GetInitData(db->db(), {}), QString());
    EXPECT_EQ(folder.todaysLog().count(QStringLiteral("have no name")), 1);
}

TEST_F(CatalogueLoad, PicturesLoadWhenPresentAndAMissingBackgroundIsLogged)
{
    // The image folder does not exist yet.
    load(group(1));
    EXPECT_TRUE(c.img_BACK.isNull());
    EXPECT_TRUE(folder.todaysLog().contains("picture missing image/K_BACK.jpg"));

    QDir().mkpath(folder.file("image"));
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(folder.file("image/K_BACK.jpg")));
    TCatalogueOptions o;
    o.useSetMenuType = 1;
    ASSERT_EQ(GetInitData(db->db(), o), QString());
    EXPECT_FALSE(c.img_BACK.isNull());

    // Set-menu pictures are read when first shown, not by the load, and then kept: a file put
    // there after the load is shown, and it stays shown after the file is gone.
    ASSERT_TRUE(img.save(folder.file("image/KIOSK_SET_3_2_1.jpg")));
    // Read on this first call, since the file came after the load.
    EXPECT_FALSE(c.picture(c.img_SET_3_2_1).isNull());
    EXPECT_TRUE(c.picture(c.img_SET_3_2_1_en).isNull()); // missing: simply not shown
    ASSERT_TRUE(QFile::remove(folder.file("image/KIOSK_SET_3_2_1.jpg")));
    EXPECT_FALSE(c.picture(c.img_SET_3_2_1).isNull());
    // Another picture naming the same file shares what was read.
    EXPECT_FALSE(c.picture(TSetPicture{c.img_SET_3_2_1.file}).isNull());

    QFile bad(folder.file("image/en_KIOSK_SET_3_2_1.jpg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    o.useSetMenuType = 4;
    ASSERT_EQ(GetInitData(db->db(), o), QString());
    EXPECT_TRUE(c.picture(c.img_SET_3_2_1).isNull()); // not created by this load
    o.useSetMenuType = 1;
    ASSERT_EQ(GetInitData(db->db(), o), QString());
    EXPECT_TRUE(c.picture(c.img_SET_3_2_1).isNull()); // the reload forgot what was read
    EXPECT_TRUE(c.picture(c.img_SET_3_2_1_en).isNull());
    // The unreadable file is only logged and gives no picture.
    EXPECT_TRUE(folder.todaysLog().contains("set-menu picture unreadable image/en_KIOSK_SET_3_2_1.jpg"));
}

// Fills the arrays by hand with no load. GetStockSeq trims " X " to find 2 * 1000 + 7. K sits in
// groups 1 and 3, and group 3's kitchen text is returned.
TEST(CatalogueLookups, EmptyCodesMatchNothingAndLastGroupWinsForKitchen)
{
    TCatalogue &c = catalogue();
    c.resetAll();
    c.menuSTOCK[2][7] = "X";
    c.menuSTOCK[1][3] = "K";
    c.menuKIT[1][3] = "1";
    c.menuSTOCK[3][1] = "K";
    c.menuKIT[3][1] = "3";
    EXPECT_EQ(GetStockSeq(" X "), 2007);
    EXPECT_EQ(GetStockSeq(""), 0);
    EXPECT_EQ(GetStockSeq2(""), 0);
    EXPECT_EQ(GetKitPrn("K"), "3");
    EXPECT_EQ(GetKitPrn(""), QString());
    EXPECT_EQ(GetSetMenu(""), 0);
}

} // namespace
