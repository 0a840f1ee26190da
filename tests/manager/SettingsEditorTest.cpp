/*
 * Drives the kiosk settings screen TfmMNG_ENV against KIOSK.ini and Morvent.ini written in CP949,
 * with ScriptedDialogs answering every picker, font, colour and file chooser. Each test writes the
 * files, opens the screen, changes rows or touches buttons, then checks the bytes on disk, the
 * settings held in memory and today's log. writeFiles loads the settings through GetiniInfo, so it
 * must run before open builds the screen. open replaces both the dialogs object and the screen, so
 * a test sets pickCode or file only after opening.
 */
#include "ManagerFixture.h"
#include "core/settings/Language.h"
#include "support/Finger.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include "core/runtime/Cp949.h"
#include "core/settings/IniFile.h"
#include "core/settings/KioskSettings.h"
#include "manager/FilePlacement.h"
#include "manager/settings/KioskSettingsKeys.h"
#include "manager/settings/TfmMNG_ENV.h"
#include "core/widgets/ScreenWidgets.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStringEncoder>
#include <QTest>

namespace {

// Gives the ini text the CP949 bytes the kiosk files use, so a save that keeps its coding can be
// compared byte for byte.
QByteArray cp949(const QString &text)
{
    QStringEncoder enc("CP949");
    return enc.encode(text);
}

// Dialogs answered by the test.
struct ScriptedDialogs : ISettingsDialogs
{
    // pick answers this code, or nullopt when it is empty, as a cancelled list would.
    QString pickCode; // empty = cancel
    // chooseFile returns this path as it stands; an empty path is what a cancelled chooser gives.
    QString file;     // empty = cancel
    std::optional<QString> pick(QWidget *, const QList<QPair<QString, QString>> &) override
    {
        if (pickCode.isEmpty())
            return std::nullopt;
        return pickCode;
    }
    // Always accepts with NanumGothic, 26 points, bold and colour red 0x12, green 0x34, blue 0x56;
    // DialogsChangeRowsAndPreview reads each of these back.
    bool chooseFont(QWidget *, QFont *f, QColor *c) override
    {
        f->setFamily(u("NanumGothic"));
        f->setPointSize(26);
        f->setBold(true);
        *c = QColor(0x12, 0x34, 0x56);
        return true;
    }
    // Mid grey 0x808080 is 8421504, the border colour kKioskIni already holds, so picking it
    // changes no stored value.
    std::optional<QColor> chooseColour(QWidget *, const QColor &) override { return QColor(0x80, 0x80, 0x80); }
    // Keeps the caption the screen passed so a test can check which language the chooser was
    // titled in.
    QString chooseFile(QWidget *, const QString &t, const QString &) override
    {
        title = t;
        return file;
    }
    QString title;
};

// Every key the settings screen writes, in its own codings and spellings.
const char *const kKioskIni =
    "[메뉴화면설정]\r\nScreenOption=0\r\nMenuArray=1\r\nsMenuGroupFont=나눔바른고딕\r\niMenuGroupFontSize=22\r\n"
    "bMenuGroupFontBold=1\r\ncDefMenuGroupFontColor=16777214\r\ncMenuShapeBrushColor=16777214\r\n"
    "cMenuShapeBorderColor=8421504\r\ncMenuNameFontColor=0\r\ncMenuAmountFontColor=255\r\nsMenuNameFont=나눔고딕\r\n"
    "sMenuAmountFont=나눔바른고딕\r\niMenuNameFontSize=20\r\niMenuAmountFontSize=18\r\nbMenuNameFontBold=0\r\n"
    "bMenuAmountFontBold=1\r\nbMenuAmountFontHide=1\r\nTableNoSel=1\r\n좌석표시문구=테이블\r\n주문화면표시방법=1\r\n"
    "호출=1\r\n호출전화=0101234\r\n호출출력번호=7\r\n주문완료=1\r\n메뉴그룹잠금=3\r\n합계표시=0\r\n"
    "[세트메뉴설정]\r\nSetMenuType=4\r\nSET_Simple_MenuHeight=130\r\n가이드문구1=맛\r\n가이드문구2=맵기\r\n"
    "가이드문구3=토핑\r\n가이드문구4=확인\r\n가이드문구5=\r\nen_가이드문구1=Taste\r\n"
    "[대기화면설정]\r\nWaitDisplayType=1\r\n컨텐츠1=movie.avi\r\n컨텐츠2=back.jpg\r\n컨텐츠X=10\r\n컨텐츠Y=20\r\n"
    "컨텐츠W=800\r\n컨텐츠H=450\r\n"
    "[기타설정]\r\nCASH_MACHINE_TYPE=2\r\nCUT_OPTION=1\r\nTAKEOUT_OPTION=4\r\nTAKEOUT_AMOUNT=1500\r\nTICKET_OPTION=1\r\n"
    "TICKET_OPTION_PRINT=1\r\n용지체크=0\r\n타임아웃=240\r\nuseVORLA=0\r\nVORLATID=T100\r\nVORLAGSNO=1234567890\r\n"
    "useVORLAQR=0\r\ndspCashR=1\r\nuseBell=1\r\nBellPort=3\r\nuseETCPayUI=1\r\n재고품절=1\r\n"
    "[언어설정]\r\nuseKOREAN=1\r\nuseENGLISH=1\r\nDEFAULT=0\r\n";
// POINTTYPE and ReceiptPrn are both stored as 3; PTermNo carries a terminal key that must load
// into the settings yet never reach the log.
const char *const kMorventIni =
    "[Morvent]\r\nPosNo=1\r\nuseStockPoint=1\r\nPOINTGB=15\r\nPOINTTYPE=3\r\nReceiptPrn=3\r\nPTermNo=secret-key\r\n";

struct SettingsEditor
    : ::testing::Test
    , ManagerFixture
{
    // Both files are written before GetiniInfo so the settings in memory match the disk before any
    // screen exists.
    void writeFiles(const QString &kiosk, const QString &morvent)
    {
        folder.write("KIOSK.ini", cp949(kiosk));
        folder.write("Morvent.ini", cp949(morvent));
        GetiniInfo();
    }
    // Each call makes a new dialogs object and screen, dropping the old screen's unsaved rows and
    // any pickCode or file set before.
    void open()
    {
        dialogs = std::make_shared<ScriptedDialogs>();
        screen = std::make_unique<TfmMNG_ENV>(nullptr, dialogs);
        screen->show();
        ASSERT_TRUE(waitExposed(screen.get()));
    }
    // Reads from disk, not from the settings; the "<missing>" default tells an absent key apart
    // from an empty value.
    QString kioskKey(const QString &section, const QString &key) const
    {
        return IniFile(folder.file("KIOSK.ini")).readString(section, key, u("<missing>"));
    }
    std::shared_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TfmMNG_ENV> screen;
};

} // namespace

