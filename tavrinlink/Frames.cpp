/*
 * Builds and reads the bridge's frames: STX, a four-digit length, the rest of a 68-byte header
 * closed by FS, then FS-separated fields and ETX. SplitAtFs turns a frame into byte ranges, and
 * the cash-receipt check, the log masking and IdentifyingFields read those ranges by index, so
 * field 0 runs up to the first FS. BuildErrorAnswer reuses the request's header, changes its
 * message type to an answer type and appends a code and three texts. It writes the length digits
 * last, once the frame's size is known. Wipe clears buffers that held frames.
 */
#include "Frames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tavrin {

namespace {

// Texts of the error answers, CP949 bytes.
#define NAEBU_ORYU "\xB3\xBB\xBA\xCE\xBF\xC0\xB7\xF9"      // internal error
#define JEOMGEOM_YOMANG "\xC1\xA1\xB0\xCB\xBF\xE4\xB8\xC1" // check requested
#define JAEGEORAE_YOMANG "\xC0\xE7\xB0\xC5\xB7\xA1\xBF\xE4\xB8\xC1"

// One row per error code; BuildErrorAnswer picks row code-1 and writes the three texts as three
// FS-separated fields after the code.
struct ErrorText
{
    const char *text1, *text2, *text3;
};

// clang-format off
const ErrorText kErrorTexts[9] = {
    {NAEBU_ORYU "(1)", "Registry", "Daemon" JEOMGEOM_YOMANG},
    {NAEBU_ORYU "(2)", "OpenMutex", ""},
    {NAEBU_ORYU "(3)", "Mutex", "Daemon" JEOMGEOM_YOMANG},
    {NAEBU_ORYU "(4)", "MapView", "Daemon" JEOMGEOM_YOMANG},
    {NAEBU_ORYU "(5)", "Timeout", "Daemon" JEOMGEOM_YOMANG},
    {NAEBU_ORYU "(6)", "\xBF\xE4\xC3\xBB\xB5\xA5\xC0\xCC\xC5\xCD\xBF\xC0\xB7\xF9", JAEGEORAE_YOMANG},
    {NAEBU_ORYU "(7)", "\xC0\xC0\xB4\xE4\xB5\xA5\xC0\xCC\xC5\xCD\xBF\xC0\xB7\xF9",
     "\xBF\xE4\xC3\xBB\xB5\xA5\xC0\xCC\xC5\xCD\xC8\xAE\xC0\xCE"},
    {"\xC0\xFC\xB9\xAE\xBF\xC0\xB7\xF9(1)", "\xC1\xA4\xBA\xB8\xC0\xD4\xB7\xC2\xBF\xC0\xB7\xF9",
     "\xBD\xC5\xBA\xD0\xC1\xA4\xBA\xB8\xC8\xAE\xC0\xCE"},
    {"\xB3\xBB\xBA\xCE\xC5\xEB\xBD\xC5\xBD\xC7\xC6\xD0(1)", "\xB8\xC1\xC3\xEB\xBC\xD2\xC3\xB3\xB8\xAE",
     JAEGEORAE_YOMANG},
};
// clang-format on

// Fields of a frame split at FS: [begin, end) byte ranges, item 0 being STX..header.
struct Field
{
    std::size_t begin, end;
};

// A frame with k FS bytes gives k+1 fields, so an input without FS yields one field covering all
// len bytes, and an FS at the end yields a last, empty field.
std::vector<Field> SplitAtFs(const std::uint8_t *frame, std::size_t len)
{
    std::vector<Field> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < len; ++i) {
        if (frame[i] == FS) {
            fields.push_back({start, i});
            start = i + 1;
        }
    }
    fields.push_back({start, len});
    return fields;
}

// A null frame counts as empty; otherwise the length stops at the first NUL, or is len if there is
// none.
std::size_t TextLength(const std::uint8_t *frame, std::size_t len)
{
    if (!frame)
        return 0;
    const void *nul = std::memchr(frame, 0, len);
    return nul ? std::size_t(static_cast<const std::uint8_t *>(nul) - frame) : len;
}

// The job code sits at offsets 9..14, so a frame needs at least 15 bytes before it can be tested.
bool IsCashReceipt(const std::uint8_t *request, std::size_t len)
{
    return request && len >= 15 && std::memcmp(request + 9, "C01000", 6) == 0;
}

// An index past the last field gives an empty string, so callers need not check how many fields a
// frame has.
std::string FieldText(const std::uint8_t *frame, const std::vector<Field> &fields, std::size_t index)
{
    if (index >= fields.size())
        return {};
    const Field &f = fields[index];
    return std::string(reinterpret_cast<const char *>(frame) + f.begin, f.end - f.begin);
}

} // namespace

