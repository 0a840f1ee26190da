/*
 * Tests the screen that edits the foreign names (key 1) of menu groups and their items. The
 * fixture seeds two groups, five items and some existing foreign rows. It then opens the screen
 * with a scripted file dialog and with message hooks that record every text and answer from
 * `answer`. Each test drives the group combo, the import (BitBtn5Click), the save (BitBtn1Click)
 * or the close (Image2Click). It then checks the row edits, the bUpdate mark of unsaved changes,
 * the recorded messages and the database, once through a second connection.
 */
#include "ManagerFixture.h"
#include "XlsxFixture.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include "manager/menu/TfmMNG_07.h"
#include "manager/settings/TfmMNG_ENV.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

using namespace xlsxfixture;

namespace {

// The file the import dialog "chooses".
struct ScriptedDialogs : ISettingsDialogs
{
    // The path the dialog returns; an empty string plays a cancelled dialog, which the import must
    // treat as doing nothing.
    QString file;
    // Keeps the last filter the screen asked for, so a test can check that only .xlsx files are
    // offered.
    QString filter;
    // Ignores the parent and the caption argument; every call overwrites the recorded filter and
    // returns the scripted file unchanged.
    QString chooseFile(QWidget *, const QString &, const QString &f) override
    {
        filter = f;
        return file;
    }
};

// Group 1 "찌개" (items 00123, A01, A02, A03; A03 already has an English name), group 2
// "구이" (B01), and the texts of the screen.
struct EnglishNames
    : ::testing::Test
    , ManagerFixture
{
    EnglishNames()
    {
        // Replaces the fixture's language file with the texts this screen uses. As the expected
        // messages show, 49 heads error reports, 93 confirms a save, 124 asks before leaving
        // changes and 158 refuses an overlong name.
        folder.write("KOREAN.ini", "[MSG_FOOD]\nMSG1=x\n[MSG_COMMON]\nMSG49=처리 오류\nMSG58=분류\nMSG60=상품명\n"
                                   "MSG93=저장완료\nMSG94=코드\nMSG120=외국어명\nMSG124=변경 내용을 저장하시겠습니까?\n"
                                   "MSG158=이름이 너무 깁니다\n"
                                   "[DISPLAY_LABEL]\nMSG57=외국어명 설정\n");
        // Must follow the write above: the ManagerFixture constructor already loaded its own file,
        // and only this reload makes the screen read these texts.
        LoadLanguage(0, 0);
        // The trailing space is deliberate: the combo is expected to show the group name trimmed.
        store.exec(QStringLiteral("INSERT INTO HMENUGUBUN (ISEQ, GUBUNNM) VALUES (1, ?)"), {u("찌개 ")});
        store.exec(QStringLiteral("INSERT INTO HMENUGUBUN (ISEQ, GUBUNNM) VALUES (2, ?)"), {u("구이")});
        // Group 2's existing foreign name also ends in a space; the screen shows "Grill", yet a
        // save of group 1 leaves this stored row as it is.
        store.exec(
            QStringLiteral("INSERT INTO HMENUGUBUN_FOREGIN (FOREGIN_KEY, ISEQ, GUBUNNM) VALUES (1, 2, 'Grill ')"));
        // Listed out of code order on purpose, so the screen's sort by code (00123 before A01) is
        // what puts the rows in order, not the insertion order.
        const char *items[][3] = {{"1", "A03", "된장찌개"},
                                  {"1", "A01", "김치찌개"},
                                  {"1", "00123", "부대찌개"},
                                  {"1", "A02", "순두부"},
                                  {"2", "B01", "불고기"}};
        // MENUNO counts up across both groups in insertion order: A03 gets 1, B01 gets 5.
        int place = 1;
        for (auto &it : items) {
            store.exec(QStringLiteral("INSERT INTO HSTOCK (STOCKCODE, STOCKNAME) VALUES (?, ?)"), {u(it[1]), u(it[2])});
            // The group column is text in the table, so it is converted to the integer ISEQ.
            store.exec(QStringLiteral("INSERT INTO HMENU (ISEQ, MENUNO, STOCKCODE) VALUES (?, ?, ?)"),
                       {QString::fromLatin1(it[0]).toInt(), place++, u(it[1])});
        }
        // The only key-1 item name before any test runs, which is why A03 shows "Soybean" and the
        // key-1 row count starts at 1.
        store.exec(QStringLiteral(
            "INSERT INTO HMENU_FOREGIN (FOREGIN_KEY, STOCKCODE, STOCKNAME) VALUES (1, 'A03', 'Soybean')"));
        // Another language's row stays untouched.
        store.exec(
            QStringLiteral("INSERT INTO HMENU_FOREGIN (FOREGIN_KEY, STOCKCODE, STOCKNAME) VALUES (2, 'A01', 'Zh')"));
    }
    void open()
    {
        // The screen shares the store's connection and the same dialog object the tests script;
        // the unique_ptr ends the screen with the fixture.
        screen = std::make_unique<TfmMNG_07>(nullptr, store.db(), dialogs);
        // Each message is recorded as "style:text", e.g. "2:저장완료". The returned answer decides
        // questions such as whether to save before a group change.
        screen->message = [this](const QString &text, int style) {
            messages << QStringLiteral("%1:%2").arg(style).arg(text);
            return answer;
        };
        // Import failures arrive here rather than through the styled message hook.
        screen->plainMessage = [this](const QString &text) { plain << text; };
        screen->show();
        // An ASSERT inside this void helper only returns from open(); the test body still runs
        // after a fatal failure.
        ASSERT_TRUE(waitExposed(screen.get()));
    }
    // One "code=name" entry per listed row in screen order, e.g. "A03=Soybean" or "00123=" for an
    // empty edit.
    QStringList rowTexts() const
    {
        QStringList out;
        for (const TfrmMNG07_S01 *r : screen->rows)
            out << r->lStockCode->text() + QLatin1Char('=') + r->Edit1->text();
        return out;
    }
    // A missing row gives a null value, whose text is empty, so an empty result does not tell an
    // absent row from an empty name.
    QString stored(const char *code) const
    {
        return store
            .scalar(QStringLiteral("SELECT STOCKNAME FROM HMENU_FOREGIN WHERE FOREGIN_KEY = 1 AND STOCKCODE = ?"),
                    {u(code)})
            .toString();
    }
    // Every call writes the same names.xlsx path in the program folder, overwriting the last book;
    // EXPECT rather than ASSERT because this helper returns a value.
    QString writeBook(const Parts &parts)
    {
        const QString path = folder.file(QStringLiteral("names.xlsx"));
        EXPECT_TRUE(writeZip(path, parts));
        return path;
    }

    // Shared so that changes the test makes after open() are seen by the screen.
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<TfmMNG_07> screen;
    QStringList messages, plain;
    // Confirms every question unless a test sets another answer.
    QString answer = QStringLiteral("mrOK");
};

TEST_F(EnglishNames, ListsGroupsAndTheItemsOfTheChosenGroup)
{
    open();
    EXPECT_EQ(screen->Label3->text(), u("외국어명 설정"));
    // One heading entry plus the two groups.
    ASSERT_EQ(screen->cb->count(), 3);
    EXPECT_EQ(screen->cb->itemText(0), u("==분류=="));
    EXPECT_EQ(screen->cb->itemText(1), u("찌개"));
    // aK and aL run parallel to the combo entries: entry 0 has key "0" and no name, and group 2's
    // stored "Grill " appears trimmed.
    EXPECT_EQ(screen->aK, QStringList({"0", "1", "2"}));
    EXPECT_EQ(screen->aL, QStringList({"", "", "Grill"}));
    EXPECT_TRUE(screen->rows.isEmpty());

    // Choosing a group fills the group-name edit from aL and lists that group's items.
    screen->cb->setCurrentIndex(2);
    EXPECT_EQ(screen->Edit1->text(), QStringLiteral("Grill"));
    EXPECT_EQ(rowTexts(), QStringList({"B01="}));
    screen->cb->setCurrentIndex(1);
    EXPECT_EQ(screen->Edit1->text(), QString());
    // Sorted by code text, so "00123" comes before "A01".
    EXPECT_EQ(rowTexts(), QStringList({"00123=", "A01=", "A02=", "A03=Soybean"})); // by code
    EXPECT_EQ(screen->rows[0]->lStockName->text(), u("부대찌개"));
    // Lets pending layout and paint events run before visibility is judged.
    QTest::qWait(0);
    EXPECT_TRUE(customerCanTouch(screen->cb));
    EXPECT_TRUE(customerCanTouch(screen->BitBtn5));
    EXPECT_TRUE(customerCanTouch(screen->BitBtn1));
    EXPECT_TRUE(customerCanTouch(screen->rows[3]->Edit1));
    EXPECT_TRUE(customerSees(screen->rows[0]->lStockName));
    // Only writes a picture when KIOSK_SCREEN_DIR is set.
    ManagerFixture::saveScreen(screen.get(), QStringLiteral("english_names"));

    // Entry 0 empties the list and the group name.
    screen->cb->setCurrentIndex(0);
    EXPECT_TRUE(screen->rows.isEmpty());
    EXPECT_EQ(screen->Edit1->text(), QString());
    // Leaving a group without edits never asks the save question.
    EXPECT_TRUE(messages.isEmpty()); // nothing was changed, nothing asked
}

TEST_F(EnglishNames, ListsEveryItemOfALargeGroup)
{
    // Adds 1002 menu rows to group 3 with codes padded to four digits: i = 7 gives L0007 and the
    // last, i = 1001, gives L1001. None of them has an HSTOCK row.
    ASSERT_TRUE(store.exec(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 1002) DO BEGIN "
        "INSERT INTO HMENU (ISEQ, MENUNO, STOCKCODE) VALUES (3, :i, 'L' || LPAD(:i, 4, '0')); i = i + 1; END END")));
    // Group 3 is inserted after its items; as the third group it is combo entry 3.
    store.exec(QStringLiteral("INSERT INTO HMENUGUBUN (ISEQ, GUBUNNM) VALUES (3, 'Big')"));
    open();
    screen->cb->setCurrentIndex(3);
    // More than a round thousand, so a listing cut at 1000 rows would fail here.
    ASSERT_EQ(screen->rows.size(), 1002);
    EXPECT_EQ(screen->rows.last()->lStockCode->text(), QStringLiteral("L1001"));
}

