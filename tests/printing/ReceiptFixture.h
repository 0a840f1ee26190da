#pragma once

#include "support/Pty.h"
#include "support/TempDir.h"

#include "checkout/KioskCheckout.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "core/devices/SerialDevices.h"
#include "core/devices/SerialReplies.h"
#include "ordering/cart/CartController.h"

#include <QFile>
#include <gtest/gtest.h>
#include "support/TestPaths.h"

namespace receipttest {

inline QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
inline QByteArray b(const char *utf8)
{
    return cp949::encode(QString::fromUtf8(utf8));
}

// A golden printout: UTF-8 text whose characters stand for their CP949 bytes and "\xNN" for
// one byte; line breaks of the file are layout only, "#" lines are comments.
inline QByteArray golden(const QString &name)
{
    QFile f((kioskSourceDir() + QStringLiteral("/tests/printing/golden/")) + name);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "golden file missing: " << name.toStdString();
        return {};
    }
    QByteArray out;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        if (raw.startsWith('#'))
            continue;
        const QString line = QString::fromUtf8(raw);
        QString text;
        for (int i = 0; i < line.size(); ++i) {
            if (line.at(i) == QLatin1Char('\\') && i + 3 < line.size() && line.at(i + 1) == QLatin1Char('x')) {
                out += cp949::encode(text);
                text.clear();
                out += char(line.mid(i + 2, 2).toInt(nullptr, 16));
                i += 3;
            } else {
                text += line.at(i);
            }
        }
        out += cp949::encode(text);
    }
    return out;
}

// Hex dump one entry per line, for readable failures.
inline std::string lines(const QByteArray &bytes)
{
    std::string out;
    for (const QByteArray &l : bytes.split('\n'))
        out += cp949::decode(l).toStdString() + " | " + l.toHex(' ').toStdString() + "\n";
    return out;
}

// The fixture menu: three burgers and a drink in group 1, tax-free water in group 2, and the
// options of the cheese-burger set.
inline void fillCatalogue(TCatalogue &c)
{
    struct Item
    {
        int g, i;
        const char *name, *en, *stock, *vat;
        double price;
    } items[] = {
        {1, 1, "불고기버거", "Bulgogi Burger", "10001", "과세", 4500},
        {1, 2, "콜라", "Coke", "10002", "과세", 1500},
        {1, 3, "치즈버거세트", "Cheese Burger Set", "10003", "과세", 7000},
        {1, 4, "A불고기버거세트메뉴추가", "Bulgogi Burger Set Menu Extra", "10004", "과세", 9000},
        {2, 1, "생수", "Water", "20001", "면세", 1000},
    };
    for (const Item &it : items) {
        c.menuName[it.g][it.i] = u(it.name);
        c.en_menuName[it.g][it.i] = u(it.en);
        c.menuSTOCK[it.g][it.i] = u(it.stock);
        c.menuVat[it.g][it.i] = u(it.vat);
        c.menuAmount[it.g][it.i] = it.price;
    }
    c.menuSet[1][3] = QStringLiteral("S01");
    c.SetMenu[1][1] = u("감자튀김 라지");
    c.en_SetMenu[1][1] = u("Large Fries");
    c.SetMenuAmount[1][1] = 500;
    c.SetMenuCode[1][1] = u("O0101");
    c.SetMenu[1][2] = u("사이다");
    c.en_SetMenu[1][2] = u("Cider");
    c.SetMenuAmount[1][2] = 0;
    c.SetMenuCode[1][2] = u("O0102");
}

// A kiosk with its receipt printer on a pseudo-terminal, the fixture menu, a cart and the
// sale time 2026-12-14 12:34:56.
struct ReceiptFixture : ::testing::Test
{
    ReceiptFixture()
    {
        resetSettings();
        catalogue().resetAll();
        fillCatalogue(catalogue());
        rec.clear();
        Clock::setTestNow(QDateTime(QDate(2026, 12, 14), QTime(12, 34, 56)));
        folder.write("Servers.ini", QStringLiteral("[PORTS]\r\nCOM1=%1\r\n").arg(printer.slavePath()).toUtf8());
        devices.openPrinterPorts(SerialPortSettings{});
        CheckoutDevices d;
        d.serial = &devices;
        checkout = std::make_shared<TKioskCheckout>(d, cart, order);
    }
    ~ReceiptFixture() override
    {
        cart->model.clear();
        catalogue().resetAll();
        rec.clear();
        resetSettings();
    }

    // A cheese-burger set line in slot 1 with large fries (and cider when ciderQty > 0).
    void addCheeseSet(int qty, int friesQty, int ciderQty)
    {
        TSetSel_Rec set;
        set.iSEQ[1] = 1001;
        set.iQTY[1] = friesQty;
        if (ciderQty > 0) {
            set.iSEQ[2] = 1002;
            set.iQTY[2] = ciderQty;
        }
        ASSERT_TRUE(cart->model.addSetLine(1, 3, qty, 1, set, 500 * friesQty, QString()).ok());
    }
    // Cash paid in for the amount; change is due when more came in.
    static void cashPaid(TORDER_REC_AMT &r, int amount, int received)
    {
        r.CASH_AMT = amount;
        r.RECV_AMT = received;
        r.SEND_AMT = amount - received;
    }

    // What the printer got when a printout is owed: waits until `due` bytes came or, without
    // a count, until the cut that ends a printout; then takes what else comes within a while.
    QByteArray printed(qsizetype due = 0)
    {
        QByteArray all;
        if (due > 0)
            all = printer.read(int(due));
        else
            waitUntil([&] { return (all += printer.readAvailable(5)).endsWith("\x1bi\n") || all.endsWith("\x1bm\n"); });
        for (QByteArray more; !(more = printer.readAvailable(20)).isEmpty();)
            all += more;
        return all;
    }
    // Whatever the printer got within a short while, when nothing is owed.
    QByteArray printedIfAny()
    {
        QByteArray all = printer.readAvailable(40);
        for (QByteArray more; !(more = printer.readAvailable(20)).isEmpty();)
            all += more;
        return all;
    }

    TestProgramFolder folder; // restores the real clock when it goes
    OrderInProgress order;    // this test's own order, handed to the checkout
    TORDER_REC_AMT &rec = order.record();
    Pty printer;
    SerialDevices devices{[] { return SerialRuntimeConfig{}; }};
    std::shared_ptr<CartController> cart = std::make_shared<CartController>(order);
    std::shared_ptr<TKioskCheckout> checkout;
};

} // namespace receipttest