// Opening and saving with nothing changed must leave both files identical to the byte, keep
// Morvent.ini closed to group and others, and keep the loaded values in memory.
TEST_F(SettingsEditor, SaveWithoutChangesKeepsBothFilesByteForByte)
{
    writeFiles(u(kKioskIni), u(kMorventIni));
    // Bytes are taken before open, so a write made while the screen opens would also fail the
    // comparison.
    const QByteArray kiosk = folder.read("KIOSK.ini"), morvent = folder.read("Morvent.ini");
    open();
    EXPECT_EQ(screen->choice(u("Panel85"))->panel->text(), u("스탬프-금액이상")); // stored 3, not 1
    EXPECT_EQ(screen->choice(u("Panel86"))->panel->text(), u("교환권발행안함"));
    EXPECT_EQ(screen->choice(u("Panel83"))->panel->text(), u("터칭"));
    EXPECT_EQ(screen->choice(u("Panel91"))->panel->text(), u("130"));
    EXPECT_EQ(screen->Edit13->echoMode(), QLineEdit::Password);
    ManagerFixture::saveScreen(screen.get(), u("TfmMNG_ENV"));
    // A touch on BitBtn2 saves and closes with mrOk; other tests call BitBtn2Click to save without
    // closing through a touch.
    fingerTouch(screen->BitBtn2);
    EXPECT_EQ(screen->result(), TfmMNG_STD::mrOk);
    EXPECT_EQ(folder.read("KIOSK.ini"), kiosk);
    EXPECT_EQ(folder.read("Morvent.ini"), morvent);
    EXPECT_EQ(QFile(folder.file("Morvent.ini")).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());
    EXPECT_EQ(settings().POINTTYPE, 3);
    EXPECT_EQ(settings().ReceiptPrn, 3);
    EXPECT_EQ(settings().StampType, 1);
    EXPECT_EQ(settings().TouchingID, u("secret-key"));
    // The key loaded as TouchingID must not appear in today's log.
    EXPECT_FALSE(folder.todaysLog().contains(u("secret-key")));
}