TEST_F(EnglishNames, ImportFillsListedRowsAndSaveStoresThem)
{
    // First sheet: should not be read. Second (active): heading, shared and inline texts,
    // a code stored as a number, a duplicate code, an unlisted code.
    const QByteArray first =
        sheetXml("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"C2\" t=\"s\"><v>5</v></c></row>");
    // The code is read from column A and the name from column C; column B is never used. Row 1 is
    // a heading, and row 5's formula cell is expected to give its cached value.
    const QByteArray active = sheetXml(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>2</v></c><c r=\"C1\" t=\"s\"><v>3</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>6</v></c><c r=\"C2\" t=\"s\"><v>1</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>123</v></c><c r=\"C3\" t=\"inlineStr\"><is><t>Army stew</t></is></c></row>"
        "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>A03</t></is></c><c r=\"C4\" t=\"inlineStr\"><is><t> Doenjang stew </t></is></c></row>"
        "<row r=\"5\"><c r=\"A5\" t=\"s\"><v>0</v></c><c r=\"C5\" t=\"str\"><f>\"Kimchi\"&amp;\" stew\"</f><v>Kimchi stew</v></c></row>"
        "<row r=\"6\"><c r=\"A6\" t=\"inlineStr\"><is><t>Z99</t></is></c><c r=\"C6\" t=\"inlineStr\"><is><t>Nobody</t></is></c></row>",
        "A1:C6");
    // The shared strings are indexed from 0: 0 is A01, 1 is Kimchi, 2 is A02 and 3 is English. The
    // 1 selects the second sheet as active, so the first sheet's "Wrong sheet" must not appear.
    dialogs->file = writeBook(
        workbook({first, active}, 1, {"A01", "Kimchi", "A02", "English", "-", "Wrong sheet", u("김치").toUtf8()}));
    open();
    screen->cb->setCurrentIndex(1);
    // Import only fills the edits of listed rows; Z99 on row 6 matches no row and is dropped.
    screen->BitBtn5Click();
    EXPECT_EQ(dialogs->filter, QStringLiteral("Excel (*.xlsx)"));
    EXPECT_TRUE(plain.isEmpty()) << plain.join(QLatin1Char('|')).toStdString();
    // 00123 is not matched by the number 123; the heading's A02 is never read; the later A01 wins.
    EXPECT_EQ(rowTexts(), QStringList({"00123=", "A01=Kimchi stew", "A02=", "A03= Doenjang stew "}));
    // The import marks the screen changed but, as the next check shows, stores nothing until a
    // save.
    EXPECT_TRUE(screen->bUpdate);
    EXPECT_EQ(stored("A01"), QString()); // nothing stored before the save

    // The spaces typed around the group name are expected to be trimmed on save.
    QTest::keyClicks(screen->Edit1, QStringLiteral(" Stews "));
    // The save writes every listed row of the group, including the empty names of 00123 and A02.
    ASSERT_TRUE(screen->BitBtn1Click());
    EXPECT_FALSE(screen->bUpdate);
    EXPECT_EQ(messages, QStringList({u("2:저장완료")}));
    // Read back on a second connection: committed.
    QSqlDatabase other = store.openConnection(QStringLiteral("english_reader"));
    // Joins the first three columns of each result row with "|".
    auto value = [&](const QString &sql) {
        QSqlQuery q(other);
        EXPECT_TRUE(q.exec(sql));
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|')
                       + q.value(2).toString();
        return out;
    };
    EXPECT_EQ(value(QStringLiteral(
                  "SELECT FOREGIN_KEY, STOCKCODE, STOCKNAME FROM HMENU_FOREGIN ORDER BY FOREGIN_KEY, STOCKCODE")),
              QStringList({"1|00123|", "1|A01|Kimchi stew", "1|A02|", "1|A03|Doenjang stew", "2|A01|Zh"}));
    EXPECT_EQ(value(QStringLiteral("SELECT FOREGIN_KEY, ISEQ, GUBUNNM FROM HMENUGUBUN_FOREGIN ORDER BY ISEQ")),
              QStringList({"1|1|Stews", "1|2|Grill "}));
    // 00123's empty name is stored as an empty string, not NULL.
    EXPECT_FALSE(
        store.scalar(QStringLiteral("SELECT STOCKNAME FROM HMENU_FOREGIN WHERE STOCKCODE = '00123'")).isNull());
}

