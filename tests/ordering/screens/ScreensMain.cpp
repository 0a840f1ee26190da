// Renders each customer screen of a store folder (the demo store) to PNG files, as a customer
// would meet them: the program starts as the kiosk does, touches tiles and buttons, and grabs
// each screen and dialog. Usage: kiosk-screens <output folder> (KIOSK_PG_PATH = the store).
#include "core/widgets/ScreenServices.h"
#include "core/settings/Language.h"
#include "app/Startup.h"
#include "app/StartupServices.h"
#include "core/store/DataModule.h"
#include "core/settings/KioskSettings.h"
#include "core/widgets/TfmMessage.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/devices/CashLink.h"
#include "core/catalogue/Catalogue.h"
#include "core/devices/InactivityWatchdog.h"
#include "core/widgets/TfmLIST.h"
#include "ordering/OrderingState.h"
#include "core/widgets/ScreenWidgets.h"
#include "ordering/TfmMain.h"
#include "checkout/UnsavedSale.h"
#include "access/AccessMode.h"
#include "core/settings/AccessSettings.h"
#include "app/AccessHooks.h"
#include "ordering/cart/TfmSelTable.h"
#include "ordering/cart/TfmTAKEOUT_01.h"
#include "ordering/cart/TfrmMenu.h"
#include "ordering/IdleScreens.h"
#include "ordering/MainWatchdogScreens.h"
#include "ordering/setmenu/SetMenuFrame.h"
#include "cart/SetMenuRules.h"
#include "payment/cash/TfmCASH_01.h"
#include "payment/card/TfmCASH_02.h"
#include "payment/TfmCOMPLETE_01.h"
#include "payment/card/TfmCREDIT_01.h"
#include "payment/TfmPAYMENT_02.h"
#include "payment/points/TfmPOINTUSE_01.h"
#include "preorder/TfmPREODER.h"
#include "preorder/TfmSUB_PREODER.h"
#include "ScreenShots.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTreeWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

using namespace screenshots;

// What a customer touches for an item: its name; in the barrier-free mode the picture's place,
// which then spans the whole tile above its name and amount (they become its captions).
QWidget *tile(TfmMain *w, int item)
{
    for (QWidget *x : controlsWithHint(w, QStringLiteral("F_MENU")))
        if (tagOf(x) == item && x->property("accessOverlay").toBool())
            return x;
    for (QWidget *x : controlsWithHint(w, QStringLiteral("F_NAME")))
        if (tagOf(x) == item)
            return x;
    return nullptr;
}

void showGroup(TfmMain *w, int g)
{
    orderingState().iSelMenuGroup = g;
    w->iPage = 0;
    w->MenuFree();
    w->ShowMenu();
    settle();
}

// The set item of the demo's set group whose set dialog is wanted.
void setDialog(TfmMain *w, int item, int setMenuType, const QString &name, int picks)
{
    kioskSettings().useSetMenuType = setMenuType;
    withModal(
        name, [&] { click(tile(w, item)); },
        [&](QWidget *d) {
            pickOptions(d, picks);
            shot(d, name);
            if (auto *f = qobject_cast<SetMenuFrame *>(d))
                f->done(2);
        });
    settle();
}

// A few items of the first group as the cart lines of the payment screens: name, amount.
QList<std::pair<QString, int>> cartLines()
{
    QList<std::pair<QString, int>> lines;
    const TCatalogue &c = catalogue();
    const bool en = customerLanguage() == 1;
    for (int i = 1; i <= cat::kItems && lines.size() < 4; ++i)
        if (!c.menuName[1][i].isEmpty())
            lines.append({en && !c.en_menuName[1][i].isEmpty() ? c.en_menuName[1][i] : c.menuName[1][i],
                          int(c.menuAmount[1][i])});
    return lines;
}

// Shows a payment screen modally as the checkout does, grabs it and closes it again.
void payScreen(QDialog &d, const QString &name)
{
    withModal(
        name, [&] { d.exec(); },
        [&](QWidget *shown) {
            shot(shown, name);
            static_cast<QDialog *>(shown)->done(2);
        });
    settle();
}

