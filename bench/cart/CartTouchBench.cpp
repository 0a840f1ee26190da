// One item touch on a cart of 50 lines: from the touch until the totals are updated and the
// screen has repainted (offscreen), against the bare model update with its totals.
#include "core/store/BusinessDay.h"
#include "core/settings/KioskSettings.h"
#include "core/store/OrderRecord.h"
#include "core/catalogue/Catalogue.h"
#include "ordering/TfmMain.h"
#include "ordering/cart/CartController.h"
#include "cart/CartTotals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KIOSK_TEST_MSGBOX", "OK");
    QTemporaryDir dir;
    qputenv("KIOSK_PG_PATH", dir.path().toUtf8());
    QApplication app(argc, argv);

    TCatalogue &c = catalogue();
    c.iMenuGroup = 1;
    c.MenuGroup[1] = QStringLiteral("식사");
    c.MenuGroupIdx[1] = 1;
    for (int i = 1; i <= cat::kItems; ++i) {
        c.menuName[1][i] = QStringLiteral("메뉴%1").arg(i);
        c.menuAmount[1][i] = 1000 + 100 * i;
        c.menuVat[1][i] = QStringLiteral("옵션"); // a line per touch
    }
    c.menuVat[1][1] = QStringLiteral("과세");
    businessDay().OpenStatus = QStringLiteral("1");

    auto cart = std::make_shared<CartController>();
    MainServices services;
    services.cart = cart;
    TfmMain w(services);
    w.show();
    app.processEvents();
    w.Timer2.stop();
    for (int i = 2; i <= 50; ++i)
        cart->onItemTouched(1, i);
    cart->onItemTouched(1, 1);
    app.processEvents();

    const int rounds = 200;
    std::vector<double> screen, bare;
    QElapsedTimer t;
    for (int r = 0; r < rounds; ++r) {
        // a merge touch on the plain item, then back, so the cart keeps 50 lines
        t.start();
        cart->onItemTouched(1, 1);
        w.repaint();
        screen.push_back(t.nsecsElapsed() / 1e6);
        cart->model.stepLine(cart->model.lines().back().no, -1);
    }
    CartModel &m = cart->model;
    const TotalsConfig cfg = currentTotalsConfig(cart->feeVat);
    for (int r = 0; r < rounds; ++r) {
        t.start();
        m.addItem(1, 1);
        applyTotals(computeTotals(m, cfg, ORDER_REC_AMT.TAKEOUT), cfg, ORDER_REC_AMT);
        bare.push_back(t.nsecsElapsed() / 1e6);
        m.stepLine(m.lines().back().no, -1);
    }
    const double s = median(screen), b = median(bare);
    std::printf("cart lines: %d\n", int(m.lines().size()));
    std::printf("touch to repainted screen: %.3f ms (median of %d), target 16 ms: %s\n", s, rounds,
                s <= 16.0 ? "met" : "MISSED");
    std::printf("bare model update with totals: %.4f ms; ratio %.1f\n", b, b > 0 ? s / b : 0.0);
    return 0;
}