// A sheet whose dimension is stale ("A1") is imported all the same; a cell with a line break
// (Alt+Enter) is stored on one line; a name longer than the store keeps is refused by its row
// before anything is written.
TEST_F(EnglishNames, SheetNamesAreStoredOnOneLineAndOverlongOnesRefusedByRow)
{
    // 101 characters, one over the 100 the store keeps.
    const QString longName = QString(101, QLatin1Char('y'));
    // The second argument is the sheet's dimension; "A1" understates the used range, yet rows 2
    // and 3 must still be read.
    const QByteArray active = sheetXml("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>A01</t></is></c>"
                                       "<c r=\"C2\" t=\"inlineStr\"><is><t>Kimchi\nstew</t></is></c></row>"
                                       "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>A02</t></is></c>"
                                       "<c r=\"C3\" t=\"inlineStr\"><is><t>"
                                           + longName.toLatin1() + "</t></is></c></row>",
                                       "A1");
    dialogs->file = writeBook(workbook({active}));
    open();
    screen->cb->setCurrentIndex(1);
    screen->BitBtn5Click();
    // The import itself refuses nothing: the edits keep the line break and the overlong name as
    // read.
    EXPECT_EQ(rowTexts(), QStringList({"00123=", "A01=Kimchi\nstew", "A02=" + longName, "A03=Soybean"}));

    EXPECT_FALSE(screen->BitBtn1Click());
    // The refusal names the row by code and item name after a carriage return, e.g. "\rA02 순두부".
    EXPECT_EQ(messages, QStringList({u("2:이름이 너무 깁니다\rA02 순두부")}));
    EXPECT_TRUE(screen->bUpdate);
    // A01 comes before A02 in the list, yet nothing is written, so the length check runs over all
    // rows before any write.
    EXPECT_EQ(stored("A01"), QString());

    // Exactly 100 characters are accepted.
    screen->rows[2]->Edit1->setText(longName.left(100)); // as long as the store keeps
    messages.clear();
    ASSERT_TRUE(screen->BitBtn1Click());
    // The line break of the cell is stored as a space.
    EXPECT_EQ(stored("A01"), QStringLiteral("Kimchi stew"));
    EXPECT_EQ(stored("A02"), longName.left(100));
}