// The captions come from the KOREAN.ini tables loaded before the screen is built: Panel9 joins
// MSG30 and MSG31 with a space, giving "Tab font", and Panel38 appends its row number to MSG47,
// giving "Guide3".
TEST_F(SettingsEditor, CaptionsFollowTheLanguageTables)
{
    folder.write("KOREAN.ini", "[MSG_FOOD]\nMSG1=x\n[MSG_COMMON]\nMSG60=Name\nMSG105=Off\nMSG111=On\n"
                               "[DISPLAY_LABEL]\nMSG26=Setup\nMSG30=Tab\nMSG31=font\nMSG47=Guide\nMSG58=Screen\n");
    LoadLanguage(0, 0);
    writeFiles(u(kKioskIni), u(kMorventIni));
    open();
    EXPECT_EQ(screen->Label3->text(), u("Setup"));
    EXPECT_EQ(screen->findChild<QLabel *>(u("Panel9"))->text(), u("Tab font"));
    EXPECT_EQ(screen->findChild<QLabel *>(u("Panel19"))->text(), u("Name font"));
    EXPECT_EQ(screen->findChild<QLabel *>(u("Panel6"))->text(), u("Screen"));
    EXPECT_EQ(screen->findChild<QLabel *>(u("Panel38"))->text(), u("Guide3"));
    EXPECT_EQ(screen->Label4->text(), u("Tab1"));
    // Rows show the language's words from the first opening on, and so do the lists.
    EXPECT_EQ(screen->choice(u("Panel4"))->panel->text(), u("On"));
    // The shared boolean list is rebuilt from MSG105 and MSG111, Off before On.
    EXPECT_EQ(optionLists().COMMON_BOOLEAN_TYPE, QStringList({u("Off"), u("On")}));
}

