// How much MakeQrBitmap costs beyond the QR encoding itself: a 1,000-character ASCII text at scale 4,
// written into a temporary folder, against libqrencode's encoding of the same text alone, and
// against writing as many bytes into a file with one write (the least the file itself costs).
// Prints the times and the ratio; the target is a ratio of at most 1.1.

#include "codepix.h"

#include <qrencode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string ThousandAsciiCharacters()
{
    const std::string line = "Order 0042: 2x Kimchi-jjigae, 1x Bibimbap; total 24,000 won. Thanks! ";
    std::string text;
    while (text.size() < 1000)
        text += line;
    text.resize(1000);
    return text;
}

bool EncodeOnly(const std::string &text)
{
    QRcode *symbol = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_H, QR_MODE_8, 1);
    if (!symbol)
        return false;
    QRcode_free(symbol);
    return true;
}

// Seconds per call of f over `calls` calls.
template <typename F> double PerCall(int calls, F &&f)
{
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i)
        if (!f()) {
            std::fprintf(stderr, "call failed\n");
            std::exit(1);
        }
    return std::chrono::duration<double>(Clock::now() - start).count() / calls;
}

// The floor of the file part: an existing file of the same size opened, the bytes written with
// one write, closed.
bool WriteOnce(const std::string &path, const std::vector<unsigned char> &bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    return ::close(fd) == 0 && ok;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    const std::string text = ThousandAsciiCharacters();
    const int scale = 4;

    std::string folder = (std::filesystem::temp_directory_path() / "codepix-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string path = folder + "/qr.bmp";
    const std::string floorPath = folder + "/floor.bmp";
    const auto encode = [&] { return EncodeOnly(text); };
    const auto make = [&] { return MakeQrBitmap(text.c_str(), 0, 0, 0, scale, path.c_str()) == 1; };

    // Warm-up, and enough calls per round for about 0.2 s of the slower side.
    PerCall(5, encode);
    const double probe = PerCall(5, make);
    struct stat st
    {
    };
    ::stat(path.c_str(), &st);
    const std::vector<unsigned char> bytes(static_cast<std::size_t>(st.st_size), 0xFF);
    const auto writeOnce = [&] { return WriteOnce(floorPath, bytes); };
    PerCall(5, writeOnce);
    const int calls = std::max(5, int(0.2 / probe));
    const int rounds = 21;

    std::vector<double> encodeTimes, makeTimes, writeTimes;
    for (int r = 0; r < rounds; ++r) { // interleaved, so drift of the machine hits all alike
        encodeTimes.push_back(PerCall(calls, encode));
        makeTimes.push_back(PerCall(calls, make));
        writeTimes.push_back(PerCall(calls, writeOnce));
    }

    QRcode *symbol = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_H, QR_MODE_8, 1);
    const int version = symbol ? symbol->version : 0;
    const int modules = symbol ? symbol->width : 0;
    QRcode_free(symbol);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    const double encodeMedian = Median(encodeTimes);
    const double makeMedian = Median(makeTimes);
    const double writeMedian = Median(writeTimes);
    std::printf("text: %zu ASCII characters, version %d (%d modules), scale %d, file %lld bytes in %s\n", text.size(),
                version, modules, scale, static_cast<long long>(st.st_size),
                std::filesystem::temp_directory_path().c_str());
    std::printf("median of %d interleaved rounds x %d calls\n", rounds, calls);
    std::printf("libqrencode encoding alone:      %9.1f us per call\n", encodeMedian * 1e6);
    std::printf("MakeQrBitmap, whole call:        %9.1f us per call\n", makeMedian * 1e6);
    std::printf("  beyond the encoding:           %9.1f us\n", (makeMedian - encodeMedian) * 1e6);
    std::printf("floor: the same bytes, one write: %8.1f us per call\n", writeMedian * 1e6);
    const double ratio = makeMedian / encodeMedian;
    std::printf("ratio MakeQrBitmap / encoding: %.3f (target: at most 1.1, %s)\n", ratio,
                ratio <= 1.1 ? "met" : "MISSED");
    return 0;
}
