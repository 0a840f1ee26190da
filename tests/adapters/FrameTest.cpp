#include "StandinFolder.h"

#include "adapters/AnsiField.h"
#include "adapters/ClientLibrary.h"
#include "adapters/TavrinAdapter.h"
#include "adapters/VanAdapter.h"
#include "core/runtime/Cp949.h"

#include <gtest/gtest.h>

namespace {

QByteArray enc(const char *utf8)
{
    return cp949::encode(QString::fromUtf8(utf8));
}

struct CutCase
{
    const char *text;
    int start;
    int width;
    const char *expected;
};

// "갂" is 0x81 0x41: its second byte looks like 'A', so positions must be found by scanning.
// clang-format off
const CutCase kCuts[] = {
    {"ABCDEF", 1, 3, "BCD"},
    {"AB가나", 0, 3, "AB가"},        // 가 starts inside the field: it stays whole
    {"AB가나", 3, 2, "나"},          // the second half of 가 belongs to the field before
    {"A갂B", 0, 2, "A갂"},
    {"A갂B", 2, 2, "B"},            // byte 2 is 'A'-like trail byte of 갂, not a character
    {"ABC", 2, 10, "C"},            // beyond the answer: what is there
    {"ABC", 5, 2, ""},
};
// clang-format on

} // namespace

TEST(AnsiField, CutsAtByteEdgesKeepingDoubleByteCharactersWithTheirStart)
{
    for (const CutCase &c : kCuts) {
        EXPECT_EQ(ansi::cutField(enc(c.text), c.start, c.width), enc(c.expected))
            << c.text << " @" << c.start << "+" << c.width;
    }
    EXPECT_EQ(ansi::left(QStringLiteral("ABC신한카드법인"), 12), QStringLiteral("ABC신한카드법"));
    EXPECT_EQ(ansi::mid(QStringLiteral("0123456789AB"), 7, 6), QStringLiteral("6789AB"));
}

TEST(AnsiField, MinimumWidthsArePaddedNeverCut)
{
    EXPECT_EQ(ansi::zeroPad(12000, 9), QStringLiteral("000012000"));
    EXPECT_EQ(ansi::zeroPad(1234567890, 9), QStringLiteral("1234567890"));
    EXPECT_EQ(ansi::zeroPad(-5, 9), QStringLiteral("-000000005"));
    EXPECT_EQ(ansi::padRight(QStringLiteral("가1"), 5), QStringLiteral("가1  ")); // 3 bytes + 2 blanks
    EXPECT_EQ(ansi::padRight(QStringLiteral("123456"), 4), QStringLiteral("123456"));
    EXPECT_EQ(ansi::zeroPadText(QStringLiteral("12x"), 9), QStringLiteral("000000000"));
    // a header field keeps its exact width, even when a double-byte character would be split
    EXPECT_EQ(ansi::fixed(QStringLiteral("AB"), 4), QStringLiteral("AB  "));
    EXPECT_EQ(ansi::fixed(QStringLiteral("ABC가"), 4), QStringLiteral("ABC "));
    EXPECT_EQ(ansi::trim(QStringLiteral(" \t12 \x01")), QStringLiteral("12"));
}