TEST_F(EnglishNames, UnreadableFilesReportAndChangeNoName)
{
    open();
    screen->cb->setCurrentIndex(1);
    // A snapshot of the rows, compared after each failed import.
    const QString before = rowTexts().join(QLatin1Char(','));
    QByteArray zip;
    {
        const QString good =
            writeBook(workbook({sheetXml("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>A01</t></is></c>"
                                         "<c r=\"C2\" t=\"inlineStr\"><is><t>X</t></is></c></row>")}));
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        zip = f.readAll();
    }
    // The first file is a valid book cut short by 30 bytes. The second is a fixed 8-byte header
    // followed by 1024 zero bytes, under an .xls name.
    const QByteArray contents[] = {zip.left(zip.size() - 30),
                                   QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(1024, '\0')};
    const char *names[] = {"damaged.xlsx", "old.xls"};
    // Each failure gives exactly one plain message that starts with the error text (MSG49) and has
    // detail after it, and no row changes.
    for (int i = 0; i < 2; ++i) {
        plain.clear();
        dialogs->file = folder.file(QString::fromLatin1(names[i]));
        folder.write(names[i], contents[i]);
        screen->BitBtn5Click();
        ASSERT_EQ(plain.size(), 1) << names[i];
        EXPECT_TRUE(plain[0].startsWith(u("처리 오류"))) << plain[0].toStdString();
        EXPECT_GT(plain[0].size(), u("처리 오류").size());
        EXPECT_EQ(rowTexts().join(QLatin1Char(',')), before);
    }
    // A cancelled dialog does nothing at all.
    plain.clear();
    dialogs->file.clear();
    // Cleared so the check below shows that a cancelled import does not set the mark.
    screen->bUpdate = false;
    screen->BitBtn5Click();
    EXPECT_TRUE(plain.isEmpty());
    EXPECT_FALSE(screen->bUpdate);
}

