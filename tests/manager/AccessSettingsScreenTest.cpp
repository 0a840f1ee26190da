// The barrier-free mode's entries of the settings screen: shown from KIOSK.ini's [ACCESS],
// changed by touches and keys as staff do, saved with the screen's other settings and read back
// as the kiosk reads them at start; a bad value is refused with its reason and nothing written.
#include "ManagerFixture.h"
#include "support/Finger.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include "core/settings/AccessSettings.h"
#include "core/settings/IniFile.h"
#include "manager/settings/TfmMNG_ENV.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Action indexes of the keypad table (the order of the settings' keys).
enum { kUp, kDown, kLeft, kRight, kOk, kBack, kHelp, kRepeat, kLouder, kSofter, kSpeed, kStart };

const char *const kKioskIni = "[언어설정]\r\nuseKOREAN=1\r\nuseENGLISH=1\r\nDEFAULT=0\r\n"
                              "[ACCESS]\r\nUse=0\r\nBandTop=0.4\r\nTextScale=200\r\nContrast=0\r\n"
                              "VoiceSpeed=20\r\nVoiceVolume=70\r\nKeyHelp=F3\r\n";

struct AccessSettingsScreen
    : ::testing::Test
    , ManagerFixture
{
    void SetUp() override
    {
        folder.write("KIOSK.ini", kKioskIni);
        folder.write("Morvent.ini", "[Morvent]\r\nPosNo=1\r\n");
        GetiniInfo();
        screen = std::make_unique<TfmMNG_ENV>();
        screen->show();
        ASSERT_TRUE(waitExposed(screen.get()));
    }
    // Types text into a field as staff do: touch it, clear it, type.
    static void type(QLineEdit *field, const QString &text)
    {
        fingerTouch(field);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    // Touches a key field and presses a key of the keypad on it.
    void pressKey(int action, Qt::Key key)
    {
        fingerTouch(screen->edKey[action]);
        QTest::keyClick(screen->edKey[action], key);
    }
    TAccessSettings readBack() const
    {
        TAccessSettings a;
        readAccessIni(IniFile(folder.file("KIOSK.ini")), a);
        return a;
    }
    std::unique_ptr<TfmMNG_ENV> screen;
};

} // namespace

