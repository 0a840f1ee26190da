#include "ManagerFixture.h"
#include "support/Finger.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include "core/settings/IniFile.h"
#include "core/settings/KioskSettings.h"
#include "core/catalogue/Catalogue.h"
#include "core/catalogue/GetInitData.h"
#include "manager/CountEntry.h"
#include "manager/menu/TfmMNG_05.h"
#include "ordering/DayStock.h"
#include "core/widgets/ScreenWidgets.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Six items of group 1 (stored flags 0, 1, 3, 6, 8 and 6), one option item, and the texts
// of the sold-out screen.
struct SoldOut
    : ::testing::Test
    , ManagerFixture
{
    SoldOut()
    {
        folder.write("KOREAN.ini",
                     "[MSG_FOOD]\nMSG1=x\n[MSG_COMMON]\nMSG49=저장실패\nMSG60=상품명\nMSG80=금액\nMSG93=저장완료\n"
                     "MSG94=코드\nMSG95=품절\n[DISPLAY_LABEL]\nMSG22=품절설정\n");
        LoadLanguage(0, 0);
        catalogue().resetAll();
        const char *items[][4] = {{"A05", "Eight", "8", "4"}, {"A01", " Zero ", "0", "5"}, {"A02", "One", "1", "0"},
                                  {"A03", "Three", "3", "2"}, {"A04", "Six", "6", "9"},    {"A06", "SixToo", "6", "1"}};
        int place = 1;
        for (auto &it : items) {
            store.exec(
                QStringLiteral(
                    "INSERT INTO HSTOCK (STOCKCODE, STOCKNAME, SALEAMT, QTY, NOWMAEIP) VALUES (?, ?, 4500, ?, ?)"),
                {u(it[0]), u(it[1]), QString::fromLatin1(it[2]).toInt(), QString::fromLatin1(it[3]).toInt()});
            store.exec(QStringLiteral("INSERT INTO HMENU (ISEQ, MENUNO, STOCKCODE) VALUES (1, ?, ?)"),
                       {place++, u(it[0])});
        }
        store.exec(QStringLiteral(
            "INSERT INTO HSTOCK (STOCKCODE, STOCKNAME, SALEAMT, QTY, NOWMAEIP) VALUES ('OPT1', 'Cheese', 500, 0, 7)"));
        store.exec(QStringLiteral("INSERT INTO HSETMENU (ISEQ, SETCODE, INPUTAMT) VALUES (3, 'OPT1', 500)"));
    }
    void open()
    {
        screen = std::make_unique<TfmMNG_05>(nullptr, store.db());
        screen->postCommand = [this](int code) { posted << code; };
        screen->show();
        ASSERT_TRUE(waitExposed(screen.get()));
        screen->Timer2Timer();
        QTest::qWait(0);
    }
    TfrmMNG05_S01 *row(const QString &code) const
    {
        for (TfrmMNG05_S01 *r : screen->rows)
            if (r->lStockCode->text() == code)
                return r;
        return nullptr;
    }
    QStringList stored() const
    {
        return store.rows(QStringLiteral("SELECT STOCKCODE, QTY, NOWMAEIP FROM HSTOCK ORDER BY STOCKCODE"));
    }
    std::unique_ptr<TfmMNG_05> screen;
    QList<int> posted;
};

} // namespace

TEST_F(SoldOut, RowsInCodeOrderWithTheCataloguesMarks)
{
    open();
    QStringList codes, marks, stock;
    for (TfrmMNG05_S01 *r : screen->rows) {
        codes << r->lStockCode->text();
        marks << r->lQTY->text();
        stock << r->Edit1->text();
    }
    EXPECT_EQ(codes, QStringList({"A01", "A02", "A03", "A04", "A05", "A06", "OPT1"}));
    // 1 and 3 are sold out; 8 lies outside the flags and the catalogue counts it sold out.
    EXPECT_EQ(marks, QStringList({"", "V", "V", "", "V", "", ""}));
    EXPECT_EQ(stock, QStringList({"5", "0", "2", "9", "4", "1", "7"}));
    EXPECT_EQ(row("A01")->lStockName->text(), u("Zero"));
    EXPECT_EQ(row("A01")->lAMOUNT->text(), u("4,500"));
    EXPECT_EQ(screen->Label3->text(), u("품절설정"));
    EXPECT_TRUE(row("A01")->lDayQty->text().isEmpty());

    EXPECT_TRUE(customerSees(row("A01")->lStockName));
    EXPECT_TRUE(customerCanTouch(row("A02")->lQTY));
    EXPECT_TRUE(customerCanTouch(row("A02")->Edit1));
    EXPECT_TRUE(customerCanTouch(screen->BitBtn1));
    EXPECT_TRUE(customerCanTouch(screen->CheckBox3));
    EXPECT_TRUE(customerCanTouch(screen->Keypad->key(u("ENTER"))));
    ManagerFixture::saveScreen(screen.get(), u("TfmMNG_05"));
}