TEST_F(EnglishNames, ChangedScreenAsksBeforeGroupChangeAndClose)
{
    open();
    screen->cb->setCurrentIndex(1);
    // Typing into a row edit is what sets bUpdate.
    QTest::keyClicks(screen->rows[1]->Edit1, QStringLiteral("Kimchi"));
    QTest::keyClicks(screen->Edit1, QStringLiteral("Stews"));
    ASSERT_TRUE(screen->bUpdate);

    // Refused: nothing stored, the mark stays and the next change asks again.
    answer = QStringLiteral("mrCancel");
    // Changing the group with unsaved changes asks the question in style 1; the mrCancel answer
    // skips the save.
    screen->cb->setCurrentIndex(2);
    EXPECT_EQ(messages, QStringList({u("1:변경 내용을 저장하시겠습니까?")}));
    EXPECT_EQ(stored("A01"), QString());
    EXPECT_TRUE(screen->bUpdate);

    // Confirmed: the group on view before the change is saved, then the new group is listed.
    screen->cb->setCurrentIndex(1);
    QTest::keyClicks(screen->rows[1]->Edit1, QStringLiteral("Kimchi"));
    QTest::keyClicks(screen->Edit1, QStringLiteral("Stews"));
    answer = QStringLiteral("mrOK");
    // Cleared so only the exchange of the next group change is compared.
    messages.clear();
    screen->cb->setCurrentIndex(2);
    // The question, then the save confirmation: the save runs before the new group is listed.
    EXPECT_EQ(messages, QStringList({u("1:변경 내용을 저장하시겠습니까?"), u("2:저장완료")}));
    EXPECT_EQ(stored("A01"), QStringLiteral("Kimchi"));
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT GUBUNNM FROM HMENUGUBUN_FOREGIN WHERE FOREGIN_KEY = 1 AND ISEQ = 1"))
                  .toString(),
              QStringLiteral("Stews"));
    EXPECT_EQ(rowTexts(), QStringList({"B01="}));
    EXPECT_EQ(screen->Edit1->text(), QStringLiteral("Grill"));

    // Close with changes: asked, saved, closed.
    QTest::keyClicks(screen->rows[0]->Edit1, QStringLiteral("Bulgogi"));
    messages.clear();
    // Closing with changes asks, saves and then closes with the mrCancel result.
    screen->Image2Click();
    EXPECT_EQ(messages, QStringList({u("1:변경 내용을 저장하시겠습니까?"), u("2:저장완료")}));
    EXPECT_EQ(stored("B01"), QStringLiteral("Bulgogi"));
    EXPECT_EQ(screen->result(), TfmMNG_STD::mrCancel);
}

TEST_F(EnglishNames, FailedSaveKeepsTheMarkAndReports)
{
    // The store refuses this name: the save fails on its row.
    ASSERT_TRUE(
        store.exec(QStringLiteral("ALTER TABLE HMENU_FOREGIN ADD CONSTRAINT CK_NAME CHECK (STOCKNAME <> 'xxx')")));
    open();
    screen->cb->setCurrentIndex(1);
    QTest::keyClicks(screen->rows[1]->Edit1, QStringLiteral("xxx"));
    // The failed save returns false and keeps the mark so the changes can be saved again.
    EXPECT_FALSE(screen->BitBtn1Click());
    EXPECT_TRUE(screen->bUpdate);
    ASSERT_EQ(messages.size(), 1);
    // The report starts with the error text and a carriage return, with the database's detail
    // following.
    EXPECT_TRUE(messages[0].startsWith(u("2:처리 오류\r"))) << messages[0].toStdString();
    // Only A03's seeded row remains, so none of the group's other rows survives the failed save.
    EXPECT_EQ(store.scalar(QStringLiteral("SELECT COUNT(*) FROM HMENU_FOREGIN WHERE FOREGIN_KEY = 1")).toInt(), 1);
}

} // namespace