TEST_F(AccessSettingsScreen, ChangedByTouchAndKeysSavedAndReadBackAsTheKioskReadsThem)
{
    // what the file holds, the keys it leaves out at their defaults
    EXPECT_FALSE(screen->chAccess->isChecked());
    EXPECT_EQ(screen->edBandTop->text(), u("0.4"));
    EXPECT_EQ(screen->edVoiceSpeed->text(), u("20"));
    EXPECT_EQ(screen->edVoiceVolume->text(), u("70"));
    EXPECT_EQ(screen->edKey[kHelp]->text(), u("F3"));
    EXPECT_EQ(screen->edKey[kUp]->text(), u("Up"));
    EXPECT_EQ(screen->edKey[kBack]->text(), u("Escape"));
    for (QWidget *w :
         std::initializer_list<QWidget *>{screen->chAccess, screen->edBandTop, screen->edVoiceSpeed,
                                          screen->edVoiceVolume, screen->edKey[kUp], screen->edKey[kStart]})
        EXPECT_TRUE(customerCanTouch(w)) << w->objectName().toStdString();
    for (const char *caption : {"capAccess", "capBandTop", "capVoiceSpeed", "capVoiceVolume", "capKey0", "capKey11"})
        EXPECT_TRUE(customerSees(screen->findChild<QWidget *>(QString::fromLatin1(caption)))) << caption;

    fingerTouchAt(screen->chAccess, QPoint(14, screen->chAccess->height() / 2));
    type(screen->edBandTop, u("0.55"));
    type(screen->edVoiceSpeed, u("-35"));
    type(screen->edVoiceVolume, u("100"));
    pressKey(kOk, Qt::Key_Enter);       // the keypad's own Enter; the screen stays open
    pressKey(kBack, Qt::Key_Backspace); // no key for leaving
    pressKey(kRepeat, Qt::Key_Space);
    pressKey(kStart, Qt::Key_F11);
    pressKey(kSpeed, Qt::Key_Shift); // a modifier alone names no key
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(screen->edKey[kOk]->text(), u("Enter"));
    EXPECT_EQ(screen->edKey[kBack]->text(), QString());
    EXPECT_EQ(screen->edKey[kRepeat]->text(), u("Space"));
    EXPECT_EQ(screen->edKey[kSpeed]->text(), u("*"));
    ManagerFixture::saveScreen(screen.get(), u("TfmMNG_ENV_access"));

    fingerTouch(screen->BitBtn2);
    ASSERT_EQ(screen->result(), TfmMNG_STD::mrOk) << folder.todaysLog().toStdString();

    const TAccessSettings a = readBack();
    EXPECT_TRUE(a.Use);
    EXPECT_DOUBLE_EQ(a.BandTop, 0.55);
    EXPECT_EQ(a.VoiceSpeed, -35);
    EXPECT_EQ(a.VoiceVolume, 100);
    EXPECT_EQ(a.TextScale, 200); // not on the screen: kept
    EXPECT_FALSE(a.Contrast);
    const std::array<QString, TAccessSettings::kKeyCount> keys = {u("Up"),    u("Down"), u("Left"), u("Right"),
                                                                  u("Enter"), QString(), u("F3"),   u("Space"),
                                                                  u("+"),     u("-"),    u("*"),    u("F11")};
    EXPECT_EQ(a.Keys, keys);
    // the same in memory at once, as the screen's other settings are
    EXPECT_TRUE(accessSettings().Use);
    EXPECT_DOUBLE_EQ(accessSettings().BandTop, 0.55);
    EXPECT_EQ(accessSettings().Keys, keys);
    // a key still at its default stays out of the file; the other sections are kept
    const IniFile ini(folder.file("KIOSK.ini"));
    EXPECT_FALSE(ini.hasKey(u("ACCESS"), u("KeyUp")));
    EXPECT_EQ(ini.readString(u("ACCESS"), u("KeyStart")), u("F11"));
    EXPECT_EQ(ini.readString(u("언어설정"), u("useENGLISH")), u("1"));
}

TEST_F(AccessSettingsScreen, ASaveWithoutChangesKeepsTheSectionByteForByte)
{
    // the screen's other keys the short file lacks are added after it; the section stays
    auto section = [this] {
        const QByteArray all = folder.read("KIOSK.ini");
        const qsizetype from = all.indexOf("[ACCESS]");
        return from < 0 ? QByteArray() : all.mid(from, all.indexOf("\r\n[", from) - from);
    };
    const QByteArray before = section();
    ASSERT_TRUE(before.endsWith("KeyHelp=F3\r\n"));
    fingerTouch(screen->BitBtn2);
    ASSERT_EQ(screen->result(), TfmMNG_STD::mrOk);
    EXPECT_EQ(section(), before);
}

const char *const kBandRange =
    "조작 영역의 위쪽 끝은 화면 높이의 0.2에서 0.6 사이로 정하십시오. 주문 화면의 버튼과 메뉴가"
    " 그 아래에 들어가야 합니다.";

struct BadValue
{
    const char *name;
    std::function<void(AccessSettingsScreen &)> change;
    const char *message; // the reason shown
};

void PrintTo(const BadValue &b, std::ostream *os)
{
    *os << b.name;
}

class AccessSettingsRefused
    : public AccessSettingsScreen
    , public ::testing::WithParamInterface<BadValue>
{
};

TEST_P(AccessSettingsRefused, WithItsReasonAndNothingWritten)
{
    const QByteArray kiosk = folder.read("KIOSK.ini"), morvent = folder.read("Morvent.ini");
    GetParam().change(*this);
    fingerTouch(screen->BitBtn2);
    EXPECT_TRUE(folder.todaysLog().contains(u(GetParam().message))) << folder.todaysLog().toStdString();
    EXPECT_TRUE(screen->isVisible());
    EXPECT_NE(screen->result(), TfmMNG_STD::mrOk);
    EXPECT_EQ(folder.read("KIOSK.ini"), kiosk);
    EXPECT_EQ(folder.read("Morvent.ini"), morvent);
    EXPECT_DOUBLE_EQ(accessSettings().BandTop, 0.4);
    EXPECT_EQ(accessSettings().Keys[kHelp], u("F3"));
}

