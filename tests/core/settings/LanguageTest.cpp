/*
 * Tests LoadLanguage and ReloadCurrentLanguage, which read KOREAN.ini or ENGLISH.ini into the
 * per-language TLanguage tables: the numbered order texts, the common texts, the display labels
 * and the five order words. The fixture resets global settings around each test. The last two
 * tests check the demo folder: both language files must hold every numbered text in use, and
 * loading the whole demo store must log nothing.
 */
#include "core/runtime/Cp949.h"
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include "support/TestPaths.h"

namespace {

class LanguageFixture : public ::testing::Test
{
protected:
    LanguageFixture() { resetSettings(); }
    ~LanguageFixture() override { resetSettings(); }
    TestProgramFolder pg;
};

// Every value carries the tag, so a test can tell which file it came from. The "never" entries sit
// past the ranges checked as empty, and "msg5" is lower case to show that key names ignore case.
QByteArray languageFile(const QString &tag)
{
    QString text = QStringLiteral("[MSG_FOOD]\r\nMSG1=%1 food 1\r\nMSG100=%1 food 100\r\nMSG101=never\r\n"
                                  "[MSG_TICKET]\r\nMSG1=%1 ticket 1\r\n"
                                  "[MSG_COMMON]\r\nMSG70=%1 voucher\r\nMSG125=%1 ordno\r\nMSG128=%1 hall\r\n"
                                  "MSG129=%1 takeout\r\nMSG143=%1 kitbill\r\nMSG200=%1 common 200\r\nMSG201=never\r\n"
                                  "[DISPLAY_LABEL]\r\nmsg5=%1 label 5\r\nMSG101=never\r\n")
                       .arg(tag);
    return cp949::encode(text);
}

} // namespace

TEST_F(LanguageFixture, TablesAndWordsComeFromTheFileOfTheLanguage)
{
    pg.write("KOREAN.ini", languageFile(QStringLiteral("한")));
    pg.write("ENGLISH.ini", languageFile(QStringLiteral("en")));
    struct Case
    {
        int language;
        int ticket;
        const char *tag;
        const char *first;
    };
    // Ticket option 1 reads MSG_TICKET instead of MSG_FOOD, so food entry 100 stays empty.
    // Language 2 reads the Korean file.
    const Case cases[] = {
        {0, 0, "한", "한 food 1"},
        {1, 0, "en", "en food 1"},
        {0, 1, "한", "한 ticket 1"},
        {2, 0, "한", "한 food 1"},
    };
    for (const Case &c : cases) {
        // Language times ten plus ticket names the row, for example 20 for language 2 with no
        // ticket.
        SCOPED_TRACE(c.language * 10 + c.ticket);
        // The tables are cleared, so no row sees values from the previous load.
        resetLanguage();
        LoadLanguage(c.language, c.ticket);
        const TLanguage &l = languageTables(c.language);
        const QString tag = QString::fromUtf8(c.tag);
        EXPECT_EQ(l.sMSG_ARRAY[1], QString::fromUtf8(c.first));
        EXPECT_EQ(l.sMSG_ARRAY[100], c.ticket ? QString() : tag + QStringLiteral(" food 100"));
        EXPECT_EQ(l.sMSG_ARRAY_COMMON[200], tag + QStringLiteral(" common 200"));
        // The msg5 entry of DISPLAY_LABEL must land at DSP_LABEL_MAIN_QTY.
        EXPECT_EQ(l.sDSP_ARRAY_LABEL[DSP_LABEL_MAIN_QTY], tag + QStringLiteral(" label 5"));
        EXPECT_TRUE(l.sMSG_ARRAY[101].isEmpty());
        EXPECT_TRUE(l.sMSG_ARRAY_COMMON[201].isEmpty());
        EXPECT_TRUE(l.sDSP_ARRAY_LABEL[101].isEmpty());
        // The order words come from MSG_COMMON entries: 128 for hall, 129 for take-out, 125 for
        // the order number, 70 for the voucher and 143 for the kitchen bill.
        EXPECT_EQ(l.DEFAULT_LANGUAGE_HALL, tag + QStringLiteral(" hall"));
        EXPECT_EQ(l.DEFAULT_LANGUAGE_TAKEOUT, tag + QStringLiteral(" takeout"));
        EXPECT_EQ(l.DEFAULT_LANGUAGE_ORDNO, tag + QStringLiteral(" ordno"));
        EXPECT_EQ(l.DEFAULT_LANGUAGE_BALANCD_TICKET, tag + QStringLiteral(" voucher"));
        EXPECT_EQ(l.DEFAULT_LANGUAGE_KITBILL, tag + QStringLiteral(" kitbill"));
    }
}