// The payment-method chooser, the card and cash dialogs and the completion screen.
void paymentScreens(const QString &suffix)
{
    const QList<std::pair<QString, int>> lines = cartLines();
    int total = 0;
    for (const auto &l : lines)
        total += l.second;
    // the customer's order, in the language the customer chose, as the checkout hands it on
    OrderInProgress order;
    order.language().choose(customerLanguage());
    TORDER_REC_AMT &rec = order.record();
    rec.PAY_AMT = total;
    rec.ACCEPT_AMT = total;
    rec.ORDNO = 27;
    // every method the chooser offers, so each tile picture is seen
    kioskSettings().useETCPayUI = false;
    kioskSettings().useCASH_MACHINE = true;
    kioskSettings().useVorla = true;
    settings().useCredit = true;
    const int pointService = settings().PointGB;
    for (int gb : {0, 14}) {
        settings().PointGB = gb;
        TfmPAYMENT_02 chooser(order, PointServices{});
        for (const auto &l : lines)
            new QTreeWidgetItem(chooser.LV, {l.first, QString(), QStringLiteral("1"), payAmountText(l.second)});
        payScreen(chooser,
                  gb ? QStringLiteral("10-payment-points-key") + suffix : QStringLiteral("10-payment") + suffix);
    }

    // the points dialog's phone page
    {
        TfmPOINTUSE_01 points(order, PointServices{});
        points.iPayAmt = total;
        payScreen(points, QStringLiteral("10-points-phone") + suffix);
    }
    // its use page, as a member's balance shows it
    {
        TfmPOINTUSE_01 points(order, PointServices{});
        points.iPayAmt = total;
        const QString name = QStringLiteral("10-points-use") + suffix;
        withModal(
            name, [&] { points.exec(); },
            [&](QWidget *shown) {
                points.Panel1->raise();
                points.Panel1->show();
                points.lPOINT->setText(payAmountText(12500));
                settle(400); // the barrier-free mode lays the page shown out again within 250 ms
                shot(shown, name);
                points.done(2);
            });
        settle();
    }

    // the card dialog waiting for the card (its approval starts a second after showing), and
    // the months offered from 50,000 won on: the same lines, two of each
    for (int qty : {1, 2}) {
        TfmCREDIT_01 card(order, nullptr, nullptr);
        for (const auto &l : lines)
            new QTreeWidgetItem(card.LV, {l.first, QString(), QString::number(qty), payAmountText(qty * l.second)});
        card.Tag = 2;
        card.iPAY_AMT = qty * total;
        payScreen(card,
                  qty == 1 ? QStringLiteral("11-card-waiting") + suffix : QStringLiteral("11-card-months") + suffix);
    }

    // the cash dialog waiting for bills, over a loopback stand-in for the cash machine that
    // takes the command and answers nothing
    QTcpServer machine;
    machine.listen(QHostAddress::LocalHost);
    CashLinkConfig config;
    config.port = machine.serverPort();
    CashLink link(config);
    link.start();
    link.waitConnected(2000);
    {
        TfmCASH_01 cash(order, &link, nullptr, nullptr, nullptr);
        for (const auto &l : lines)
            cash.addCartLine(l.first, QString(), 1, l.second);
        cash.iPay_Amt = total;
        payScreen(cash, QStringLiteral("12-cash-waiting") + suffix);
    }

    // the cash receipt: its kind, then the number pad
    {
        TfmCASH_02 receipt(order);
        payScreen(receipt, QStringLiteral("12-cash-receipt") + suffix);
        TfmCASH_02_1 number;
        payScreen(number, QStringLiteral("12-cash-receipt-number") + suffix);
    }

    // the completion screen, without and with the points keypad; then a cash sale whose change
    // was paid in part, the rest on a voucher the printer did not take
    const struct
    {
        const char *name;
        int pointService, tag, change, owed;
        VoucherPrint voucher;
    } completions[] = {{"13-complete", 0, 2, 3500, 0, VoucherPrint::None},
                       {"13-complete-points", 14, 2, 0, 0, VoucherPrint::None},
                       {"13-complete-no-voucher", 0, 0, 3500, 500, VoucherPrint::NotPrintedStaffCalled}};
    for (const auto &c : completions) {
        settings().PointGB = c.pointService;
        TfmCOMPLETE_01 done(order, PointServices{}, nullptr);
        done.Tag = c.tag;
        // the take-away line blinks: shown in its visible phase
        rec.REQ_AMT = c.change;
        rec.RES_AMT = c.owed;
        order.setVoucherPrint(c.voucher);
        const QString name = QLatin1String(c.name) + suffix;
        withModal(
            name, [&] { done.exec(); },
            [&](QWidget *shown) {
                done.Timer3->stop();
                done.Label1->show();
                shot(shown, name);
                done.done(2);
            });
        settle();
    }
    rec.REQ_AMT = rec.RES_AMT = 0;
    order.setVoucherPrint(VoucherPrint::None);
    settings().PointGB = pointService;
}

