#include "core/text/Common.h"
#include "core/runtime/Cp949.h"
#include "core/devices/Frames.h"

#include <gtest/gtest.h>

TEST(Frames, CashCommandLineOfTheReset)
{
    TCASH_MACHINE cmd = cashCommand("$01", {"1", "1", "1", "1"});
    EXPECT_EQ(cashCommandLine(cmd, "\r\n"), QString("$01,4,1,1,1,1\r\n"));

    // Only PARAM_CNT parameters go out, and never more than nine.
    cmd.COMM = "$04";
    cmd.PARAM_CNT = 2;
    cmd.setParam(1, "1000");
    EXPECT_EQ(cashCommandLine(cmd, "\r\n"), QString("$04,2,1000,1\r\n"));
    cmd.PARAM_CNT = 0;
    EXPECT_EQ(cashCommandLine(cmd, "\r\n"), QString("$04,0\r\n"));
    cmd.PARAM_CNT = 12;
    EXPECT_EQ(cashCommandLine(cmd, "\r\n").count(','), 10);
}

TEST(Frames, Len5FrameCountsCharactersBeforeConversion)
{
    const QByteArray ascii = Len5Frame("123456789012");
    EXPECT_EQ(ascii, QByteArray("\x02"
                                "00012"
                                "123456789012"));

    // Korean text: the header counts 5 characters, the wire carries 2 bytes for each hangul.
    const QString payload = QString::fromUtf8(";김치찌개;");
    const QByteArray frame = Len5Frame(payload);
    EXPECT_EQ(frame.left(6), QByteArray("\x02"
                                        "00006"));
    EXPECT_EQ(frame.mid(6), cp949::encode(payload));
    EXPECT_EQ(frame.size(), 6 + 10);

    // A character outside the BMP is one character, not two UTF-16 halves.
    const QString emoji = QStringLiteral("a") + QString::fromUcs4(U"\U0001F35C") + QStringLiteral("b");
    EXPECT_EQ(Len5Frame(emoji).left(6), QByteArray("\x02"
                                                   "00003"));
    EXPECT_EQ(Len5Frame(QString::fromUcs4(U"\U0001F35C").repeated(99999)).left(6), QByteArray("\x02"
                                                                                              "99999"));

    EXPECT_EQ(Len5Frame(QString()), QByteArray("\x02"
                                               "00000"));
    EXPECT_EQ(Len5Frame(QString(99999, 'x')).left(6), QByteArray("\x02"
                                                                 "99999"));
    EXPECT_TRUE(Len5Frame(QString(100000, 'x')).isEmpty()); // five digits cannot say it
}

TEST(Frames, KitchenJobAndNoticePayloads)
{
    EXPECT_EQ(kitchenJobPayload(3, "01", "TICKET", "2"), QString(";befKitPrn;3;01;1;TICKET;2;"));
    EXPECT_EQ(orderNoticePayload("01", "0042"), QString(";TableUp;01;0042;0;;;;;;;"));
    EXPECT_EQ(orderNoticePayloadWithTotal("01", "0042", 15500), QString(";TableUp;01;0042;15500;;;;;;;"));
}

TEST(Frames, FrameSafeTextKeepsFieldsWhole)
{
    const QString name = QString::fromUtf8("떡볶이;곱빼기");
    const QString safe = frameSafeText(name);
    EXPECT_EQ(safe, QString::fromUtf8("떡볶이；곱빼기"));
    EXPECT_FALSE(safe.contains(';'));
    // The full-width semicolon survives CP949 both ways.
    EXPECT_EQ(cp949::decode(cp949::encode(safe)), safe);
    EXPECT_TRUE(cp949::encode(QString(QChar(0xFF1B))) == QByteArray("\xA3\xBB"));

    // A ticket built from the safe name is cut by a receiver into the intended fields.
    const QString job = kitchenJobPayload(1, "01", safe + " x1", "0").mid(1);
    EXPECT_EQ(cutField(job, 5, ';'), safe + " x1");
    EXPECT_EQ(cutField(job, 6, ';'), QString("0"));
}

TEST(Frames, NamesPrintOnOneLine)
{
    const struct
    {
        const char16_t *name, *line;
    } cases[] = {
        {u"Cheese\nBurger", u"Cheese Burger"}, // a spreadsheet cell with Alt+Enter
        {u"A\r\nB", u"A  B"},
        {u"\x1b@Kimbap", u" @Kimbap"}, // ESC would start a printer command
        {u"\x1d!\x11"
         u"Big",
         u" ! Big"}, // (a hex escape would swallow the B)
        {u"Tab\there\x7f\x85", u"Tab here  "},
        {u"\u2028line", u" line"},
        {u"김밥;곱빼기", u"김밥;곱빼기"}, // nothing else changes
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(singleLineName(name), QString::fromUtf16(c.line)) << name.toStdString();
    }
    // Frames take the one-line name too, with the field separator made safe.
    EXPECT_EQ(frameSafeText(QStringLiteral("A;\nB")), QString::fromUtf8("A； B"));
}

TEST(Frames, CutField)
{
    struct Case
    {
        const char *text;
        int n;
        const char *want;
    };
    // clang-format off
    const Case cases[] = {
        {"a;b;c;", 1, "a"}, {"a;b;c;", 3, "c"}, {"a;b;c", 3, ""}, {"a;;c;", 2, ""},
        {";x;", 1, ""}, {";x;", 2, "x"}, {"", 1, ""}, {"a;", 0, ""}, {"a;", 2, ""},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(cutField(c.text, c.n, ';'), QString(c.want)) << c.text << " field " << c.n;
}

#include "core/settings/Settings.h"
#include "core/devices/DevicePorts.h"
#include "core/devices/DeviceSettings.h"

TEST(DevicePorts, SettingsGiveThePortsAndTheTestOverrideWins)
{
    resetSettings();
    qunsetenv("KIOSK_CASH_PORT");
    qunsetenv("KIOSK_NOTICE_PORT");
    EXPECT_EQ(cashLinkConfigFromSettings().port, 9010);
    EXPECT_EQ(orderNoticeConfigFromSettings().port, 17856);
    settings().KitCommPort = 0; // unusable value: the fixed port
    EXPECT_EQ(DevicePorts::kitchenPrinterPort(settings().KitCommPort), 10101);
    qputenv("KIOSK_CASH_PORT", "41234");
    qputenv("KIOSK_NOTICE_PORT", "not a port");
    EXPECT_EQ(cashLinkConfigFromSettings().port, 41234);
    EXPECT_EQ(orderNoticeConfigFromSettings().port, 17856);
    qunsetenv("KIOSK_CASH_PORT");
    qunsetenv("KIOSK_NOTICE_PORT");
    settings().setKitCommIP(3, "127.0.0.3");
    settings().useKitComm = true;
    const NetKitchenConfig k = netKitchenConfigFromSettings();
    EXPECT_TRUE(k.useKitComm);
    EXPECT_EQ(k.kitCommIP[2], QString("127.0.0.3"));
    EXPECT_TRUE(k.kitCommIP[0].isEmpty());
    resetSettings();
}
