/*
 * Shared fixture for the kitchen ticket tests. SetUp clears settings, catalogue, the order record
 * and REC_PRINT, fixes the clock and fills group 1 with four items; TearDown clears them again.
 * Tests build cart lines with line() and compare output with golden files from the source tree.
 * They can also switch to a food court setup.
 */
#pragma once

#include "support/TempDir.h"

#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "core/devices/SerialReplies.h"
#include "cart/CartModel.h"

#include <QFile>
#include <gtest/gtest.h>
#include "support/TestPaths.h"

// A small menu and a fixed moment for the ticket tests: group 1 holds items for kitchen
// printers 3 and 5, one without a printer ("미전") and a long name; the clock stands at
// 2026-12-14 12:34:56.
class KitchenFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetState();
        Clock::setTestNow(QDateTime(QDate(2026, 12, 14), QTime(12, 34, 56)));
        item(1, 1, "불고기덮밥", "3", 8000);
        item(1, 2, "김치찌개", "3", 7000);
        item(1, 3, "Cola", "5", 2000);
        item(1, 4, "미전 상품", "미전", 3000);
        rec.ORDNO = 42;
        rec.PAY_AMT = 17000;
        rec.BILLNO = QStringLiteral("0007");
    }
    void TearDown() override { resetState(); }

    void resetState()
    {
        resetSettings();
        catalogue().resetAll();
        rec.clear();
        // REC_PRINT is reset too, so no value of it carries over from one test to the next.
        REC_PRINT = {};
    }

    static void item(int g, int i, const char *name, const char *kit, double price)
    {
        TCatalogue &c = catalogue();
        c.menuName[g][i] = QString::fromUtf8(name);
        c.en_menuName[g][i] = QStringLiteral("Item %1").arg(i);
        c.menuKIT[g][i] = QString::fromUtf8(kit);
        c.menuAmount[g][i] = price;
    }

    // Tag packs group and item as g*1000+i, so group 1, item 2 becomes 1002.
    static CartLine line(int g, int i, int qty, int takeout = 0, int setm = 0, const char *setText = "", int state5 = 0)
    {
        CartLine l;
        l.Tag = g * 1000 + i;
        l.qty = qty;
        l.takeout = takeout;
        l.Setm = setm;
        l.setText = QString::fromUtf8(setText);
        l.State5 = state5;
        return l;
    }

    // The set line of the fixtures: one kimchi stew with two options.
    static CartLine kimchiSet() { return line(1, 2, 1, 0, 1, "계란 추가, 곱빼기"); }

    // A golden file that can't be opened fails the test but still returns empty bytes, so the
    // comparison using it fails as well.
    static QByteArray golden(const char *name)
    {
        QFile f((kioskSourceDir() + QStringLiteral("/tests/printing/golden/")) + QString::fromLatin1(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    }

    // A food court with shop 3 named, POS number 2 printed, and order number 7 in place of the
    // fixture's 42.
    void useFoodCourtShop3()
    {
        TSettings &s = settings();
        s.FoodCourt = true;
        s.vShopName[3] = QStringLiteral("한식당");
        s.FCPosNoPrn = true;
        s.CurPosNO = QStringLiteral("2");
        rec.ORDNO = 7;
    }

    TestProgramFolder folder;
    OrderInProgress order; // this test's own order
    TORDER_REC_AMT &rec = order.record();
};