// The customer's screens of one language: each set dialog half way, a full cart, the
// table-number and staff-call dialogs, the login and the payment screens.
void customerScreens(TfmMain *w, const QString &suffix)
{
    // each set dialog half way, on the demo's set group
    const TCatalogue &c = catalogue();
    int setGroup = 0;
    for (int g = 1; g <= cat::kGroups && !setGroup; ++g)
        for (int i = 1; i <= cat::kItems; ++i)
            if (!c.menuSet[g][i].isEmpty()) {
                setGroup = g;
                break;
            }
    if (setGroup) {
        showGroup(w, setGroup);
        int n = 0;
        for (int i = 1; i <= cat::kItems; ++i)
            if (!c.menuSet[setGroup][i].isEmpty()) {
                ++n;
                setDialog(w, i, 0, QStringLiteral("03-set-%1-own-kind").arg(n) + suffix, 1);
            }
        int first = 0;
        for (int i = 1; i <= cat::kItems && !first; ++i)
            if (!c.menuSet[setGroup][i].isEmpty())
                first = i;
        setDialog(w, first, 2, QStringLiteral("03-set-step-start") + suffix, 0);
        setDialog(w, first, 2, QStringLiteral("03-set-step") + suffix, 1);
        setDialog(w, first, 3, QStringLiteral("03-set-topping") + suffix, 2);
        setDialog(w, first, 4, QStringLiteral("03-set-simple") + suffix, 2);
        int threeSteps = 0; // the two-choice dialog wants a set of three option groups
        for (int i = 1; i <= cat::kItems && !threeSteps; ++i) {
            const int idx = setmenu::findSet(c, c.menuSet[setGroup][i]);
            if (!c.menuSet[setGroup][i].isEmpty() && idx > 0 && c.SetMenuMaster[idx].iSEQ[3] > 0)
                threeSteps = i;
        }
        setDialog(w, threeSteps, 1, QStringLiteral("03-set-two-choice") + suffix, 1);
        kioskSettings().useSetMenuType = 0;
    }

    // the take-out question, then a full cart of a take-out order: every visible item of the
    // first groups, one of them several times, with the inactivity countdown running
    withModal(
        QStringLiteral("take-out"), [&] { w->services().cart->GettakeoutStr(); },
        [&](QWidget *d) {
            shot(d, QStringLiteral("05-takeout") + suffix);
            static_cast<QDialog *>(d)->done(6);
        });
    showGroup(w, 1);
    for (int round = 0; round < 3; ++round)
        for (int i = 1; i <= cat::kItems; ++i)
            if (QWidget *t = tile(w, i); t && t->isVisible() && (round == 0 || i == 1))
                click(t);
    showGroup(w, 2);
    for (int i = 1; i <= cat::kItems; ++i)
        if (QWidget *t = tile(w, i); t && t->isVisible())
            click(t);
    MainWatchdogScreens countdown;
    countdown.setCountdown(WatchdogScreen::Main, true, 42);
    shot(w, QStringLiteral("04-full-cart") + suffix);
    countdown.setCountdown(WatchdogScreen::Main, false, 0);
    w->FormClear();
    settle(300);

    // table number
    withModal(
        QStringLiteral("table number"), [&] { w->services().cart->GetShowSelTableNo(); },
        [&](QWidget *d) {
            shot(d, QStringLiteral("06-table-number") + suffix);
            // OK with no number: the keypad says so on its own line
            auto *table = static_cast<TfmSelTable *>(d);
            table->BitBtn2Click();
            shot(d, QStringLiteral("06-table-number-refused") + suffix);
            table->done(2);
        });

    // staff call
    withModal(
        QStringLiteral("staff call"), [&] { w->Image13Click(); },
        [&](QWidget *d) {
            // the seconds left beside the close key come with the list's first tick
            QTest::qWaitFor(
                [d] {
                    const auto *left = d->findChild<QLabel *>(QStringLiteral("lCountdown"));
                    return left && left->isVisible();
                },
                3000);
            shot(d, QStringLiteral("07-staff-call") + suffix);
            static_cast<QDialog *>(d)->done(TfmLIST::mrCancel);
        });

    // login, after the two corners
    withModal(
        QStringLiteral("login"),
        [&] {
            w->Image3Click(w->Image3);
            w->Image3Click(w->Image4);
        },
        [&](QWidget *d) {
            shot(d, QStringLiteral("08-login") + suffix);
            static_cast<QDialog *>(d)->done(2);
        });

    paymentScreens(suffix);
}