TEST(ClientLibrary, WindowsNamesMapUnderTheProgramFolder)
{
    TestProgramFolder folder;
    const struct
    {
        const char *windows;
        const char *relative;
    } cases[] = {
        {"C:\\NICEVCAT\\NVCAT.dll", "NICEVCAT/libNVCAT.so"},
        {"C:\\KOVAN\\VPOS_Client.dll", "KOVAN/libVPOS_Client.so"},
        {"WIN4POS\\Win4POSDll.dll", "WIN4POS/libWin4POSDll.so"},
        {"tavrinlink.dll", "libtavrinlink.so"},
        {"ksnetcomm.dll", "libksnetcomm.so"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClientLibrary::pathFor(QString::fromLatin1(c.windows)), folder.file(QString::fromLatin1(c.relative)));
}

TEST(ClientLibrary, MissingGarbageOrIncompleteLibraryIsAFailedLoad)
{
    StandinFolder folder;
    ClientLibrary nice(QStringLiteral("C:\\NICEVCAT\\NVCAT.dll"));
    EXPECT_FALSE(nice.load({QStringLiteral("NICEVCAT")})); // missing
    folder.write(QStringLiteral("NICEVCAT/libNVCAT.so"), "not a library");
    EXPECT_FALSE(nice.load({QStringLiteral("NICEVCAT")})); // garbage
    folder.installNice();
    EXPECT_FALSE(nice.load({QStringLiteral("NICEVCAT"), QStringLiteral("NoSuchExport")}));
    EXPECT_FALSE(nice.isLoaded());
    EXPECT_FALSE(nice.unload());
    ASSERT_TRUE(nice.load({QStringLiteral("NICEVCAT")}));
    EXPECT_NE(nice.symbol("NICEVCAT"), nullptr);
    EXPECT_TRUE(nice.unload());
    EXPECT_FALSE(nice.unload());
}

TEST(ClientLibrary, TwoHoldersOfOneLibraryEachKeepItUntilTheyLetGo)
{
    StandinFolder folder;
    folder.installNice();
    const QString name = QStringLiteral("C:\\NICEVCAT\\NVCAT.dll");
    ClientLibrary dialog(name), reversal(name);
    EXPECT_FALSE(ClientLibrary::loadedInProcess(name));
    ASSERT_TRUE(dialog.load({QStringLiteral("NICEVCAT")}));
    ASSERT_TRUE(reversal.load({QStringLiteral("NICEVCAT")}));
    EXPECT_TRUE(reversal.unload());
    EXPECT_TRUE(ClientLibrary::loadedInProcess(name)); // the dialog's hold stays
    EXPECT_NE(dialog.symbol("NICEVCAT"), nullptr);
    EXPECT_TRUE(dialog.unload());
    EXPECT_FALSE(ClientLibrary::loadedInProcess(name));
}

TEST(VanDispatch, VangbSelectsTheAdapter)
{
    EXPECT_EQ(newVanExchange(10)->network(), VanNetwork::Tavrin);
    EXPECT_EQ(newVanExchange(3)->network(), VanNetwork::NICE);
    for (int none : {0, 5, 7, 8, 13, -1}) {
        EXPECT_EQ(newVanExchange(none), nullptr) << none;
        EXPECT_FALSE(hasVanNetwork(none)) << none;
    }
    EXPECT_EQ(vanNetworkFor(16), VanNetwork::KIS);
    EXPECT_FALSE(newVanExchange(10)->loadsPerRun());
    EXPECT_TRUE(newVanExchange(3)->loadsPerRun());
}

TEST(VanDispatch, StartUpLoadsTavrinOnlyAndReportsAMissingLibrary)
{
    StandinFolder folder;
    EXPECT_TRUE(VanClientStartUp(3)); // nothing to load at start-up
    EXPECT_FALSE(VanClientStartUp(10));
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("Tavrin모듈로드실패..신용카드결제가 제한될 수 있습니다.")));

    // a library without the exchange export does not count as loaded
    folder.install(StandinFolder::kTavrin, NICE_STANDIN);
    EXPECT_FALSE(VanClientStartUp(10));

    folder.installTavrin();
    ASSERT_TRUE(VanClientStartUp(10));
    EXPECT_EQ(folder.read(QStringLiteral("libtavrinlink.run")), QByteArray("TavrinDaemonRun\n"));
    VanClientShutDown(10);
    EXPECT_FALSE(ClientLibrary::loadedInProcess(QStringLiteral("tavrinlink.dll")));
}

// What an answer says of its amount: nothing, a number (leading zeros and thousands separators
// as the networks write them), or something that is no amount.
TEST(AnsweredAmount, ReadsWhatTheNetworksWriteAndNothingElse)
{
    const struct
    {
        const char *text;
        bool said, readable;
        qint64 won;
    } cases[] = {
        {"", false, false, 0},
        {"   ", false, false, 0},
        {"9000", true, true, 9000},
        {"000009000", true, true, 9000},
        {" 12,000 ", true, true, 12000},
        {"1,234,567", true, true, 1234567},
        {"0", true, true, 0},
        {"8,5OO", true, false, 0},
        {"12,00", true, false, 0},
        {"-9000", true, false, 0},
        {"9000.5", true, false, 0},
        {"1234567890123456", true, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const AnsweredAmount a = readAnsweredAmount(QString::fromLatin1(c.text));
        EXPECT_EQ(a.said, c.said);
        EXPECT_EQ(a.readable, c.readable);
        EXPECT_EQ(a.won, c.won);
    }
    EXPECT_FALSE(readAnsweredAmount(QString()).differsFrom(9000)); // not said: nothing to hold it to
    EXPECT_FALSE(readAnsweredAmount(QStringLiteral("009000")).differsFrom(9000));
    EXPECT_TRUE(readAnsweredAmount(QStringLiteral("8500")).differsFrom(9000));
    EXPECT_TRUE(readAnsweredAmount(QStringLiteral("8,5OO")).differsFrom(9000));
}
