// MakeQrBitmap through the library's one export: the BMP bytes, the module picture, the failures,
// and a round trip through an independent decoder (zbarimg).

#include "bmpimage.h"
#include "codepix.h"

#include <gtest/gtest.h>
#include <qrencode.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// "안녕하세요, 주문번호 1234번 김치찌개 2인분 똠양꿍 결제 완료" in CP949; 똠 (8C 63) lies outside EUC-KR.
const std::string kKoreanCp949 =
    "\xBE\xC8\xB3\xE7\xC7\xCF\xBC\xBC\xBF\xE4\x2C\x20\xC1\xD6\xB9\xAE\xB9\xF8\xC8\xA3\x20\x31\x32"
    "\x33\x34\xB9\xF8\x20\xB1\xE8\xC4\xA1\xC2\xEE\xB0\xB3\x20\x32\xC0\xCE\xBA\xD0\x20\x8C\x63\xBE"
    "\xE7\xB2\xE1\x20\xB0\xE1\xC1\xA6\x20\xBF\xCF\xB7\xE1";

// 1,000 printable ASCII characters, mixed case, digits and punctuation.
std::string ThousandAsciiCharacters()
{
    const std::string line = "Order 0042: 2x Kimchi-jjigae, 1x Bibimbap; total 24,000 won. Thanks! ";
    std::string text;
    while (text.size() < 1000)
        text += line;
    text.resize(1000);
    return text;
}

std::string Hex(const std::vector<unsigned char> &bytes)
{
    std::string out;
    char cell[4];
    for (unsigned char b : bytes) {
        std::snprintf(cell, sizeof cell, "%02X ", b);
        out += cell;
    }
    return out;
}

std::vector<unsigned char> FromHex(const char *hex)
{
    std::vector<unsigned char> out;
    for (const char *p = hex; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out.push_back(static_cast<unsigned char>(std::strtoul(std::string(p, 2).c_str(), nullptr, 16)));
        p += 2;
    }
    return out;
}

class CodepixTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "codepix-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    std::string PathOf(const std::string &name) const { return (m_dir / name).string(); }
    bool DirIsEmpty() const { return fs::is_empty(m_dir); }

    // Writes the bitmap and reads it back; fails the test when either step fails.
    BmpImage MakeAndRead(const std::string &text, int red, int green, int blue, int scale,
                         const std::string &name = "qr.bmp")
    {
        BmpImage image;
        const std::string path = PathOf(name);
        EXPECT_EQ(MakeQrBitmap(text.c_str(), red, green, blue, scale, path.c_str()), 1);
        std::string why;
        EXPECT_TRUE(ParseBmp(ReadWholeFile(path), image, why)) << why;
        return image;
    }

    fs::path m_dir;
};

// ---------------------------------------------------------------------------------------------
// Header bytes and sizes of a version-1 symbol (N = 21).

struct WorkedSize
{
    int scale;
    std::size_t fileBytes;
    const char *header; // bytes 0..25: type, sizes, offset, info size, width, height
};

void PrintTo(const WorkedSize &row, std::ostream *os)
{
    *os << "scale " << row.scale;
}

// Bytes 26..53: 1 plane, 24 bits, no compression, image size 0, no resolution, no palette.
constexpr const char *kHeaderTail =
    "01 00 18 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

class WorkedSizes
    : public CodepixTest
    , public ::testing::WithParamInterface<WorkedSize>
{
};