// The order screen's keys a customer touches to pay or to start over.
QList<QWidget *> orderKeys(TfmMain *w)
{
    return {w->imCASH, w->imCREDIT, w->imVorla, w->imPAYMENT, w->Image7, w->Image10};
}

// What a customer reads while the store does not answer: ordering paused on the bar, then over a
// paid order the cover's words (payment received and saving, staff called) and the change being
// prepared. The store is taken to be away only in the program's own mind: nothing is stopped.
void storeAwayScreens(TfmMain *w, TDM &dm, const QString &suffix)
{
    showGroup(w, 1);
    dm.DBAfterDisconnect();
    dm.tDB.stop(); // no reconnection between the pictures
    settle(300);
    checkWords(w->lMSG, QStringLiteral("20-store-paused") + suffix, TDM::storePausedText());
    shot(w, QStringLiteral("20-store-paused") + suffix);
    checkKeysInside(orderKeys(w), QStringLiteral("20-store-paused") + suffix);
    w->showOverlay();
    const std::pair<QString, QString> covers[] = {
        {QStringLiteral("21-cover-saving"), unsavedSaleText(8000, StaffCall::NotYet)},
        {QStringLiteral("21-cover-staff-called"), unsavedSaleText(8000, StaffCall::Called)},
        {QStringLiteral("21-cover-staff-not-called"), unsavedSaleText(8000, StaffCall::WentNowhere)},
        {QStringLiteral("21-cover-change"), changeWaitText(2000, StaffCall::NotYet)},
        {QStringLiteral("21-cover-change-staff-called"), changeWaitText(2000, StaffCall::Called)},
        {QStringLiteral("21-cover-change-staff-not-called"), changeWaitText(2000, StaffCall::WentNowhere)}};
    for (const auto &[name, words] : covers) {
        w->setCoverWords(words);
        settle();
        checkWords(w->lCoverWords, name + suffix, words);
        shot(w, name + suffix);
    }
    w->setCoverWords(QString());
    w->hideOverlayIn(0);
    dm.DBAfterConnect();
    settle(300);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    installScreenServices();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kiosk-screens <output folder>\n");
        return 1;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);

    // Prompts that come between the pictures (the take-out question after a language switch)
    // are answered as a customer would: eat in.
    QTimer answer;
    answer.setInterval(100);
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (g_expecting)
            return;
        if (auto *t = qobject_cast<TfmTAKEOUT_01 *>(QApplication::activeModalWidget()))
            t->done(1);
    });
    answer.start();

    TDM dm;
    TKioskStartup startup(dm);
    if (!startup.DataModuleCreate())
        return 2;
    QPointer<TfmMain> w = ShowOrderingScreen(kioskMainServices(startup));
    w->runStartUp();     // as the program does
    attachAccessMode(w); // the barrier-free mode's start key, when the store has the mode
    accessMode().setSpeaker(std::make_unique<RecordingSpeaker>());
    // the pictures are taken in a fixed order: no time-out, no idle entry in between
    if (startup.timeOut)
        startup.timeOut->tTimeOut.stop();
    for (int k = 0; k < 40; ++k) { // the first show starts the idle entry once its order is read
        w->Timer2.stop();
        settle(10);
    }

    // idle: the idle entry the first show started
    if (kioskSettings().useWaitDisplayType == 0)
        kioskSettings().useWaitDisplayType = 2;
    withModal(
        QStringLiteral("idle"), [&] { w->Timer2Timer(); },
        [&](QWidget *d) {
            if (qobject_cast<TfmTAKEOUT_01 *>(d)) { // no idle screen: the take-out prompt came first
                shot(d, QStringLiteral("05-takeout"));
                static_cast<QDialog *>(d)->done(1);
                return;
            }
            settle(1300); // the first slide comes with the first second
            shot(d, QStringLiteral("09-idle"));
            static_cast<QDialog *>(d)->done(1);
            // then the take-out prompt, when the store asks for it
            QTimer::singleShot(300, [] {
                if (auto *t = qobject_cast<TfmTAKEOUT_01 *>(QApplication::activeModalWidget())) {
                    shot(t, QStringLiteral("05-takeout"));
                    t->done(1);
                }
            });
        });
    w->Timer2.stop();
    settle(500);

    shot(w, QStringLiteral("01-first-ko"));
    checkKeysInside(orderKeys(w), QStringLiteral("01-first-ko"));
    // the group view a store may show first
    w->MenuFree();
    w->ShowMenuType_Group();
    shot(w, QStringLiteral("01-group-view"));
    showGroup(w, 1);
    w->Image11Click(1);
    settle(300);
    shot(w, QStringLiteral("02-first-en"));
    checkKeysInside(orderKeys(w), QStringLiteral("02-first-en"));
    w->Image11Click(0);
    settle(300);

    customerScreens(w, QString());
    storeAwayScreens(w, dm, QString());

    // the pre-order screen staff open from the manager menu
    {
        OrderInProgress preorderOrder; // the pre-order's own, as the manager menu gives it
        TfmPREODER preorder(preorderOrder);
        preorder.show();
        settle(400);
        shot(&preorder, QStringLiteral("14-preorder"));
        TfmSUB_PREODER keypad(&preorder);
        payScreen(keypad, QStringLiteral("14-preorder-number"));
    }

    // the message box, as a question and as a notice
    for (int style : {1, 2}) {
        TfmMessage box;
        box.setTag(style);
        box.setMessage(style == 1 ? QStringLiteral("주문을 모두 취소하시겠습니까?")
                                  : QStringLiteral("잠시만 기다려주세요."));
        payScreen(box, style == 1 ? QStringLiteral("15-message-question") : QStringLiteral("15-message-notice"));
    }

    // The customer's screens again in English, as a customer who touched "English" meets them.
    showGroup(w, 1);
    w->Image11Click(1);
    settle(300);
    customerScreens(w, QStringLiteral("-en"));
    storeAwayScreens(w, dm, QStringLiteral("-en"));
    for (int style : {1, 2}) {
        TfmMessage box;
        box.setTag(style);
        box.setMessage(style == 1 ? QStringLiteral("Cancel the whole order?")
                                  : QStringLiteral("Please wait a moment."));
        payScreen(box, style == 1 ? QStringLiteral("15-message-question-en") : QStringLiteral("15-message-notice-en"));
    }
    w->Image11Click(0);
    settle(300);

    // The order screen in the barrier-free mode, in both languages: the focus frame on the
    // first control, then on an item tile after a few moves.
    if (accessMode().available()) {
        for (int en : {0, 1}) {
            showGroup(w, 1);
            w->Image11Click(en);
            settle(300);
            accessMode().enter();
            settle(200);
            const QString suffix = en ? QStringLiteral("-en") : QString();
            shot(w, QStringLiteral("16-access-first") + suffix);
            for (int k = 0; k < 6; ++k)
                QTest::keyClick(w, Qt::Key_Up);
            settle(100);
            shot(w, QStringLiteral("16-access-focus") + suffix);
            accessMode().leave();
        }
        w->Image11Click(0);
        settle(300);

        // Every customer screen in the mode, in both languages at both large text sizes, with
        // the contrast theme: 30-access-<language>-<size>-<screen>.
        const TAccessSettings kept = accessSettings();
        accessSettings().Contrast = true;
        for (int en : {0, 1})
            for (int scale : {150, 200}) {
                accessSettings().TextScale = scale;
                showGroup(w, 1);
                w->Image11Click(en);
                settle(300);
                accessMode().enter();
                settle(200);
                const QString suffix =
                    QStringLiteral("-access-%1-%2").arg(en ? QStringLiteral("en") : QStringLiteral("ko")).arg(scale);
                shot(w, QStringLiteral("01-first") + suffix);
                w->MenuFree();
                w->ShowMenuType_Group();
                shot(w, QStringLiteral("01-group-view") + suffix);
                showGroup(w, 1);
                customerScreens(w, suffix);
                for (int style : {1, 2}) {
                    TfmMessage box;
                    box.setTag(style);
                    box.setMessage(style == 1 ? QStringLiteral("주문을 모두 취소하시겠습니까?")
                                              : QStringLiteral("잠시만 기다려주세요."));
                    payScreen(box,
                              (style == 1 ? QStringLiteral("15-message-question") : QStringLiteral("15-message-notice"))
                                  + suffix);
                }
                accessMode().leave();
            }
        accessSettings() = kept;
        w->Image11Click(0);
        settle(300);
    }

    const int failures = g_failures;
    delete w.data();
    startup.DataModuleDestroy();
    std::printf("screens: %d failure(s)\n", failures);
    return failures == 0 ? 0 : 3;
}