TEST_F(SoldOut, KeypadTypesOverTheFieldAndEnterMovesOn)
{
    open();
    QLineEdit *first = row("A01")->Edit1;
    fingerTouch(first);
    // the click gives the focus, then the field selects its text to be typed over
    ASSERT_TRUE(waitUntil([&] { return first->hasFocus() && first->selectedText() == u("5"); }));
    fingerTouch(screen->Keypad->key(u("3")));
    fingerTouch(screen->Keypad->key(u("0")));
    EXPECT_EQ(first->text(), u("30")); // the former "5" was replaced
    fingerTouch(screen->Keypad->key(u("<")));
    EXPECT_EQ(first->text(), u("3"));
    fingerTouch(screen->Keypad->key(u("ENTER")));
    EXPECT_TRUE(row("A02")->Edit1->hasFocus());
}

TEST_F(SoldOut, SaveStoresFlagsDayStockAndSettingsThenTellsTheScreen)
{
    open();
    row("A01")->lQTYClick(); // 0 marked   -> 1
    row("A02")->lQTYClick(); // 1 unmarked -> 0
    row("A03")->lQTYClick(); // 3 unmarked -> 2
    row("A04")->lQTYClick(); // 6 marked   -> 7
    row("A01")->Edit1->setText(u("1,000"));
    row("A02")->Edit1->setText(u("abc"));
    row("A03")->Edit1->setText(QString());
    screen->CheckBox1->setChecked(true);
    fingerTouch(screen->BitBtn1);

    EXPECT_EQ(stored(), QStringList({"A01|1|1000", "A02|0|0", "A03|2|0", "A04|7|9", "A05|8|4", "A06|6|1", "OPT1|0|7"}));
    EXPECT_EQ(posted, QList<int>{102});
    IniFile ini(folder.file("KIOSK.ini"));
    EXPECT_EQ(ini.readString(u("기타설정"), u("재고품절")), u("1"));
    EXPECT_EQ(ini.readString(u("기타설정"), u("재고리셋")), u("0"));
    EXPECT_TRUE(kioskSettings().useJaegoClose);
    EXPECT_FALSE(kioskSettings().useJaegoReset);
    EXPECT_TRUE(folder.todaysLog().contains(u("저장완료")));
    // Box 3 without box 2 leaves the defaults alone (none were there).
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT COUNT(*) FROM HSTOCK_CLOSE")).toInt(), 0);

    // The catalogue was reloaded: flags of the six items of group 1, in place order.
    const TCatalogue &c = catalogue();
    QStringList close;
    for (int m = 1; m <= 6; ++m)
        close << c.menuClose[1][m];
    EXPECT_EQ(close, QStringList({"1", "1", "0", "0", "1", "0"})); // A05, A01, A02, A03, A04, A06
    EXPECT_EQ(c.menuCloseQTY[1][2], 1000);

    // The grid's reload of the day stock follows later sales too.
    store.exec(QStringLiteral("UPDATE HSTOCK SET NOWMAEIP = 998 WHERE STOCKCODE = 'A01'"));
    store.exec(QStringLiteral("UPDATE HSTOCK SET NOWMAEIP = 6 WHERE STOCKCODE = 'OPT1'"));
    catalogue().menuCloseQTY[9][50] = 5; // a place that holds no item any more
    ASSERT_TRUE(loadDayStock(store.db(), catalogue()));
    EXPECT_EQ(c.menuCloseQTY[1][2], 998);
    EXPECT_EQ(c.SetMenuCloseQTY[3][1], 6);
    EXPECT_EQ(c.menuCloseQTY[9][50], 0);
    // Without the database the counts held stay (no item turns sold out by an outage).
    EXPECT_FALSE(loadDayStock(QSqlDatabase(), catalogue()));
    EXPECT_EQ(c.menuCloseQTY[1][2], 998);
}

