// How much MakeQrBitmap costs beyond the QR encoding itself: a 1,000-character ASCII text at scale 4,
// written into a temporary folder, against libqrencode's encoding of the same text alone.
// Prints both times and their ratio; the target is a ratio of at most 2.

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

bool EncodeOnly(const std::string& text)
{
    QRcode* symbol = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_H, QR_MODE_8, 1);
    if (!symbol)
        return false;
    QRcode_free(symbol);
    return true;
}

// Seconds per call of f over `calls` calls.
template <typename F>
double PerCall(int calls, F&& f)
{
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i)
        if (!f()) {
            std::fprintf(stderr, "call failed\n");
            std::exit(1);
        }
    return std::chrono::duration<double>(Clock::now() - start).count() / calls;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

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
    const auto encode = [&] { return EncodeOnly(text); };
    const auto make = [&] { return MakeQrBitmap(text.c_str(), 0, 0, 0, scale, path.c_str()) == 1; };

    // Warm-up, and enough calls per round for about 0.2 s of the slower side.
    PerCall(5, encode);
    const double probe = PerCall(5, make);
    const int calls = std::max(5, int(0.2 / probe));
    const int rounds = 11;

    std::vector<double> encodeTimes, makeTimes;
    for (int r = 0; r < rounds; ++r) {  // interleaved, so drift of the machine hits both alike
        encodeTimes.push_back(PerCall(calls, encode));
        makeTimes.push_back(PerCall(calls, make));
    }

    struct stat st {};
    ::stat(path.c_str(), &st);
    QRcode* symbol = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_H, QR_MODE_8, 1);
    const int version = symbol ? symbol->version : 0;
    const int modules = symbol ? symbol->width : 0;
    QRcode_free(symbol);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    const double encodeMedian = Median(encodeTimes);
    const double makeMedian = Median(makeTimes);
    std::printf("text: %zu ASCII characters, version %d (%d modules), scale %d, file %lld bytes in %s\n",
                text.size(), version, modules, scale, static_cast<long long>(st.st_size),
                std::filesystem::temp_directory_path().c_str());
    std::printf("median of %d rounds x %d calls\n", rounds, calls);
    std::printf("libqrencode encoding alone: %9.1f us per call\n", encodeMedian * 1e6);
    std::printf("MakeQrBitmap, whole call:   %9.1f us per call\n", makeMedian * 1e6);
    std::printf("ratio MakeQrBitmap / encoding: %.2f (target: at most 2)\n", makeMedian / encodeMedian);
    return 0;
}