INSTANTIATE_TEST_SUITE_P(
    AccessSettingsScreen, AccessSettingsRefused,
    ::testing::Values(BadValue{"BandAboveItsRange", [](auto &t) { t.type(t.screen->edBandTop, u("0.9")); }, kBandRange},
                      // the order screen's keys and items need the room below 0.6
                      BadValue{"BandLowerThanTheLayoutTakes", [](auto &t) { t.type(t.screen->edBandTop, u("0.65")); },
                               kBandRange},
                      BadValue{"BandBelowItsRange", [](auto &t) { t.type(t.screen->edBandTop, u("0.1")); }, kBandRange},
                      BadValue{"BandNotANumber", [](auto &t) { t.type(t.screen->edBandTop, u("half")); }, kBandRange},
                      BadValue{"SpeedTooFast", [](auto &t) { t.type(t.screen->edVoiceSpeed, u("101")); },
                               "음성 속도는 -100에서 100 사이로 정하십시오."},
                      BadValue{"SpeedNotANumber", [](auto &t) { t.type(t.screen->edVoiceSpeed, u("fast")); },
                               "음성 속도는 -100에서 100 사이로 정하십시오."},
                      BadValue{"VolumeBelowNothing", [](auto &t) { t.type(t.screen->edVoiceVolume, u("-1")); },
                               "음성 크기는 0에서 100 사이로 정하십시오."},
                      BadValue{"OneKeyForTwoActions", [](auto &t) { t.pressKey(kHelp, Qt::Key_Up); },
                               "한 키가 두 동작에 정해져 있습니다: \"Up\" (위, 도움말)"},
                      // the keypad's Enter is the same key as Return, which OK has
                      BadValue{"EnterBesideReturn", [](auto &t) { t.pressKey(kStart, Qt::Key_Enter); },
                               "한 키가 두 동작에 정해져 있습니다: \"Enter\" (확인, 시작)"},
                      BadValue{"ANameQtDoesNotKnow", [](auto &t) { t.screen->edKey[kLeft]->setText(u("Foo")); },
                               "알 수 없는 키입니다: \"Foo\" (왼쪽)"}),
    [](const auto &info) { return std::string(info.param.name); });

// Under the keys the screen says how high above the floor the band's top typed lies on the
// mounting set: 600 mm + (1 - band) x 1,210 mm by default, the file's mounting when it has one.
TEST_F(AccessSettingsScreen, SaysTheHeightTheBandTopGivesOnTheMounting)
{
    auto *line = screen->findChild<QLabel *>(QStringLiteral("lBandHeight"));
    ASSERT_TRUE(line);
    EXPECT_TRUE(customerSees(line));
    struct Case
    {
        const char *band;
        const char *height; // "" for a band the screen refuses
    };
    // clang-format off
    const Case cases[] = {
        {"0.4", "1,326 mm"},
        {"0.5", "1,205 mm"},
        {"0.6", "1,084 mm"},
        {"0.7", ""},
    };
    // clang-format on
    for (const Case &c : cases) {
        type(screen->edBandTop, u(c.band));
        SCOPED_TRACE(c.band);
        if (*c.height) {
            EXPECT_TRUE(line->text().contains(u(c.height))) << line->text().toStdString();
            EXPECT_TRUE(line->text().contains(u("600 mm"))) << line->text().toStdString();
            EXPECT_TRUE(captionFits(line));
        } else {
            EXPECT_FALSE(line->text().contains(u(" mm above")) || line->text().contains(u("바닥에서 1")))
                << line->text().toStdString();
        }
    }

    // another stand set in the file (its band 0.4)
    screen.reset();
    folder.write("KIOSK.ini", QByteArray(kKioskIni) + "ScreenBottomMm=700\r\nScreenHeightMm=1000\r\n");
    GetiniInfo();
    screen = std::make_unique<TfmMNG_ENV>();
    screen->show();
    ASSERT_TRUE(waitExposed(screen.get()));
    line = screen->findChild<QLabel *>(QStringLiteral("lBandHeight"));
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->text().contains(u("1,300 mm"))) << line->text().toStdString(); // 700 + 0.6 x 1,000
}
