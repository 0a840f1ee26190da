#pragma once

#include "checkout/KioskCheckout.h"
#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "ordering/OrderingState.h"
#include "ordering/cart/CartController.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"
#include "support/TestMenu.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

// A kiosk with a small menu (one plain item, one with an apostrophe in its name, four sets
// whose options come the way each set dialog puts them), a fresh store database, the
// business day 2024-03-15 and the clock at 12:34:56. POS 1.
//
// group 1: 1 A001 김치찌개 8000 kitchen 1 | 2 A002 O'Brien 라면 5000.5 no kitchen ("0"), tax free
//          3 S001 세트A (step by step: groups 1, 2, 3) | 4 S002 토핑세트 (toppings: group 3)
//          5 S003 간편세트 (rows: groups 1 and 3) | 6 S004 321세트 (groups 1, 2, 3)
// options: 1.1 O101 매운맛 500 | 1.2 O102 순한맛 0 | 2.1 O201 계란 1000 no kitchen
//          3.1 O301 치즈 1500 | 3.2 O302 떡 700
class SaleCoreTest : public ::testing::Test
{
protected:
    SaleCoreTest()
    {
        if (qEnvironmentVariableIsEmpty("KIOSK_TEST_MSGBOX"))
            qputenv("KIOSK_TEST_MSGBOX", "OK");
        resetAll();
        Clock::setTestNow(QDateTime(QDate(2024, 3, 15), QTime(12, 34, 56)));
        businessDay().SALEORIGIN = QStringLiteral("20240315");
        businessDay().OpenStatus = QStringLiteral("1");
        settings().CurPosNO = QStringLiteral("1");
        TLanguage &l = lang();
        l.sMSG_ARRAY[1] = QStringLiteral("[주방모니터]");
        l.sMSG_ARRAY[2] = QStringLiteral("[주문저장]");
        l.sMSG_ARRAY[23] = QStringLiteral("[판매저장]");
        l.sMSG_ARRAY[24] = QStringLiteral("[주문삭제]");
        l.sMSG_ARRAY_COMMON[145] = QStringLiteral("포장비");
        l.DEFAULT_LANGUAGE_TAKEOUT = QStringLiteral("포장");
        l.DEFAULT_LANGUAGE_HALL = QStringLiteral("매장");
        fillMenu();
        checkout.setDatabase(tdb.connectionName());
        {
            salesave::Options o = checkout.saleOptions();
            o.ordNoWaitMs = 1;
            checkout.setSaleOptions(o);
        }
    }
    ~SaleCoreTest() override { resetAll(); }

    void SetUp() override
    {
        ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
        ASSERT_TRUE(tdb.exec(QStringLiteral("CREATE EXCEPTION E_TEST_FAIL 'refused by the test'")));
    }

    static void resetAll()
    {
        resetSettings();
        resetOrderingState();
        catalogue().resetAll();
        businessDay().clear();
    }

    static void fillMenu()
    {
        TCatalogue &c = catalogue();
        struct Item
        {
            int i;
            const char *code, *name;
            double price;
            const char *kit, *vat, *set;
        };
        // clang-format off
        const Item items[] = {
            {1, "A001", "김치찌개", 8000, "1", "과세", ""},
            {2, "A002", "O'Brien 라면", 5000.5, "0", "면세", ""},
            {3, "S001", "세트A", 10000, "2", "과세", "SET1"},
            {4, "S002", "토핑세트", 9000, "2", "과세", "SET2"},
            {5, "S003", "간편세트", 7000, "미전", "과세", "SET3"},
            {6, "S004", "321세트", 12000, "3", "과세", "SET4"},
        };
        // clang-format on
        c.iMenuGroup = 1;
        c.MenuGroupIdx[1] = 1;
        c.MenuGroup[1] = QStringLiteral("식사");
        for (const Item &it : items) {
            c.menuSTOCK[1][it.i] = QString::fromUtf8(it.code);
            c.menuName[1][it.i] = QString::fromUtf8(it.name);
            c.en_menuName[1][it.i] = QStringLiteral("Item %1").arg(it.i);
            c.menuAmount[1][it.i] = it.price;
            c.menuKIT[1][it.i] = QString::fromUtf8(it.kit);
            c.menuVat[1][it.i] = QString::fromUtf8(it.vat);
            c.menuSet[1][it.i] = QString::fromUtf8(it.set);
        }
        struct Set
        {
            const char *code;
            std::array<int, 3> groups;
        };
        const Set sets[] = {{"SET1", {1, 2, 3}}, {"SET2", {3, 0, 0}}, {"SET3", {1, 3, 0}}, {"SET4", {1, 2, 3}}};
        for (int k = 0; k < 4; ++k) {
            c.SetMenuMaster[size_t(k + 1)].SetCode = QString::fromUtf8(sets[k].code);
            for (int s = 0; s < 3; ++s)
                c.SetMenuMaster[size_t(k + 1)].iSEQ[size_t(s + 1)] = sets[k].groups[size_t(s)];
        }
        fillOptions({
            {1, 1, "O101", "매운맛", 500, "1"},
            {1, 2, "O102", "순한맛", 0, "1"},
            {2, 1, "O201", "계란", 1000, "0"},
            {3, 1, "O301", "치즈", 1500, "2"},
            {3, 2, "O302", "떡", 700, "2"},
        });
    }

    // A set line: pairs of (option group x 1000 + option, quantity for the whole line).
    int addSet(int item, int qty, std::initializer_list<std::pair<int, int>> options)
    {
        const TSetSel_Rec rec = setSelection(options);
        CartModel &m = cart->model;
        const CartChange ch = m.addSetLine(1, item, qty, m.freeSetSlot(1, item), rec, 0, QString());
        EXPECT_TRUE(ch.ok());
        cart->GetTotal();
        return ch.lineNo;
    }
    int addItem(int item, int qty, int takeout = 0)
    {
        const CartChange ch = cart->model.addItem(1, item, qty);
        EXPECT_TRUE(ch.ok());
        cart->model.setTakeout(ch.lineNo, takeout);
        cart->GetTotal();
        return ch.lineNo;
    }

    bool exec(const QString &sql) { return tdb.exec(sql); }
    // A trigger that fails the given event of a table ("BEFORE INSERT", "BEFORE DELETE"...).
    void failOn(const QString &table, const QString &event)
    {
        ASSERT_TRUE(tdb.exec(
            QStringLiteral("CREATE TRIGGER T_FAIL_%1 FOR %1 %2 AS BEGIN EXCEPTION E_TEST_FAIL; END").arg(table, event)))
            << tdb.error().toStdString();
    }
    QString rows(const QString &sql) const { return tdb.rows(sql).join(QLatin1Char('\n')); }

    TestProgramFolder folder;
    TestDatabase tdb;
    OrderInProgress order; // this test's own order, handed to the checkout
    TORDER_REC_AMT &rec = order.record();
    std::shared_ptr<CartController> cart = std::make_shared<CartController>(order);
    TKioskCheckout checkout{CheckoutDevices{}, cart, order};
};
