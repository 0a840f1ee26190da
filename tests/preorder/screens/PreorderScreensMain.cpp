// Renders the pre-order screens of a store folder (the demo store) at work to PNG files as
// staff meet them: the entry screen with a cart, both set dialogs half way, the customer
// number keypad with a number typed, the take-out question and the seat number dialog; then the
// payment screen, also with the store away.
// Usage: kiosk-preorder-screens <output folder> (KIOSK_PG_PATH = the store).
#include "core/widgets/ScreenServices.h"
#include "support/TestCustomer.h"
#include "app/Startup.h"
#include "core/store/DataModule.h"
#include "core/settings/KioskSettings.h"
#include "core/catalogue/Catalogue.h"
#include "core/devices/InactivityWatchdog.h"
#include "core/widgets/ScreenWidgets.h"
#include "ordering/cart/TfmSelTable.h"
#include "ordering/cart/TfmTAKEOUT_01.h"
#include "cart/SetMenuRules.h"
#include "preorder/PreorderSetMenus.h"
#include "core/store/OrderRecord.h"
#include "preorder/PreorderStore.h"
#include "preorder/TfmPREODER.h"
#include "preorder/TfmPREODER_Payment.h"
#include <QTreeWidget>
#include "preorder/TfmSUB_PREODER.h"
#include "ScreenShots.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

using namespace screenshots;

QWidget *tile(QWidget *w, const char *hint, int n)
{
    for (QWidget *x : controlsWithHint(w, QLatin1String(hint)))
        if (tagOf(x) == n && x->isVisible())
            return x;
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    installScreenServices();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kiosk-preorder-screens <output folder>\n");
        return 1;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);

    TDM dm;
    TKioskStartup startup(dm);
    if (!startup.DataModuleCreate())
        return 2;
    if (startup.timeOut)
        startup.timeOut->tTimeOut.stop();

    PreorderServices services;
    services.setMenus = std::make_shared<PreorderSetMenus>();
    services.kitchen = [] {}; // nothing is stored or printed here
    // the order the screens are handed
    OrderInProgress order;
    auto *w = new TfmPREODER(order, services);
    w->show();
    settle(500);

    // a cart: every visible item of the first group once, the first one three times
    const TCatalogue &c = catalogue();
    for (int round = 0; round < 3; ++round)
        for (int i = 1; i <= cat::kItems; ++i)
            if (QWidget *t = tile(w, "F_MENU", i); t && (round == 0 || i == 1) && c.menuSet[1][i].isEmpty())
                click(t);
    if (QWidget *g2 = tile(w, "GM", 2))
        click(g2);
    for (int i = 1; i <= 3; ++i)
        if (QWidget *t = tile(w, "F_MENU", i); t && c.menuSet[2][i].isEmpty())
            click(t);
    shot(w, QStringLiteral("16-preorder-cart"));

    // both set dialogs half way: the step-by-step dialog on the first set item, the two-choice
    // dialog on a set of three option groups
    int setGroup = 0, stepItem = 0, threeItem = 0;
    for (int g = 1; g <= c.iMenuGroup && !setGroup; ++g)
        for (int i = 1; i <= cat::kItems; ++i) {
            if (c.menuSet[g][i].isEmpty() || c.menuClose[g][i] == QLatin1String("1"))
                continue;
            setGroup = g;
            if (!stepItem)
                stepItem = i;
            const int idx = setmenu::findSet(c, c.menuSet[g][i]);
            if (!threeItem && idx > 0 && c.SetMenuMaster[idx].iSEQ[3] > 0)
                threeItem = i;
        }
    for (auto [type, item] : {std::pair{1, threeItem}, std::pair{2, stepItem}}) {
        if (!setGroup || !item)
            continue;
        kioskSettings().useSetMenuType = type;
        click(tile(w, "GM", setGroup));
        withModal(
            QStringLiteral("set %1").arg(type), [&] { click(tile(w, "F_MENU", item)); },
            [&](QWidget *d) {
                pickOptions(d, 1);
                shot(d, QStringLiteral("16-preorder-set-type%1").arg(type));
                static_cast<QDialog *>(d)->done(2);
            });
        settle();
    }

    // the keypad with "010" typed
    {
        TfmSUB_PREODER keypad(w);
        keypad.show();
        settle(300);
        for (const char *digit : {"Image14", "Image4", "Image14"})
            click(keypad.findChild<QWidget *>(QLatin1String(digit)));
        shot(&keypad, QStringLiteral("16-preorder-keypad-010"));
    }

    withModal(
        QStringLiteral("take-out"), [&] { w->GettakeoutStr(); },
        [&](QWidget *d) {
            shot(d, QStringLiteral("16-preorder-takeout"));
            static_cast<QDialog *>(d)->done(2);
        });
    withModal(
        QStringLiteral("seat number"), [&] { w->GetShowSelTableNo(); },
        [&](QWidget *d) {
            shot(d, QStringLiteral("16-preorder-seat"));
            static_cast<QDialog *>(d)->done(2);
        });

    // the payment screen with the cart stored as two pre-orders, the first one touched
    {
        for (const char *number : {"01012345678", "01098765432"}) {
            int table = 0;
            order.record().ORDNO = 0;
            const preorder::SaveResult r =
                preorder::TableSave(storeDb(), w->model, table, order.record(), QLatin1String(number));
            if (!r.ok()) {
                // the payment screen's picture would show no pre-orders: say so in the count
                std::fprintf(stderr, "pre-order not stored: %s\n", qPrintable(r.error));
                ++g_failures;
            }
        }
        TfmPREODER_Payment pay(order);
        pay.show();
        settle(300);
        if (pay.LV->topLevelItemCount() > 0)
            pay.LV->setCurrentItem(pay.LV->topLevelItem(0));
        settle(300);
        shot(&pay, QStringLiteral("16-preorder-payment"));

        // the store away: a pay key says the pause on the line, in the language on view
        dm.DBAfterDisconnect();
        dm.tDB.stop(); // no reconnection between the pictures
        for (int language : {0, 1}) {
            testCustomer().choose(language);
            const QString name =
                QStringLiteral("16-preorder-payment-store-away") + (language ? QStringLiteral("-en") : QString());
            click(pay.imCREDIT);
            settle(1300); // the pressed frame and the payment's cover are gone
            checkWords(pay.lMSG, name, TDM::storePausedText());
            shot(&pay, name);
        }
        testCustomer().choose(0);
        dm.DBAfterConnect();
    }

    const int failures = g_failures;
    delete w;
    startup.DataModuleDestroy();
    std::printf("screens: %d failure(s)\n", failures);
    return failures == 0 ? 0 : 3;
}