// Another kiosk sells while the screen is open: a save writes only what staff changed, as a
// change to the row as it stands, so nothing sold meanwhile comes back.
TEST_F(SoldOut, ASaveKeepsWhatOtherKiosksSoldMeanwhile)
{
    open();
    // Sold meanwhile: 3 of A01 (5 -> 2), 2 of A04 (9 -> 7); another screen marks A05 as 9.
    store.exec(QStringLiteral("UPDATE HSTOCK SET NOWMAEIP = NOWMAEIP - 3 WHERE STOCKCODE = 'A01'"));
    store.exec(QStringLiteral("UPDATE HSTOCK SET NOWMAEIP = NOWMAEIP - 2 WHERE STOCKCODE = 'A04'"));
    store.exec(QStringLiteral("UPDATE HSTOCK SET QTY = 9 WHERE STOCKCODE = 'A05'"));
    row("A02")->lQTYClick();             // 1 unmarked -> 0
    row("A04")->Edit1->setText(u("12")); // read 9, so 3 more: 7 + 3
    screen->BitBtn1Click();
    EXPECT_EQ(stored(), QStringList({"A01|0|2", "A02|0|0", "A03|3|2", "A04|6|10", "A05|9|4", "A06|6|1", "OPT1|0|7"}));
    // The screen shows what is stored now.
    EXPECT_EQ(row("A01")->Edit1->text(), u("2"));
    EXPECT_EQ(row("A04")->Edit1->text(), u("10"));
}

TEST_F(SoldOut, DefaultStockReplacedOnlyWithBothBoxes)
{
    store.exec(QStringLiteral("INSERT INTO HSTOCK_CLOSE (STOCKCODE, QTY, DT) VALUES ('A01', 12, '20240101')"));
    store.exec(QStringLiteral("INSERT INTO HSTOCK_CLOSE (STOCKCODE, QTY, DT) VALUES ('GONE', 3, '20240101')"));
    kioskSettings().useJaegoReset = true;
    open();
    EXPECT_TRUE(screen->CheckBox2->isChecked());
    EXPECT_FALSE(screen->CheckBox3->isChecked());
    EXPECT_EQ(row("A01")->lDayQty->text(), u("(12)"));
    EXPECT_EQ(row("A02")->lDayQty->text(), u("()"));

    // Box 2 alone: defaults stay.
    screen->BitBtn1Click();
    EXPECT_EQ(store.rows(QStringLiteral("SELECT STOCKCODE, QTY, DT FROM HSTOCK_CLOSE ORDER BY STOCKCODE")),
              QStringList({"A01|12|20240101", "GONE|3|20240101"}));
    EXPECT_TRUE(row("A01")->lDayQty->text().isEmpty());

    // Box 3 alone: defaults stay too.
    screen->CheckBox2->setChecked(false);
    screen->CheckBox3->setChecked(true);
    screen->BitBtn1Click();
    EXPECT_EQ(store.rows(QStringLiteral("SELECT STOCKCODE, QTY, DT FROM HSTOCK_CLOSE ORDER BY STOCKCODE")),
              QStringList({"A01|12|20240101", "GONE|3|20240101"}));

    screen->CheckBox2->setChecked(true);
    row("A02")->Edit1->setText(u("1,000"));
    screen->BitBtn1Click();
    EXPECT_EQ(store.rows(QStringLiteral("SELECT STOCKCODE, QTY, DT FROM HSTOCK_CLOSE ORDER BY STOCKCODE")),
              QStringList({"A01|5|20240630", "A02|1000|20240630", "A03|2|20240630", "A04|9|20240630", "A05|4|20240630",
                           "A06|1|20240630", "OPT1|7|20240630"}));
    EXPECT_EQ(row("A02")->lDayQty->text(), u("(1,000)"));
    EXPECT_EQ(posted, QList<int>({102, 102, 102}));
}

