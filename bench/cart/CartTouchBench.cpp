// Touches on the ordering screen with a cart of about 50 lines, each timed from the touch until
// the totals are updated and the window has repainted (offscreen): item tiles that add a line,
// merge into one or add a set line, the stepper's "+" and "-" and the line's remove key. The
// repaint is the one the event loop makes of what changed; a second pass forces a repaint of the
// whole window after each touch as well. Prints the median, the 99th percentile and the largest,
// in all and by kind. Asserts nothing.
#include "core/widgets/ScreenServices.h"
#include "cart/SetMenuRules.h"
#include "core/catalogue/Catalogue.h"
#include "core/store/BusinessDay.h"
#include "core/widgets/ScreenWidgets.h"
#include "ordering/TfmMain.h"
#include "ordering/cart/CartController.h"
#include "ordering/cart/TfrmMenu.h"
#include "ordering/setmenu/SetMenuHandler.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kPlain = 1;  // merges into its line
constexpr int kOption = 2; // tax kind "옵션": a line per touch
constexpr int kSet = 3;    // a set item: a line with two options
constexpr int kCycles = 120;

// The customer's choice in the set dialog: the dialog's own time is no part of a touch.
class ChosenSet : public SetMenuHandler
{
public:
    bool opensDialog(int, int i) override { return i == kSet; }
    Answer openSetDialog(int, int, int, int) override
    {
        Answer a;
        a.kind = Answer::Chosen;
        a.qty = 1;
        a.composition.iSEQ[1] = 1 * 1000 + 2;
        a.composition.iQTY[1] = 1;
        a.composition.iSEQ[2] = 2 * 1000 + 5;
        a.composition.iQTY[2] = 1;
        a.setAmount = setmenu::compositionAmount(catalogue(), a.composition);
        a.setText = setmenu::compositionText(catalogue(), a.composition, 1, false);
        return a;
    }
};

void click(QWidget *w, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

QWidget *tile(TfmMain &w, int item)
{
    for (QWidget *p : controlsWithHint(&w, QStringLiteral("F_MENU")))
        if (tagOf(p) == item)
            return p;
    std::fprintf(stderr, "no tile for item %d\n", item);
    std::exit(1);
}

// Nearest rank: the smallest time that p of the touches do not exceed.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t rank = size_t(std::ceil(p * double(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KIOSK_TEST_MSGBOX", "OK");
    // The store folder (its pictures in image/, see README.md), else an empty one.
    QTemporaryDir dir;
    qputenv("KIOSK_PG_PATH", argc > 1 ? QByteArray(argv[1]) : dir.path().toUtf8());
    QApplication app(argc, argv);
    installScreenServices();

    TCatalogue &c = catalogue();
    c.iMenuGroup = 1;
    c.MenuGroup[1] = QStringLiteral("식사");
    c.MenuGroupIdx[1] = 1;
    for (int i = 1; i <= cat::kItems; ++i) {
        c.menuName[1][i] = QStringLiteral("메뉴%1").arg(i);
        c.menuSTOCK[1][i] = QStringLiteral("S%1").arg(i);
        c.menuAmount[1][i] = 1000 + 100 * i;
        c.menuVat[1][i] = QStringLiteral("옵션");
    }
    c.menuVat[1][kPlain] = QStringLiteral("과세");
    c.menuVat[1][kSet] = QStringLiteral("과세");
    c.menuSet[1][kSet] = QStringLiteral("SET001");
    for (int og = 1; og <= 2; ++og)
        for (int n = 1; n <= 6; ++n) {
            c.SetMenu[og][n] = QStringLiteral("옵션%1-%2").arg(og).arg(n);
            c.SetMenuCode[og][n] = QStringLiteral("O%1%2").arg(og).arg(n);
            c.SetMenuAmount[og][n] = 500 * n;
        }
    businessDay().OpenStatus = QStringLiteral("1");

    OrderInProgress order;
    auto cart = std::make_shared<CartController>(order, std::make_shared<ChosenSet>());
    MainServices services;
    services.order = &order;
    services.cart = cart;
    TfmMain w(services);
    w.show();
    app.processEvents();
    w.Timer2.stop();
    // 49 lines to start with, none of the set item; a cycle adds one more at most
    cart->onItemTouched(1, kPlain);
    cart->onItemTouched(1, kOption);
    for (int i = kSet + 1; i <= cat::kItems; ++i)
        cart->onItemTouched(1, i);
    app.processEvents();

    // A touch: the event, then what the event loop does with what it posted (the repaint of
    // what changed, frames going). `whole` forces a repaint of the whole window as well.
    struct Times
    {
        std::map<std::string, std::vector<double>> byKind;
        std::vector<double> all;
    };
    Times loop, whole;
    QElapsedTimer t;
    Times *times = &loop;
    auto timed = [&](const char *kind, auto &&touch) {
        t.start();
        touch();
        app.processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (times == &whole)
            w.repaint();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        times->byKind[kind].push_back(ms);
        times->all.push_back(ms);
    };
    auto newest = [&] { return cart->frame(cart->model.lines().back().no); };
    auto lineOf = [&](int item) {
        for (const CartLine &l : cart->model.lines())
            if (l.Tag == 1000 + item)
                return cart->frame(l.no);
        std::fprintf(stderr, "no line for item %d\n", item);
        std::exit(1);
    };
    const QPoint minus(20, 30), plus(97, 30), remove(25, 25);
    size_t most = 0;
    for (int r = 0; r < 2 * kCycles; ++r) {
        times = r % 2 ? &whole : &loop; // interleaved, so that a busy spell of the machine hits both
        timed("tile, new line", [&] { click(tile(w, kOption), {40, 40}); });
        most = std::max(most, cart->model.lines().size());
        timed("stepper +", [&] { click(newest()->imQTY, plus); });
        timed("stepper -", [&] { click(newest()->imQTY, minus); });
        timed("remove key", [&] { click(newest()->imClear, remove); });
        timed("tile, merge", [&] { click(tile(w, kPlain), {40, 40}); });
        timed("stepper -", [&] { click(lineOf(kPlain)->imQTY, minus); });
        timed("tile, set line", [&] { click(tile(w, kSet), {40, 40}); });
        timed("stepper + (set)", [&] { click(newest()->imQTY, plus); });
        timed("stepper - (set)", [&] { click(newest()->imQTY, minus); });
        timed("remove key", [&] { click(newest()->imClear, remove); });
    }

    std::printf("store folder: %s\n", argc > 1 ? argv[1] : "empty, no pictures");
    std::printf("cart lines: %d to %d\n", int(cart->model.lines().size()), int(most));
    const auto summary = [](const std::vector<double> &v) {
        char line[128];
        std::snprintf(line, sizeof line, "p50 %.3f, p99 %.3f, largest %.3f ms", percentile(v, 0.50),
                      percentile(v, 0.99), *std::max_element(v.begin(), v.end()));
        return std::string(line);
    };
    const double p99 = percentile(loop.all, 0.99);
    std::printf("%d touches, touch to repainted screen: %s\n", int(loop.all.size()), summary(loop.all).c_str());
    std::printf("target p99 at most 8 ms: %s\n", p99 <= 8.0 ? "met" : "MISSED");
    for (const auto &[kind, v] : loop.byKind)
        std::printf("  %-16s %4d: %s\n", kind.c_str(), int(v.size()), summary(v).c_str());
    std::printf("%d touches, each with the whole window repainted as well: %s\n", int(whole.all.size()),
                summary(whole.all).c_str());
    return 0;
}