TEST_P(WorkedSizes, HeaderBytesAndFileSize)
{
    const WorkedSize &row = GetParam();
    const std::string path = PathOf("v1.bmp");
    ASSERT_EQ(MakeQrBitmap("1234", 0, 0, 0, row.scale, path.c_str()), 1);
    const std::vector<unsigned char> bytes = ReadWholeFile(path);
    ASSERT_EQ(bytes.size(), row.fileBytes);
    const std::vector<unsigned char> header(bytes.begin(), bytes.begin() + 54);
    const std::vector<unsigned char> expected = FromHex((std::string(row.header) + kHeaderTail).c_str());
    ASSERT_EQ(expected.size(), 54u);
    EXPECT_EQ(Hex(header), Hex(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Version1, WorkedSizes,
    ::testing::Values(
        // Scale 4: W = 84, R = 252, P = 21,168.
        WorkedSize{4, 21222, "42 4D E6 52 00 00 00 00 00 00 36 00 00 00 28 00 00 00 54 00 00 00 AC FF FF FF "},
        // Scale 5: W = 105, R = 316 (315 raised to a multiple of 4), P = 33,180.
        WorkedSize{5, 33234, "42 4D D2 81 00 00 00 00 00 00 36 00 00 00 28 00 00 00 69 00 00 00 97 FF FF FF "},
        // Scale 1: 21 x 21, rows of 64 bytes.
        WorkedSize{1, 1398, "42 4D 76 05 00 00 00 00 00 00 36 00 00 00 28 00 00 00 15 00 00 00 EB FF FF FF "},
        // Scale 0: the two headers alone, width and height 0.
        WorkedSize{0, 54, "42 4D 36 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 00 00 00 00 00 00 00 00 "}),
    [](const auto &info) { return "Scale" + std::to_string(info.param.scale); });

// ---------------------------------------------------------------------------------------------
// The picture: uniform module blocks in the colour on white, as libqrencode lays out the symbol.

struct PictureCase
{
    const char *name;
    std::string text;
    int red, green, blue, scale;
    int expectedModules; // 0: not fixed by the case
};

void PrintTo(const PictureCase &c, std::ostream *os)
{
    *os << c.name;
}

class Picture
    : public CodepixTest
    , public ::testing::WithParamInterface<PictureCase>
{
};

// Format information around the top-left finder, unmasked: error-correction bits and mask.
int FormatBits(const std::function<bool(int, int)> &dark, int n, bool secondCopy)
{
    int bits = 0;
    for (int i = 0; i < 15; ++i) {
        int x, y; // column, row
        if (!secondCopy) {
            if (i <= 5) {
                x = 8;
                y = i;
            } else if (i == 6) {
                x = 8;
                y = 7;
            } else if (i == 7) {
                x = 8;
                y = 8;
            } else if (i == 8) {
                x = 7;
                y = 8;
            } else {
                x = 14 - i;
                y = 8;
            }
        } else if (i < 8) {
            x = n - 1 - i;
            y = 8;
        } else {
            x = 8;
            y = n - 15 + i;
        }
        bits |= int(dark(x, y)) << i;
    }
    return bits ^ 0x5412;
}

TEST_P(Picture, ModulesAreUniformBlocksInTheColourOnWhite)
{
    const PictureCase &c = GetParam();
    const BmpImage image = MakeAndRead(c.text, c.red, c.green, c.blue, c.scale);
    ASSERT_FALSE(HasFailure());

    const unsigned char colour[3] = {static_cast<unsigned char>(c.blue), static_cast<unsigned char>(c.green),
                                     static_cast<unsigned char>(c.red)};
    const unsigned char white[3] = {0xFF, 0xFF, 0xFF};

    ASSERT_EQ(image.height, -image.width) << "square, rows from the top down";
    ASSERT_EQ(image.width % c.scale, 0);
    const int n = image.width / c.scale;
    ASSERT_EQ((n - 17) % 4, 0) << "not a QR Code size: " << n;
    if (c.expectedModules) {
        EXPECT_EQ(n, c.expectedModules);
    }

    // The symbol that libqrencode gives for the same text at level H, 8-bit hint, case kept.
    const std::unique_ptr<QRcode, void (*)(QRcode *)> symbol(
        QRcode_encodeString(c.text.c_str(), 0, QR_ECLEVEL_H, QR_MODE_8, 1), QRcode_free);
    ASSERT_TRUE(symbol);
    ASSERT_EQ(symbol->width, n);

    int wrongBlocks = 0;
    for (int my = 0; my < n; ++my) {
        for (int mx = 0; mx < n; ++mx) {
            const bool dark = symbol->data[my * n + mx] & 1;
            const unsigned char *want = dark ? colour : white;
            bool uniform = true;
            for (int py = my * c.scale; py < (my + 1) * c.scale && uniform; ++py)
                for (int px = mx * c.scale; px < (mx + 1) * c.scale && uniform; ++px)
                    uniform = std::equal(want, want + 3, image.Pixel(px, py));
            if (!uniform && ++wrongBlocks <= 5)
                ADD_FAILURE() << "module (" << mx << ", " << my << ") is not a uniform " << (dark ? "dark" : "white")
                              << " block";
        }
    }
    EXPECT_EQ(wrongBlocks, 0);

    for (int y = 0; y < image.width; ++y)
        for (std::size_t i = 3 * std::size_t(image.width); i < image.rowBytes; ++i)
            ASSERT_EQ(image.Row(y)[i], 0xFF) << "padding of row " << y;

    // Read the symbol back from the picture alone.
    const auto darkAt = [&](int x, int y) {
        return std::equal(colour, colour + 3, image.Pixel(x * c.scale, y * c.scale));
    };
    EXPECT_TRUE(darkAt(0, 0)) << "top-left module (finder pattern)";
    EXPECT_TRUE(std::equal(colour, colour + 3, image.bytes.data() + 54)) << "first pixel bytes";
    const int format = FormatBits(darkAt, n, false);
    EXPECT_EQ(format, FormatBits(darkAt, n, true)) << "both copies of the format information";
    EXPECT_EQ(format >> 13, 2) << "error-correction level H";
}

std::vector<PictureCase> PictureCases()
{
    return {
        {"DigitsVersion1Scale1", "1234", 0, 0, 0, 1, 21},
        // Seven lower-case bytes fill version 1 at level H; the eighth needs version 2. At a lower
        // level, or with the case folded (alphanumeric mode), eight would still fit version 1.
        {"SevenBytesVersion1", "abcdefg", 0x12, 0x34, 0x56, 3, 21},
        {"EightBytesVersion2", "abcdefgh", 0x12, 0x34, 0x56, 3, 25},
        {"ColourLowBytes", "Hello, world", 256 + 0x20, -1, 0x10000 + 0x40, 5, 0},
        {"RedOf256IsZero", "1234", 256, 0, 200, 2, 21},
        {"KoreanCp949", kKoreanCp949, 200, 30, 40, 4, 0},
        {"ThousandAscii", ThousandAsciiCharacters(), 0, 0, 128, 2, 0},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, Picture, ::testing::ValuesIn(PictureCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Round trip through zbarimg (zbar-tools): the decoded bytes are the text's bytes.

struct DecodeCase
{
    const char *name;
    std::string text;
    int red, green, blue;
};

void PrintTo(const DecodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class Decode
    : public CodepixTest
    , public ::testing::WithParamInterface<DecodeCase>
{
};

// Runs zbarimg on the file and returns what it printed on standard output; `status` gets its exit
// status, `errorsPath` its standard error.
std::string RunZbarimg(const std::string &path, const std::string &errorsPath, int &status)
{
    const std::string command = "zbarimg --raw -q -Sbinary '" + path + "' 2>'" + errorsPath + "'";
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return {};
    }
    std::string out;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        out.append(chunk, got);
    status = ::pclose(pipe);
    return out;
}

TEST_P(Decode, ZbarimgReadsBackTheBytes)
{
    const DecodeCase &c = GetParam();
    const int scale = 4;
    const BmpImage image = MakeAndRead(c.text, c.red, c.green, c.blue, scale);
    ASSERT_FALSE(HasFailure());

    const std::string pgm = PathOf("qr.pgm");
    ASSERT_TRUE(WritePgmWithMargin(image, 4 * scale, pgm));
    int status = 0;
    const std::string errors = PathOf("zbarimg.err");
    const std::string decoded = RunZbarimg(pgm, errors, status);
    const std::vector<unsigned char> said = ReadWholeFile(errors);
    ASSERT_EQ(status, 0) << "zbarimg (package zbar-tools) found no code or is missing: "
                         << std::string(said.begin(), said.end());
    // With -Sbinary, --raw prints the data bytes alone, with no line feed after them.
    EXPECT_EQ(decoded, c.text);
}

std::vector<DecodeCase> DecodeCases()
{
    return {
        {"ShortAscii", "Kiosk order 0042, table 7 / Pickup?", 0, 0, 0},
        {"ThousandAscii", ThousandAsciiCharacters(), 0, 0, 0},
        {"KoreanCp949", kKoreanCp949, 0, 0, 0},
        {"KoreanCp949DarkBlue", kKoreanCp949, 10, 20, 120},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, Decode, ::testing::ValuesIn(DecodeCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Same arguments, same file; an existing file is replaced.

TEST_F(CodepixTest, SameArgumentsGiveTheSameFile)
{
    const std::string text = ThousandAsciiCharacters();
    const std::string first = PathOf("first.bmp");
    const std::string second = PathOf("second.bmp");
    ASSERT_EQ(MakeQrBitmap(text.c_str(), 1, 2, 3, 3, first.c_str()), 1);
    ASSERT_EQ(MakeQrBitmap(text.c_str(), 1, 2, 3, 3, second.c_str()), 1);
    const std::vector<unsigned char> a = ReadWholeFile(first);
    EXPECT_GT(a.size(), 54u);
    EXPECT_TRUE(a == ReadWholeFile(second));
    ASSERT_EQ(MakeQrBitmap(text.c_str(), 1, 2, 3, 3, first.c_str()), 1);
    EXPECT_TRUE(a == ReadWholeFile(first));
}

TEST_F(CodepixTest, ExistingFileIsReplacedNotAppended)
{
    const std::string path = PathOf("old.bmp");
    {
        std::ofstream old(path, std::ios::binary);
        old << std::string(100000, 'x');
    }
    ASSERT_EQ(MakeQrBitmap("1234", 0, 0, 0, 1, path.c_str()), 1);
    const std::vector<unsigned char> bytes = ReadWholeFile(path);
    ASSERT_EQ(bytes.size(), 1398u);
    EXPECT_EQ(bytes[0], 'B');
}

// ---------------------------------------------------------------------------------------------
// Failures: result 0, nothing created, no crash.

struct BadCase
{
    const char *name;
    const char *text; // may be null
    int scale;
    const char *path; // null, "", "@dir" for the test folder itself, or a name inside it
};

void PrintTo(const BadCase &c, std::ostream *os)
{
    *os << c.name;
}

class BadInput
    : public CodepixTest
    , public ::testing::WithParamInterface<BadCase>
{
};

const std::string &TooLongText()
{
    static const std::string text(1274, 'a'); // version 40 at level H holds 1,273 bytes
    return text;
}

TEST_P(BadInput, ReturnsZeroAndCreatesNothing)
{
    const BadCase &c = GetParam();
    std::string path;
    const char *pathArg = nullptr;
    if (c.path) {
        path = std::string(c.path) == "@dir" ? m_dir.string() : (*c.path ? PathOf(c.path) : "");
        pathArg = path.c_str();
    }
    EXPECT_EQ(MakeQrBitmap(c.text, 0, 0, 0, c.scale, pathArg), 0);
    EXPECT_TRUE(DirIsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInput,
                         ::testing::Values(BadCase{"NullText", nullptr, 4, "qr.bmp"},
                                           BadCase{"EmptyText", "", 4, "qr.bmp"},
                                           BadCase{"TextBeyondVersion40H", TooLongText().c_str(), 1, "qr.bmp"},
                                           BadCase{"NegativeScale", "1234", -1, "qr.bmp"},
                                           BadCase{"MostNegativeScale", "1234", INT_MIN, "qr.bmp"},
                                           BadCase{"LargestIntScale", "1234", INT_MAX, "qr.bmp"},
                                           // 21 x 1802 = 37,842 pixels: 54 + P passes 2^32 - 1 (scale 1801 still fits).
                                           BadCase{"ScaleBeyond32BitSize", "1234", 1802, "qr.bmp"},
                                           BadCase{"NullPath", "1234", 4, nullptr}, BadCase{"EmptyPath", "1234", 4, ""},
                                           BadCase{"MissingFolder", "1234", 4, "no/such/folder/qr.bmp"},
                                           BadCase{"PathIsAFolder", "1234", 4, "@dir"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A text longer than any symbol holds is refused from its first 7,090 bytes: here the bytes
// after 8,000 digits are an unreadable page, which reading the whole text would touch.
TEST_F(CodepixTest, TextLongerThanAnySymbolIsRefusedWithoutReadingItAll)
{
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t readable = ((8000 + page - 1) / page) * page;
    void *area = mmap(nullptr, readable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    char *bytes = static_cast<char *>(area);
    ASSERT_EQ(mprotect(bytes + readable, page, PROT_NONE), 0);
    std::memset(bytes, '7', readable);
    const char *text = bytes + readable - 8000;
    const std::string path = PathOf("long.bmp");
    EXPECT_EXIT(std::exit(MakeQrBitmap(text, 0, 0, 0, 1, path.c_str()) == 0 ? 0 : 1), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(DirIsEmpty());
    munmap(area, readable + page);
}

TEST_F(CodepixTest, LockedFileIsRefusedAndKeptAsItWas)
{
    const std::string path = PathOf("locked.bmp");
    {
        std::ofstream old(path, std::ios::binary);
        old << "keep";
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(MakeQrBitmap("1234", 0, 0, 0, 4, path.c_str()), 0);
    ::close(fd);
    const std::vector<unsigned char> bytes = ReadWholeFile(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "keep");
}

// A write that stops part way (here at a file size limit of 4,096 bytes) over a longer old
// file: result 0, and the file holds the bytes written, nothing of the old file behind them.
TEST_F(CodepixTest, WriteStoppedPartWayLeavesOnlyWhatWasWritten)
{
    const std::string path = PathOf("cut.bmp");
    {
        std::ofstream old(path, std::ios::binary);
        old << std::string(100000, 'x');
    }
    const auto child = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        // scale 4 on a version-1 symbol: 21,222 bytes, far past the limit
        if (MakeQrBitmap("1234", 0, 0, 0, 4, path.c_str()) != 0)
            return 3;
        const std::vector<unsigned char> bytes = ReadWholeFile(path);
        if (bytes.size() != 4096)
            return 4;
        if (bytes[0] != 'B' || bytes[1] != 'M' || std::count(bytes.begin(), bytes.end(), 'x') != 0)
            return 5;
        return 0;
    };
    EXPECT_EXIT(std::exit(child()), ::testing::ExitedWithCode(0), "");
}

TEST_F(CodepixTest, FailedWriteReturnsZero)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    EXPECT_EQ(MakeQrBitmap("1234", 0, 0, 0, 4, "/dev/full"), 0);
}

} // namespace