TEST_F(LanguageFixture, MissingOrderWordsKeepTheirBuiltInWordsAndAreLogged)
{
    // MSG128 is empty and MSG129 is absent, so both the hall and take-out words keep their
    // built-in Korean text, and both numbers are logged.
    pg.write("KOREAN.ini", "[MSG_COMMON]\r\nMSG128=\r\nMSG1=x\r\n");
    LoadLanguage(0, 0);
    const TLanguage &l = lang();
    // An empty take-out word would equal the empty word of an eat-in order.
    EXPECT_EQ(l.DEFAULT_LANGUAGE_TAKEOUT, QStringLiteral("포장"));
    EXPECT_EQ(l.DEFAULT_LANGUAGE_HALL, QStringLiteral("홀"));
    EXPECT_NE(l.DEFAULT_LANGUAGE_TAKEOUT, QString());
    // The other three words follow the file.
    EXPECT_TRUE(l.DEFAULT_LANGUAGE_ORDNO.isEmpty());
    EXPECT_TRUE(l.DEFAULT_LANGUAGE_BALANCD_TICKET.isEmpty());
    EXPECT_TRUE(l.DEFAULT_LANGUAGE_KITBILL.isEmpty());
    const QString log = pg.todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("KOREAN.ini")) && log.contains(QStringLiteral("129"))
                && log.contains(QStringLiteral("128")))
        << log.toStdString();
}

TEST_F(LanguageFixture, ReloadReadsTheCurrentLanguageOnlyWhenItDiffersFromTheDefault)
{
    pg.write("KOREAN.ini", languageFile(QStringLiteral("한")));
    pg.write("ENGLISH.ini", languageFile(QStringLiteral("en")));
    // Turning English on does not load it: GetiniInfo reads only the default language, so the
    // English table stays empty until it is reloaded.
    pg.write("KIOSK.ini", cp949::encode(QStringLiteral("[언어설정]\r\nuseENGLISH=1\r\n")));
    GetiniInfo();
    EXPECT_EQ(lang().sMSG_ARRAY[1], QStringLiteral("한 food 1"));
    EXPECT_TRUE(languageTables(1).sMSG_ARRAY[1].isEmpty());
    ReloadCurrentLanguage(1);
    EXPECT_EQ(languageTables(1).sMSG_ARRAY[1], QStringLiteral("en food 1"));
    // The default language's tables are the ones read at start-up: no second read.
    pg.write("KOREAN.ini", languageFile(QStringLiteral("new")));
    // KOREAN.ini was rewritten with the tag "new", but reloading the default language does not
    // re-read it, so both tables keep their earlier text.
    ReloadCurrentLanguage(0);
    EXPECT_EQ(languageTables(0).sMSG_ARRAY[1], QStringLiteral("한 food 1"));
    EXPECT_EQ(languageTables(1).sMSG_ARRAY[1], QStringLiteral("en food 1"));
}

// Every text that a screen or printout takes by number is present in both demo files.
TEST_F(LanguageFixture, DemoLanguageFilesHoldEveryTextInUse)
{
    // The ranges checked are texts 1 to 35 in each order section, 1 to 155 in MSG_COMMON and 1 to
    // 59 in DISPLAY_LABEL.
    QList<int> order;
    for (int n = 1; n <= 35; ++n)
        order << n;
    QList<int> common;
    for (int n = 1; n <= 155; ++n)
        common << n;
    QList<int> labels;
    for (int n = 1; n <= 59; ++n)
        labels << n;
    for (const char *file : {"KOREAN.ini", "ENGLISH.ini"}) {
        const IniFile ini((kioskSourceDir() + QStringLiteral("/demo/")) + QLatin1String(file));
        ASSERT_TRUE(ini.exists()) << file;
        for (const char *section : {"MSG_FOOD", "MSG_TICKET"})
            for (int n : order)
                EXPECT_FALSE(ini.readString(QLatin1String(section), QStringLiteral("MSG%1").arg(n)).isEmpty())
                    << file << " " << section << " " << n;
        for (int n : common)
            EXPECT_FALSE(ini.readString(QStringLiteral("MSG_COMMON"), QStringLiteral("MSG%1").arg(n)).isEmpty())
                << file << " common " << n;
        for (int n : labels)
            EXPECT_FALSE(ini.readString(QStringLiteral("DISPLAY_LABEL"), QStringLiteral("MSG%1").arg(n)).isEmpty())
                << file << " label " << n;
        // The cash-receipt kind is found by this caption, in the language's own word.
        EXPECT_EQ(ini.readString(QStringLiteral("MSG_COMMON"), QStringLiteral("MSG68")),
                  QLatin1String(file) == QLatin1String("KOREAN.ini") ? QStringLiteral("승인구분")
                                                                     : QStringLiteral("Kind"));
    }
}

TEST_F(LanguageFixture, DemoStoreLoadsWithoutUnreadableValues)
{
    // Every demo .ini file is copied into the temporary program folder. A file that cannot be
    // opened is copied as empty.
    const QDir demo((kioskSourceDir() + QStringLiteral("/demo")));
    for (const QString &name : demo.entryList({QStringLiteral("*.ini")}, QDir::Files))
        pg.write(name, [&] {
            QFile f(demo.filePath(name));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }());
    GetiniInfo();
    EXPECT_EQ(settings().GmzName, QStringLiteral("다온 분식")); // the name on the demo's logo
    EXPECT_EQ(kioskSettings().TAKEOUT_OPTION, 3);
    EXPECT_TRUE(kioskSettings().MULTI_LANGUAGE);
    EXPECT_EQ(lang().DEFAULT_LANGUAGE_TAKEOUT, QStringLiteral("포장"));
    EXPECT_EQ(lang().sMSG_ARRAY[DSP_MSG_MENU_SELECT], QStringLiteral("메뉴를 선택해주세요."));
    // An empty log means no demo value was unreadable.
    EXPECT_TRUE(pg.todaysLog().isEmpty()) << pg.todaysLog().toStdString();
}