// Values the screen cannot read are saved in its own form: useVORLA 2 becomes 1, DEFAULT 5 becomes
// 0, TableNoSel "on" becomes 0. The unknown key tableNoSel2 is kept, and the file stays CP949.
TEST_F(SettingsEditor, OtherCodingsAreRewrittenInTheSavesOwn)
{
    writeFiles(
        u("[기타설정]\r\nuseVORLA=2\r\n[언어설정]\r\nDEFAULT=5\r\n[메뉴화면설정]\r\nTableNoSel=on\r\ntableNoSel2=x\r\n"
          "iMenuNameFontSize=big\r\n[대기화면설정]\r\n컨텐츠3=old.avi\r\n"),
        u("[Morvent]\r\nPosNo=1\r\n"));
    open();
    // Field texts that are not numbers save as the defaults checked below: "huge" as size 20,
    // "wide" as width 1024, and an empty height as 600.
    screen->names.size->setText(u("huge"));
    screen->Edit4->setText(u("wide"));
    screen->Edit5->setText(QString());
    // A grouping comma is dropped, so "1,500" is saved as 1500.
    screen->Edit9->setText(u("1,500"));
    screen->BitBtn2Click();
    const IniFile ini(folder.file("KIOSK.ini"));
    EXPECT_EQ(ini.readString(u("기타설정"), u("useVORLA")), u("1"));
    EXPECT_EQ(ini.readString(u("언어설정"), u("DEFAULT")), u("0"));
    EXPECT_EQ(ini.readString(u("메뉴화면설정"), u("TableNoSel")), u("0"));
    EXPECT_EQ(ini.readString(u("메뉴화면설정"), u("tableNoSel2")), u("x")); // not ours: untouched
    EXPECT_EQ(ini.readString(u("메뉴화면설정"), u("iMenuNameFontSize")), u("20"));
    EXPECT_EQ(ini.readString(u("대기화면설정"), u("컨텐츠W")), u("1024"));
    EXPECT_EQ(ini.readString(u("대기화면설정"), u("컨텐츠H")), u("600"));
    EXPECT_EQ(ini.readString(u("기타설정"), u("TAKEOUT_AMOUNT")), u("1500"));
    // BellPort, absent from the file, is written as 0.
    EXPECT_EQ(ini.readString(u("기타설정"), u("BellPort")), u("0"));
    EXPECT_FALSE(ini.isUtf8());
    EXPECT_EQ(kioskSettings().WaitDisplayW, 1024);
    EXPECT_EQ(kioskSettings().SET_TAKEOUT_AMOUNT, 1500);
    // 컨텐츠3 stays in the file, but the reload after the save leaves WaitDisplayString[3] empty.
    EXPECT_TRUE(kioskSettings().WaitDisplayString[3].isEmpty());
}

// Guide texts are kept per language: switching to rb2 writes the Korean texts and empties the
// fields for English. A save with no language checked is refused and writes neither file.
TEST_F(SettingsEditor, LanguagesAndGuideTexts)
{
    writeFiles(u("[언어설정]\r\nuseKOREAN=1\r\n"), u("[Morvent]\r\nPosNo=1\r\n"));
    open();
    screen->edGuide[1]->setText(u("맛을 고르세요"));
    // a radio button takes a touch on its dot or word, not on the blank rest of its box
    QStyleOptionButton radio;
    // The option is filled from the real button so subElementRect finds the dot where the style
    // draws it.
    radio.initFrom(screen->rb2);
    radio.text = screen->rb2->text();
    const QRect dot = screen->rb2->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &radio, screen->rb2);
    fingerTouchAt(screen->rb2, dot.center()); // Korean texts written, English shown
    EXPECT_EQ(kioskKey(u("세트메뉴설정"), u("가이드문구1")), u("맛을 고르세요"));
    EXPECT_TRUE(screen->edGuide[1]->text().isEmpty());
    screen->edGuide[1]->setText(u("Pick a taste"));
    screen->ch_Kor->setChecked(false);
    screen->ch_Eng->setChecked(false);

    const QByteArray before = folder.read("KIOSK.ini");
    // The refusal is logged, KIOSK.ini keeps its bytes, Morvent.ini gains no keys and the screen
    // stays open.
    screen->BitBtn2Click(); // no language: refused
    EXPECT_TRUE(folder.todaysLog().contains(u("언어선택은 한가지 이상이여얗합니다.")));
    EXPECT_EQ(folder.read("KIOSK.ini"), before);
    EXPECT_FALSE(folder.read("Morvent.ini").contains("useStockPoint"));
    EXPECT_TRUE(screen->isVisible());

    screen->ch_Eng->setChecked(true);
    screen->rb_Eng_Def->setChecked(true);
    screen->BitBtn2Click();
    // With only English checked and set as the default, the keys read useKOREAN 0, useENGLISH 1
    // and DEFAULT 1.
    EXPECT_EQ(kioskKey(u("언어설정"), u("useKOREAN")), u("0"));
    EXPECT_EQ(kioskKey(u("언어설정"), u("useENGLISH")), u("1"));
    EXPECT_EQ(kioskKey(u("언어설정"), u("DEFAULT")), u("1"));
    EXPECT_EQ(kioskKey(u("세트메뉴설정"), u("en_가이드문구1")), u("Pick a taste"));
    const TKioskSettings &k = kioskSettings();
    // A single language turns MULTI_LANGUAGE off, and the customer words take the English picture
    // prefix.
    EXPECT_EQ(Words::customer().picturePrefix(), u("en_"));
    EXPECT_FALSE(k.MULTI_LANGUAGE);
    EXPECT_EQ(k.SetMenuString[1], u("맛을 고르세요"));
    EXPECT_EQ(k.en_SetMenuString[1], u("Pick a taste"));
}

