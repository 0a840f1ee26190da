// Renders every manager screen of a store folder (the demo store) to PNG files as staff meet
// them, in Korean and in English: the menu, the day opening with a float typed, the close
// screen of that day, the sales list with a sale selected, cash in and out with a change
// typed, the sold-out screen, the manual dispense, the settings screen, the picture editor,
// the English names with a group chosen, the exit dialog, the pick list, the sales list's
// calendar and the payment check with two payments waiting for staff. Usage: kiosk-manager-screens
// <output folder> (KIOSK_PG_PATH = the store).
#include "core/widgets/ScreenServices.h"
#include "app/Startup.h"
#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/store/DataModule.h"
#include "core/store/WellKnownPassword.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/devices/InactivityWatchdog.h"
#include "manager/CountEntry.h"
#include "app/ManagerScreens.h"
#include "manager/menu/TfmENV_PIC.h"
#include "core/widgets/TfmLIST.h"
#include "manager/TfmLOGIN.h"
#include "manager/day/TfmMNG01_01.h"
#include "manager/day/TfmMNG01_02.h"
#include "manager/sales/TfmMNG03.h"
#include "manager/day/TfmMNG04.h"
#include "manager/day/TfmMNG06.h"
#include "manager/TfmCalendar.h"
#include "manager/menu/TfmMNG_05.h"
#include "manager/menu/TfmMNG_07.h"
#include "manager/settings/TfmMNG_ENV.h"
#include "manager/TfmManage.h"
#include "manager/Tfrexit.h"
#include "manager/sales/UnsettledPaymentsScreen.h"
#include "core/store/PosLease.h"
#include <QLabel>
#include <QMessageBox>

#include <QListWidget>
#include "core/settings/Settings.h"
#include "ScreenShots.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QSqlQuery>
#include <QTreeWidget>
#include <cstdio>