TEST_F(SoldOut, FailedSaveLeavesStoreFileAndSettings)
{
    folder.write("KIOSK.ini", u("[기타설정]\r\n재고품절=0\r\n재고리셋=1\r\n").toUtf8());
    kioskSettings().useJaegoReset = true;
    // The store refuses a day stock this large: the save fails on the last item.
    ASSERT_TRUE(store.exec(QStringLiteral("ALTER TABLE HSTOCK ADD CONSTRAINT CK_DAYSTOCK CHECK (NOWMAEIP < 100000)")));
    open();
    const QStringList before = stored();
    const QByteArray iniBefore = folder.read("KIOSK.ini");
    int reloads = 0;
    screen->reloadCatalogue = [&reloads] { ++reloads; };
    row("A01")->lQTYClick();
    row("A01")->Edit1->setText(u("50"));
    row("OPT1")->Edit1->setText(u("200000"));
    screen->CheckBox1->setChecked(true);
    screen->CheckBox2->setChecked(false);
    screen->BitBtn1Click();

    EXPECT_EQ(stored(), before);
    EXPECT_EQ(folder.read("KIOSK.ini"), iniBefore);
    EXPECT_FALSE(kioskSettings().useJaegoClose);
    EXPECT_TRUE(kioskSettings().useJaegoReset);
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_TRUE(folder.todaysLog().contains(u("저장실패")));
}

// A sale whose stock row another kiosk held past the lock time-out left its quantity due: the
// customer's screen counts it as sold already, in the catalogue load and in every reload,
// until it is taken into the row.
TEST_F(SoldOut, StockStillDueIsNotOfferedAgain)
{
    // A01: 5 on the row, 3 due; A04: 9 on the row, 4 + 5 due; OPT1: 7 on the row, 2 due.
    store.exec(QStringLiteral("INSERT INTO HSTOCK_DUE (ISEQ, STOCKCODE, QTY, POSNO, MJDT) VALUES "
                              "(1, 'A01', 3, 2, '20261215')"));
    store.exec(QStringLiteral("INSERT INTO HSTOCK_DUE (ISEQ, STOCKCODE, QTY, POSNO, MJDT) VALUES "
                              "(2, 'A04', 4, 2, '20261215')"));
    store.exec(QStringLiteral("INSERT INTO HSTOCK_DUE (ISEQ, STOCKCODE, QTY, POSNO, MJDT) VALUES "
                              "(3, 'A04', 5, 3, '20261215')"));
    store.exec(QStringLiteral("INSERT INTO HSTOCK_DUE (ISEQ, STOCKCODE, QTY, POSNO, MJDT) VALUES "
                              "(4, 'OPT1', 2, 2, '20261215')"));
    const TCatalogue &c = catalogue();
    // Places of group 1: A05, A01, A02, A03, A04, A06.
    auto left = [&c] {
        return QList<int>{c.menuCloseQTY[1][2], c.menuCloseQTY[1][5], c.menuCloseQTY[1][1], c.SetMenuCloseQTY[3][1]};
    };
    ASSERT_EQ(GetInitData(store.db(), TCatalogueOptions{}), QString());
    EXPECT_EQ(left(), (QList<int>{2, 0, 4, 5}));
    // The day stock reload of the grid agrees; once a due row is taken in, nothing changes
    // for the customer (the row is lower by what was due).
    catalogue().menuCloseQTY[1][2] = 99;
    ASSERT_TRUE(loadDayStock(store.db(), catalogue()));
    EXPECT_EQ(left(), (QList<int>{2, 0, 4, 5}));
    store.exec(QStringLiteral("UPDATE HSTOCK SET NOWMAEIP = NOWMAEIP - 3 WHERE STOCKCODE = 'A01'"));
    store.exec(QStringLiteral("DELETE FROM HSTOCK_DUE WHERE ISEQ = 1"));
    ASSERT_TRUE(loadDayStock(store.db(), catalogue()));
    EXPECT_EQ(left(), (QList<int>{2, 0, 4, 5}));
}