std::size_t BuildErrorAnswer(int code, const std::uint8_t *request, std::size_t len, std::uint8_t *out)
{
    // Out-of-range codes fall back to the nearest row, for example 0 becomes 1 and 12 becomes 9,
    // so the table index never leaves 0..8.
    code = std::clamp(code, 1, 9);
    // A request too short to carry a header still gets a frame the caller can parse.
    std::uint8_t header[kHeaderSize];
    std::memset(header, ' ', sizeof header);
    header[0] = STX;
    header[kHeaderSize - 1] = FS;
    // A request shorter than 68 bytes overwrites only its own length of the blank header; the
    // bytes after it stay as spaces and the closing FS stays in place.
    if (request)
        std::memcpy(header, request, std::min(len, kHeaderSize));
    // The message type is at offsets 5..8: a "0420" request is answered as "0430", and every other
    // request, including a short or null one, as "0110".
    const bool cancellation = request && len >= 9 && std::memcmp(request + 5, "0420", 4) == 0;
    std::memcpy(header + 5, cancellation ? "0430" : "0110", 4);

    std::size_t n = 0;
    auto put = [&](const void *bytes, std::size_t count) {
        std::memcpy(out + n, bytes, count);
        n += count;
    };
    auto putText = [&](const char *text) { put(text, std::strlen(text)); };
    const std::uint8_t fs = FS, etx = ETX;
    put(header, kHeaderSize);
    char codeText[8];
    std::snprintf(codeText, sizeof codeText, "R%03d", code);
    putText(codeText);
    const ErrorText &t = kErrorTexts[code - 1];
    put(&fs, 1);
    putText(t.text1);
    put(&fs, 1);
    putText(t.text2);
    put(&fs, 1);
    putText(t.text3);
    put(&fs, 1);
    put(&etx, 1);
    char lengthText[8];
    // The length counts the bytes after STX and the four digits themselves, ETX included, so a
    // 120-byte frame gets "0115".
    std::snprintf(lengthText, sizeof lengthText, "%04d", int(n - 5));
    std::memcpy(out + 1, lengthText, 4);
    return n;
}

// A request that is not a cash receipt always passes. A cash receipt fails when it has fewer than
// three FS. Otherwise it passes when field 2 has fewer than 14 characters, or when field 3 starts
// with '1' and field 2 is 15 characters starting "10" or "30". Every other cash receipt fails.
int CheckCashReceiptRequest(const std::uint8_t *request, std::size_t len)
{
    if (!IsCashReceipt(request, len))
        return 1;
    const std::vector<Field> fields = SplitAtFs(request, len);
    if (fields.size() < 4) // fewer than three FS
        return 0;
    const std::string identity = FieldText(request, fields, 2);
    const std::string tradeKind = FieldText(request, fields, 3);
    if (identity.size() < 14)
        return 1;
    // Example: identity "301234567890123" passes with trade kind "1" but fails with "0"; a
    // 16-character identity fails whatever the trade kind.
    if (!tradeKind.empty() && tradeKind[0] == '1' && identity.size() == 15
        && (identity.compare(0, 2, "10") == 0 || identity.compare(0, 2, "30") == 0))
        return 1;
    return 0;
}

std::string MaskKeepLast4(const std::string &value)
{
    std::string masked = value;
    // The condition i + 4 < size leaves the last four characters: "12345678" becomes "****5678",
    // and a value of four or fewer characters is returned unchanged.
    for (std::size_t i = 0; i + 4 < masked.size(); ++i)
        masked[i] = '*';
    return masked;
}

// Answers always have field 6 masked and cash-receipt requests field 2; any other request is
// returned as its text up to the first NUL. A frame too short to have that field is also returned
// unmasked.
std::string MaskFrameForLog(const std::uint8_t *frame, std::size_t len, bool isAnswer)
{
    len = TextLength(frame, len);
    std::string text(reinterpret_cast<const char *>(frame), len);
    std::size_t field = 0;
    if (isAnswer)
        field = 6;
    else if (IsCashReceipt(frame, len))
        field = 2;
    if (field == 0)
        return text;
    const std::vector<Field> fields = SplitAtFs(frame, len);
    if (field < fields.size()) {
        const Field &f = fields[field];
        const std::string masked = MaskKeepLast4(text.substr(f.begin, f.end - f.begin));
        text.replace(f.begin, f.end - f.begin, masked);
    }
    return text;
}

std::string IdentifyingFields(const std::uint8_t *request, std::size_t len)
{
    len = TextLength(request, len);
    // Reads a fixed header slice, cut short at the text's end, and yields empty when the slice
    // starts past it.
    auto header = [&](std::size_t from, std::size_t count) {
        if (from >= len)
            return std::string();
        return std::string(reinterpret_cast<const char *>(request) + from, std::min(count, len - from));
    };
    const std::vector<Field> fields = SplitAtFs(request, len);
    const bool cash = IsCashReceipt(request, len);
    // Card: TotalPrice 3, AcceptDateTime 8, AcceptNo 9; cash receipt: 4, 9, 10 and RegInfo 2.
    std::string text = "TYPE=" + header(5, 4) + " JOB=" + header(9, 6) + " TRACK=" + header(61, 6)
                       + " AMOUNT=" + FieldText(request, fields, cash ? 4 : 3)
                       + " ACCEPTDATE=" + FieldText(request, fields, cash ? 9 : 8)
                       + " ACCEPTNO=" + FieldText(request, fields, cash ? 10 : 9);
    if (cash)
        text += " ID=" + MaskKeepLast4(FieldText(request, fields, 2));
    // FS, STX, ETX and any other control byte become '?', so the result stays one printable log
    // line.
    for (char &c : text) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    }
    return text;
}

// Writing through a volatile pointer keeps the compiler from dropping the stores even when the
// buffer is freed right after.
void Wipe(void *area, std::size_t len)
{
    volatile std::uint8_t *p = static_cast<volatile std::uint8_t *>(area);
    for (std::size_t i = 0; i < len; ++i)
        p[i] = 0;
    for (std::size_t i = 0; i < len; ++i)
        p[i] = 0xFF;
    for (std::size_t i = 0; i < len; ++i)
        p[i] = 0;
}

} // namespace tavrin