namespace {

using namespace screenshots;

// A screen shown as the menu shows it (modal in the program; shown plainly here so the
// picture can be taken while it is up), then closed.
template <class Screen>
void screenShot(Screen &s, const QString &name, const std::function<void(Screen &)> &before = {})
{
    s.show();
    settle(1300); // the screens that build their rows on a first timer tick
    if (before)
        before(s);
    shot(&s, name);
    s.close();
}

// Two sales of the day so that the lists and the close show figures: a card sale and a cash
// sale, with their lines.
void demoSales(QSqlDatabase db)
{
    const QString day = businessDay().SALEORIGIN;
    QSqlQuery q(db);
    const struct
    {
        int pseq, total, cash, credit;
        const char *code, *name;
    } sales[] = {{1, 12500, 0, 12500, "A01", "불고기버거 세트"}, {2, 8000, 8000, 0, "A02", "김치찌개"}};
    for (const auto &s : sales) {
        q.prepare(
            QStringLiteral("INSERT INTO HSALETOTAL (POSNO, PNDT, PSEQ, MJDT, TOTALAMT, CASH, CREDIT, ACCEPTAMT, "
                           "RECVAMT, SENDAMT, OTIME, ASEQ, DIVSEQ) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0, 0)"));
        for (const QVariant &v :
             {QVariant(day), QVariant(s.pseq), QVariant(day), QVariant(s.total), QVariant(s.cash), QVariant(s.credit),
              QVariant(s.total), QVariant(s.total), QVariant(day + QStringLiteral("12%1000").arg(s.pseq))})
            q.addBindValue(v);
        q.exec();
        q.prepare(QStringLiteral("INSERT INTO HSALE (ISEQ, POSNO, PNDT, PSEQ, MJDT, STOCKCODE, QTY, DANGA, AMOUNT, "
                                 "STOCKNAME, ASEQ) VALUES (?, 1, ?, ?, ?, ?, 1, ?, ?, ?, 0)"));
        for (const QVariant &v : {QVariant(s.pseq * 10), QVariant(day), QVariant(s.pseq), QVariant(day),
                                  QVariant(QString::fromLatin1(s.code)), QVariant(s.total), QVariant(s.total),
                                  QVariant(QString::fromUtf8(s.name))})
            q.addBindValue(v);
        q.exec();
    }
    db.commit();
}

// Two payments that wait for staff: a card charge whose answer never came and a change
// pay-out of unknown outcome.
void demoWaitingPayments(QSqlDatabase db)
{
    const QString day = businessDay().SALEORIGIN;
    QSqlQuery q(db);
    const struct
    {
        int id;
        const char *kind;
        int ordNo, amount;
        const char *network, *keys, *result;
    } rows[] = {{900, "PAYOUT", 0, 9000, "CASH", "purpose=refund;sale=20261214/1/7;bill=261214-01-0007",
                 "why=no final answer;asked=9000;sends=1"},
                {901, "CARD", 23, 12500, "KSNET", "terminal=T1;months=0", "why=no answer"},
                {903, "PAYOUT", 0, 5000, "CASH", "purpose=voucher;voucher=2612141230001", "why=no final answer"},
                {902, "PAYOUT", 24, 3000, "", "purpose=change", "why=machine silent"}};
    for (const auto &r : rows) {
        q.prepare(
            QStringLiteral("INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, ORDNO, AMOUNT, NETWORK, "
                           "REQKEYS, STATE, RESULT, CRT_DATE) VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, 'STAFF', ?, ?)"));
        for (const QVariant &v : {QVariant(r.id), QVariant(settings().CurPosNO), QVariant(QString::fromLatin1(r.kind)),
                                  QVariant(day + QStringLiteral("121000")), QVariant(r.ordNo), QVariant(r.amount),
                                  QVariant(QString::fromLatin1(r.network)), QVariant(QString::fromLatin1(r.keys)),
                                  QVariant(QString::fromLatin1(r.result)), QVariant(day + QStringLiteral("121030"))})
            q.addBindValue(v);
        q.exec();
    }
    // a charge staff booked as approved after its customer cleared the order: an approval with
    // no sale, listed until it is cancelled
    q.exec(QStringLiteral("INSERT INTO VAN (ISEQ, TRS, PASSNO, TOTAMOUNT, CR) VALUES (904, 'CB', '30012345', "
                          "'000009000', '%1')")
               .arg(settings().CurPosNO));
    q.prepare(QStringLiteral("INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, ORDNO, AMOUNT, NETWORK, "
                             "REQKEYS, STATE, RESULT, CRT_DATE) VALUES (904, ?, 1, 'CARD', ?, 25, 9000, 'VAN3', "
                             "'terminal=T1;months=0', 'SETTLED', ?, ?)"));
    q.addBindValue(settings().CurPosNO);
    q.addBindValue(day + QStringLiteral("122000"));
    q.addBindValue(QStringLiteral("staff=approved;approval=30012345;date=") + day
                   + QStringLiteral("122041;sale=none;row=904"));
    q.addBindValue(day + QStringLiteral("122030"));
    q.exec();
    // a card charge given up with no word that its network approved after all: with staff
    q.exec(QStringLiteral("INSERT INTO VAN (ISEQ, TRS, PASSNO, TOTAMOUNT, CR) VALUES (906, 'CB', '30056789', "
                          "'000009000', '%1')")
               .arg(settings().CurPosNO));
    q.prepare(QStringLiteral("INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, ORDNO, AMOUNT, NETWORK, "
                             "REQKEYS, STATE, RESULT, CRT_DATE) VALUES (905, ?, 1, 'CARD', ?, 26, 9000, 'VAN3', "
                             "'terminal=T1;months=0', 'STAFF', ?, ?)"));
    q.addBindValue(settings().CurPosNO);
    q.addBindValue(day + QStringLiteral("123000"));
    q.addBindValue(QStringLiteral("why=approved late;late=approved;approval=30056789;date=") + day
                   + QStringLiteral("123112;answered=9000;row=906"));
    q.addBindValue(day + QStringLiteral("123030"));
    q.exec();
    // a KIS charge approved with a spoilt approval number: nothing stored, with staff
    q.prepare(QStringLiteral("INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, ORDNO, AMOUNT, NETWORK, "
                             "REQKEYS, STATE, RESULT, CRT_DATE) VALUES (907, ?, 1, 'CARD', ?, 27, 9000, 'VAN6', "
                             "'terminal=T1;months=0', 'STAFF', 'why=approval number longer than 12 characters', ?)"));
    q.addBindValue(settings().CurPosNO);
    q.addBindValue(day + QStringLiteral("124000"));
    q.addBindValue(day + QStringLiteral("124030"));
    q.exec();
    db.commit();
}

// The row of staff's list whose words hold `words`, else -1.
int rowWith(const QListWidget *list, const QString &words)
{
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->text().contains(words))
            return r;
    return -1;
}

