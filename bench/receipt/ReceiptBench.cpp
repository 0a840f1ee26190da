// A customer receipt of 20 item lines (sets with their options) and a card block: the bytes
// it sends, the time a 9600-baud printer needs for them, and the time to build them.
#include "printing/ReceiptBuilder.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "core/devices/SerialDevices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Sorts a copy and takes the element at size / 2. With the 2001 runs this is exactly the middle
// one.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// 5 sets with 2 options each and 5 plain items: 20 item lines.
ReceiptInput sampleInput()
{
    // Writes into the global catalogue: group 1 items 1..10 and options 1..2 of option group 1.
    // The lines refer to items through Tag = 1000 + item.
    TCatalogue &c = catalogue();
    ReceiptInput in;
    in.cat = &c;
    for (int i = 1; i <= 10; ++i) {
        c.menuName[1][i] = QStringLiteral("메뉴 이름 %1번 스페셜세트").arg(i);
        c.menuAmount[1][i] = 5000 + 500 * i;
        c.menuVat[1][i] = QStringLiteral("과세");
        c.menuSTOCK[1][i] = QStringLiteral("1000%1").arg(i);
    }
    for (int y = 1; y <= 2; ++y) {
        c.SetMenu[1][y] = y == 1 ? QStringLiteral("감자튀김 라지") : QStringLiteral("콜라 라지");
        c.SetMenuAmount[1][y] = 500 * y;
        c.SetMenuCode[1][y] = QStringLiteral("O010%1").arg(y);
    }
    for (int i = 1; i <= 10; ++i) {
        CartLine l;
        l.Tag = 1000 + i;
        // i % 3 gives quantities 1 to 3: i = 1 gives 2, and i = 3 gives 1.
        l.qty = 1 + i % 3;
        if (i <= 5) {
            l.Setm = 1;
            TSetSel_Rec &set = l.composition;
            set.idx = l.Tag;
            set.iSEQ[1] = 1001;
            set.iQTY[1] = l.qty;
            set.iSEQ[2] = 1002;
            set.iQTY[2] = l.qty;
        }
        in.lines.push_back(l);
    }
    TORDER_REC_AMT &r = in.rec;
    r.ORDNO = 123;
    r.BILLNO = QStringLiteral("20261214010123");
    r.PAY_AMT = r.ACCEPT_AMT = 123500;
    // NET + VAT = 112273 + 11227 = 123500, which equals the paid and card amounts.
    r.NET = 112273;
    r.VAT = 11227;
    r.CARD_AMT = 123500;
    r.CARD_APPR_NO = QStringLiteral("30012345");
    r.CARD_NO = QStringLiteral("9410-12**-****-3456");
    r.CARD_NAME = QStringLiteral("신한카드");
    r.MONTHDIV = QStringLiteral("00");
    r.CARD_DATE = QStringLiteral("20261214123400");
    // A fixed time, so every build prints the same receipt.
    in.now = QDateTime(QDate(2026, 12, 14), QTime(12, 34, 56));
    return in;
}

struct Sent
{
    QByteArray bytes;
    int entries = 0;
    int itemLines = 0; // entries between the rules around the item list
};

// Builds the receipt and concatenates each entry's converted bytes. Rules are non-empty entries
// made only of '-'. Item lines are the entries between the second and third rule: rules at 4, 9
// and 30 give 30 - 9 - 1 = 20. With fewer than three rules the count stays 0.
Sent buildAndConvert(const ReceiptInput &in)
{
    Sent s;
    const ReceiptPrintout p = buildReceipt(in);
    for (const QString &entry : p.receipt)
        s.bytes += receiptEntryBytes(entry);
    s.entries = int(p.receipt.size());
    std::vector<int> rules;
    for (int i = 0; i < s.entries; ++i)
        if (!p.receipt.at(i).isEmpty() && p.receipt.at(i).count(QLatin1Char('-')) == p.receipt.at(i).size())
            rules.push_back(i);
    if (rules.size() >= 3)
        s.itemLines = rules[2] - rules[1] - 1;
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    settings().gsNo = QStringLiteral("123-45-67890");
    settings().GmzName = QStringLiteral("한울분식");
    const ReceiptInput in = sampleInput();

    const Sent sent = buildAndConvert(in);
    int trailingBlanks = 0, control = 0;
    // Counts spaces at the end of each newline-separated line, scanning backwards until the first
    // other byte.
    for (const QByteArray &line : sent.bytes.split('\n')) {
        for (int i = line.size() - 1; i >= 0 && line.at(i) == ' '; --i)
            ++trailingBlanks;
    }
    // Counts bytes below 0x20 other than newline. The quint8 cast keeps bytes of 0x80 and above,
    // which are negative as char, out of the count.
    for (char ch : sent.bytes)
        control += (quint8(ch) < 0x20 && ch != '\n') ? 1 : 0;

    constexpr int kRuns = 2001;
    std::vector<double> us;
    us.reserve(kRuns);
    qsizetype sink = 0;
    for (int n = 0; n < kRuns; ++n) {
        QElapsedTimer t;
        t.start();
        // The sizes are summed into sink, and main's exit code depends on it, so the build result
        // is used.
        sink += buildAndConvert(in).bytes.size();
        us.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    const double buildUs = median(us);
    // 8N1 sends 10 bits per byte, so 9600 baud is 960 bytes/s. For example, 1920 bytes take 2 s.
    const double printUs = double(sent.bytes.size()) / 960.0 * 1e6; // 9600 baud, 8N1: 960 bytes/s
    std::printf("receipt: %d entries, %d item lines, %lld bytes sent (%d bytes of control codes, %d trailing blanks)\n",
                sent.entries, sent.itemLines, static_cast<long long>(sent.bytes.size()), control, trailingBlanks);
    std::printf("printer time at 9600 baud: %.1f ms\n", printUs / 1000.0);
    std::printf("build and convert (median of %d): %.1f us = %.3f %% of the printer time (target < 1 %%)\n", kRuns,
                buildUs, 100.0 * buildUs / printUs);
    return sink > 0 ? 0 : 1;
}
