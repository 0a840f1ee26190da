#pragma once

#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/store/DataModule.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "ordering/OrderingState.h"
#include "cart/CartModel.h"
#include "preorder/TfmSUB_PREODER.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"
#include "support/TestMenu.h"

#include <gtest/gtest.h>

// True when no transaction is left open on the connection (a new one can begin on it).
inline bool nothingOpen(QSqlDatabase db)
{
    if (!db.transaction())
        return false;
    db.rollback();
    return true;
}

// A small menu, a fresh store, business day 2024-03-15 open, clock 12:34:56, POS 1.
//
// group 1 "식사": 1 A001 김치찌개 4500 kitchen 1 | 2 A002 라면 1000 kitchen "0", tax free
//                 3 S001 세트A 10000 kitchen 2, set SET1 (groups 1, 2, 3) | 4 A004 만두 3000 "미전"
//                 5 A005 음료 2000 kitchen 3, sold out
// group 2 "주류": 1 B001 소주 5000 kitchen 12
// options: 1.1 O101 매운맛 500 | 1.2 O102 순한맛 0 | 2.1 O201 계란 1000 kitchen 0 | 3.1 O301 치즈 1500
class PreorderTest : public ::testing::Test
{
public:
    PreorderTest()
    {
        resetAll();
        Clock::setTestNow(QDateTime(QDate(2024, 3, 15), QTime(12, 34, 56)));
        businessDay().SALEORIGIN = QStringLiteral("20240315");
        businessDay().OpenStatus = QStringLiteral("1");
        settings().CurPosNO = QStringLiteral("1");
        TLanguage &l = lang();
        for (int n = 1; n <= 30; ++n)
            l.sMSG_ARRAY[n] = QStringLiteral("[주문%1]").arg(n);
        l.sMSG_ARRAY[21] = QStringLiteral("원");
        fillMenu();
    }
    ~PreorderTest() override { resetAll(); }

    void SetUp() override { ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString(); }

    void resetAll()
    {
        resetSettings();
        resetOrderingState();
        catalogue().resetAll();
        businessDay().clear();
        order.clear();
    }

    static void fillMenu()
    {
        TCatalogue &c = catalogue();
        struct Item
        {
            int g, i;
            const char *code, *name;
            double price;
            const char *kit, *vat, *set, *close;
        };
        // clang-format off
        const Item items[] = {
            {1, 1, "A001", "김치찌개", 4500, "1", "과세", "", ""},
            {1, 2, "A002", "라면", 1000, "0", "면세", "", ""},
            {1, 3, "S001", "세트A", 10000, "2", "과세", "SET1", ""},
            {1, 4, "A004", "만두", 3000, "미전", "과세", "", ""},
            {1, 5, "A005", "음료", 2000, "3", "과세", "", "1"},
            {2, 1, "B001", "소주", 5000, "12", "과세", "", ""},
        };
        // clang-format on
        c.iMenuGroup = 2;
        c.MenuGroupIdx[1] = 1;
        c.MenuGroupIdx[2] = 2;
        c.MenuGroup[1] = QStringLiteral("식사");
        c.MenuGroup[2] = QStringLiteral("주류");
        for (const Item &it : items) {
            c.menuSTOCK[it.g][it.i] = QString::fromUtf8(it.code);
            c.menuName[it.g][it.i] = QString::fromUtf8(it.name);
            c.menuAmount[it.g][it.i] = it.price;
            c.menuKIT[it.g][it.i] = QString::fromUtf8(it.kit);
            c.menuVat[it.g][it.i] = QString::fromUtf8(it.vat);
            c.menuSet[it.g][it.i] = QString::fromUtf8(it.set);
            c.menuClose[it.g][it.i] = QString::fromUtf8(it.close);
        }
        c.SetMenuMaster[1].SetCode = QStringLiteral("SET1");
        c.SetMenuMaster[1].iSEQ[1] = 1;
        c.SetMenuMaster[1].iSEQ[2] = 2;
        c.SetMenuMaster[1].iSEQ[3] = 3;
        c.SetMenuMaster[1].Cnt = 2;
        fillOptions({
            {1, 1, "O101", "매운맛", 500, "1"},
            {1, 2, "O102", "순한맛", 0, "1"},
            {2, 1, "O201", "계란", 1000, "0"},
            {3, 1, "O301", "치즈", 1500, "2"},
        });
    }

    // A set line of item 1.3: pairs of (option group x 1000 + option, quantity for the line).
    int addSet(int qty, std::initializer_list<std::pair<int, int>> options)
    {
        const TSetSel_Rec rec = setSelection(options);
        const CartChange ch = cart.addSetLine(1, 3, qty, cart.freeSetSlot(1, 3), rec, 0, QString());
        EXPECT_TRUE(ch.ok());
        return ch.lineNo;
    }
    int addItem(int g, int i, int qty = 1)
    {
        const CartChange ch = cart.addItem(g, i, qty);
        EXPECT_TRUE(ch.ok());
        return ch.lineNo;
    }
    QString rows(const QString &sql) const { return tdb.rows(sql).join(QLatin1Char('\n')); }

    // This test's own order, handed to the screens and routines under test, and its record.
    OrderInProgress order;
    TORDER_REC_AMT &rec = order.record();
    TestProgramFolder folder;
    TestDatabase tdb;
    CartModel cart;
};