// Idle type 2 saves 컨텐츠1 and 컨텐츠2 empty; after reopening, pContent1 shows only the K_DownLoad
// folder path and pContent2 nothing.
TEST_F(SettingsEditor, IdleTypeTwoEmptiesTheFileRows)
{
    writeFiles(u(kKioskIni), u(kMorventIni));
    open();
    // Set after open, because open replaces dialogs.
    dialogs->pickCode = u("2");
    screen->choiceClick(*screen->choice(u("Panel45")));
    screen->BitBtn2Click();
    EXPECT_EQ(kioskKey(u("대기화면설정"), u("컨텐츠1")), QString());
    EXPECT_EQ(kioskKey(u("대기화면설정"), u("컨텐츠2")), QString());
    EXPECT_EQ(kioskKey(u("대기화면설정"), u("WaitDisplayType")), u("2"));
    open();
    EXPECT_TRUE(screen->pContent1->text().endsWith(u("K_DownLoad/")));
    EXPECT_TRUE(screen->pContent2->text().isEmpty());
}

TEST_F(SettingsEditor, DialogsChangeRowsAndPreview)
{
    writeFiles(u(kKioskIni), u(kMorventIni));
    open();
    // The cancel keeps Tag 2, the CASH_MACHINE_TYPE stored in kKioskIni; picking 0 later saves
    // type 0 with useCASH_MACHINE true.
    dialogs->pickCode = QString(); // cancelled: nothing changes
    screen->choiceClick(*screen->choice(u("Panel56")));
    EXPECT_EQ(screen->choice(u("Panel56"))->panel->property("Tag").toInt(), 2);
    dialogs->pickCode = u("0");
    screen->choiceClick(*screen->choice(u("Panel56")));
    EXPECT_EQ(screen->choice(u("Panel56"))->panel->text(), u("Vexa-100"));

    // The scripted font fills the name, size and bold fields and resizes the Label6 preview to 26
    // points.
    screen->fontClick(screen->names);
    EXPECT_EQ(screen->names.name->text(), u("NanumGothic"));
    EXPECT_EQ(screen->names.size->text(), u("26"));
    EXPECT_TRUE(screen->names.bold->isChecked());
    EXPECT_EQ(screen->Label6->font().pointSize(), 26);
    screen->colourClick(screen->Panel18);

    // A movie file is moved into K_DownLoad; one that cannot be placed leaves the row.
    folder.write("incoming/new.avi", "movie");
    // contentClick moves the chosen file into K_DownLoad, leaving nothing at the source, and sets
    // the bare file name as the row's Hint.
    dialogs->file = folder.file("incoming/new.avi");
    screen->contentClick(screen->pContent1);
    EXPECT_EQ(dialogs->title, u("컨텐츠선택"));
    EXPECT_EQ(screen->pContent1->property("Hint").toString(), u("new.avi"));
    EXPECT_TRUE(QFile::exists(folder.file("K_DownLoad/new.avi")));
    EXPECT_FALSE(QFile::exists(folder.file("incoming/new.avi")));
    dialogs->file.clear();                // cancelled
    // DEFAULT_LANGUAGE is 1 only for this call, so the title comes out in English; it is reset to
    // 0 so the later save keeps language 0.
    kioskSettings().DEFAULT_LANGUAGE = 1; // the chooser's title in the staff's language
    screen->contentClick(screen->pContent2);
    kioskSettings().DEFAULT_LANGUAGE = 0;
    EXPECT_EQ(dialogs->title, u("Choose the movie background"));
    EXPECT_EQ(screen->pContent2->property("Hint").toString(), u("back.jpg"));
    // A path that does not exist leaves the row's Hint at back.jpg.
    dialogs->file = folder.file("incoming/missing.jpg");
    screen->contentClick(screen->pContent2);
    EXPECT_EQ(screen->pContent2->property("Hint").toString(), u("back.jpg"));

    screen->Panel50->clicked();
    EXPECT_FALSE(screen->CheckBox1->isChecked());
    ManagerFixture::saveScreen(screen.get(), u("TfmMNG_ENV_changed"));
    // Each listed control must pass customerCanTouch, and the Label6 preview must pass
    // customerSees.
    for (QWidget *w : std::initializer_list<QWidget *>{
             screen->BitBtn2, screen->BitBtn1, screen->BitBtn4, screen->BitBtn3, screen->choice(u("Panel85"))->panel,
             screen->pContent1, screen->edGuide[5], screen->Edit13, screen->names.size, screen->Image2})
        EXPECT_TRUE(customerCanTouch(w));
    EXPECT_TRUE(customerSees(screen->Label6));
    screen->BitBtn2Click();
    const TKioskSettings &k = kioskSettings();
    EXPECT_EQ(k.CASH_MACHINE_TYPE, 0);
    EXPECT_TRUE(k.useCASH_MACHINE);
    EXPECT_EQ(k.sMenuNameFont, u("NanumGothic"));
    EXPECT_EQ(k.cMenuNameFontColor, 0x563412);
    EXPECT_EQ(k.cMenuShapeBorderColor, 8421504);
    // The colour is saved in decimal with blue in the high byte: 0x563412 is 5649426.
    EXPECT_EQ(kioskKey(u("메뉴화면설정"), u("cMenuNameFontColor")), u("5649426"));
    EXPECT_EQ(k.WaitDisplayString[1], u("new.avi"));
}