void managerScreens(const QString &suffix)
{
    QSqlDatabase db = storeDb();

    {
        TfmLOGIN login;
        screenShot(login, QStringLiteral("20-manager-login") + suffix);
    }
    {
        // a store without staff: the first manager entry
        TfmNewManager first;
        screenShot<TfmNewManager>(first, QStringLiteral("20-manager-first") + suffix, [](TfmNewManager &s) {
            s.edID->setText(QStringLiteral("77"));
            s.edPWD->setText(QStringLiteral("246810"));
        });
    }
    {
        // the store's server answering to masterkey
        StoreDatabase::wellKnownPasswordInUse = true;
        TfmLOGIN login;
        screenShot(login, QStringLiteral("20-manager-login-masterkey") + suffix);
        StoreDatabase::wellKnownPasswordInUse = false;
    }
    {
        TfmManage menu(nullptr, std::make_shared<TManagerScreens>());
        screenShot(menu, QStringLiteral("20-manager-menu") + suffix);
    }
    {
        TfmMNG01_01 opening;
        screenShot<TfmMNG01_01>(opening, QStringLiteral("21-day-opening") + suffix, [](TfmMNG01_01 &s) {
            s.Edit2->setText(QStringLiteral("50"));
            s.Edit4->setText(QStringLiteral("-125"));
        });
    }
    {
        TfmMNG01_02 close;
        screenShot(close, QStringLiteral("22-day-close") + suffix);
    }
    {
        TfmMNG03 sales;
        screenShot<TfmMNG03>(sales, QStringLiteral("23-sales-list") + suffix, [](TfmMNG03 &s) {
            if (s.LV->topLevelItemCount() > 0) {
                s.LV->setCurrentItem(s.LV->topLevelItem(0));
                settle(200);
            }
        });
    }
    {
        TfmMNG04 cash;
        screenShot<TfmMNG04>(cash, QStringLiteral("24-cash-in-out") + suffix, [](TfmMNG04 &s) {
            s.po1000.edit->setText(QStringLiteral("100"));
            s.pi10000.edit->setText(QStringLiteral("-3"));
        });
    }
    {
        TfmMNG_05 soldOut;
        screenShot(soldOut, QStringLiteral("25-sold-out") + suffix);
    }
    {
        TfmMNG06 dispense(nullptr, db, nullptr, 1, 1000);
        screenShot(dispense, QStringLiteral("25-manual-dispense") + suffix);
    }
    {
        TfmMNG_ENV settingsScreen;
        screenShot(settingsScreen, QStringLiteral("26-settings") + suffix);
    }
    {
        TfmENV_PIC pictures;
        screenShot(pictures, QStringLiteral("27-picture-editor") + suffix);
    }
    {
        TfmMNG_07 names;
        screenShot<TfmMNG_07>(names, QStringLiteral("28-english-names") + suffix, [](TfmMNG_07 &s) {
            if (s.cb->count() > 1) {
                s.cb->setCurrentIndex(1);
                settle(200);
            }
        });
    }
    {
        Tfrexit exitDialog;
        screenShot(exitDialog, QStringLiteral("29-exit") + suffix);
    }
    {
        TfmLIST list(nullptr);
        for (int k = 1; k <= 4; ++k)
            list.addItem(QStringLiteral("%1 %2").arg(lang().sMSG_ARRAY_COMMON[58]).arg(k), QString::number(k));
        screenShot(list, QStringLiteral("29-pick-list") + suffix);
    }
    {
        TfmCalendar calendar(nullptr);
        screenShot(calendar, QStringLiteral("29-calendar") + suffix);
    }
    {
        UnsettledPaymentsScreen checks(nullptr, db);
        screenShot(checks, QStringLiteral("30-payment-check") + suffix);
    }
    {
        UnsettledPaymentsScreen checks(nullptr, db);
        screenShot<UnsettledPaymentsScreen>(
            checks, QStringLiteral("30-payment-check-nosale") + suffix,
            [](UnsettledPaymentsScreen &s) { s.lstItems->setCurrentRow(s.lstItems->count() - 1); });
    }
    {
        // the late approval chosen: its row and its facts say "늦은 승인" with its number and amount
        const QString name = QStringLiteral("30-payment-check-late") + suffix;
        const QString late = QStringLiteral("늦은 승인: 30056789, 9,000원");
        UnsettledPaymentsScreen checks(nullptr, db);
        screenShot<UnsettledPaymentsScreen>(checks, name, [&](UnsettledPaymentsScreen &s) {
            const int row = rowWith(s.lstItems, late);
            if (row < 0) {
                std::printf("screens: FAILED %s: no row says \"%s\"\n", qPrintable(name), qPrintable(late));
                ++g_failures;
                return;
            }
            s.lstItems->setCurrentRow(row);
            s.lstItems->scrollToItem(s.lstItems->item(row));
            settle();
            if (const QString cut = textlooks::cellsCut(s.lstItems, 9.0); !cut.isEmpty()) {
                std::printf("screens: FAILED %s: %s\n", qPrintable(name), qPrintable(cut));
                ++g_failures;
            }
            if (!s.lblFacts->text().contains(late)) {
                std::printf("screens: FAILED %s: the facts do not say \"%s\"\n", qPrintable(name), qPrintable(late));
                ++g_failures;
            }
            checkWords(s.lblFacts, name, s.lblFacts->text());
        });
    }
    {
        // an approval whose number came spoilt: the facts say the answer approved, never "no answer"
        const QString name = QStringLiteral("30-payment-check-spoilt") + suffix;
        const QString spoilt = QStringLiteral("승인번호가 12자보다 길어");
        UnsettledPaymentsScreen checks(nullptr, db);
        screenShot<UnsettledPaymentsScreen>(checks, name, [&](UnsettledPaymentsScreen &s) {
            const int row = rowWith(s.lstItems, QStringLiteral("12:40:30"));
            s.lstItems->setCurrentRow(row);
            s.lstItems->scrollToItem(s.lstItems->item(row));
            settle();
            if (!s.lblFacts->text().contains(spoilt)) {
                std::printf("screens: FAILED %s: the facts do not say \"%s\"\n", qPrintable(name), qPrintable(spoilt));
                ++g_failures;
            }
            checkWords(s.lblFacts, name, s.lblFacts->text());
        });
    }
    {
        // the start's refusal of a POS number another kiosk of the store holds (it closes itself)
        const QString name = QStringLiteral("31-pos-number-refused") + suffix;
        const QString words = PosLease::inUseText(QStringLiteral("01"), QStringLiteral("KIOSK-2 /opt/kiosk"));
        QMessageBox box(QMessageBox::Warning, QStringLiteral("BRIOLA_K"), words, QMessageBox::Ok);
        screenShot<QMessageBox>(box, name, [&](QMessageBox &b) {
            checkWords(b.findChild<QLabel *>(QStringLiteral("qt_msgbox_label")), name, words);
        });
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    installScreenServices();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kiosk-manager-screens <output folder>\n");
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

    // The day as staff leave it after the opening: open today, with a float and two sales.
    if (SetCashREADY(120, 80, 0, 0)) {
        businessDay().OpenStatus = QStringLiteral("1");
        businessDay().SALEORIGIN = Clock::now().toString(QStringLiteral("yyyyMMdd"));
    }
    demoSales(storeDb());
    demoWaitingPayments(storeDb());

    TKioskSettings &k = kioskSettings();
    for (int language : {0, 1}) {
        kioskSettings().DEFAULT_LANGUAGE = language;
        LoadLanguage(language, k.TICKET_OPTION);
        managerScreens(language == 1 ? QStringLiteral("-en") : QString());
    }

    const int failures = g_failures;
    startup.DataModuleDestroy();
    std::printf("screens: %d failure(s)\n", failures);
    return failures == 0 ? 0 : 3;
}