TEST_F(SettingsEditor, CardSettingsButtonAndEditorButtons)
{
    // Records each editor the screen opens, in order, in place of the real picture and English
    // name editors.
    struct Editors : ISettingsEditors
    {
        QStringList opened;
        void openPictureEditor(QWidget *) override { opened << u("pictures"); }
        void openEnglishNames(QWidget *) override { opened << u("names"); }
    };
    writeFiles(u(kKioskIni), u("[Morvent]\r\nTermNO=T9\r\nGRegNo=111-22-33333\r\n"));
    auto editors = std::make_shared<Editors>();
    // Built directly rather than through open, which takes no editors.
    screen = std::make_unique<TfmMNG_ENV>(nullptr, std::make_shared<ScriptedDialogs>(), editors);
    screen->show();
    ASSERT_TRUE(waitExposed(screen.get()));
    // Edit6 starts from VORLATID in KIOSK.ini; BitBtn3 replaces it with TermNO from Morvent.ini,
    // and Edit7 takes GRegNo with its hyphens removed.
    EXPECT_EQ(screen->Edit6->text(), u("T100"));
    fingerTouch(screen->BitBtn3);
    EXPECT_EQ(screen->Edit6->text(), u("T9"));
    EXPECT_EQ(screen->Edit7->text(), u("1112233333"));
    fingerTouch(screen->BitBtn1);
    fingerTouch(screen->BitBtn4);
    EXPECT_EQ(editors->opened, QStringList({u("pictures"), u("names")}));
    // Closing through the close button writes nothing.
    const QByteArray kiosk = folder.read("KIOSK.ini");
    // Image2 closes with mrCancel and writes nothing to KIOSK.ini.
    fingerTouch(screen->Image2);
    EXPECT_EQ(screen->result(), TfmMNG_STD::mrCancel);
    EXPECT_EQ(folder.read("KIOSK.ini"), kiosk);
}
