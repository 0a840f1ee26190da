/*
 * Builds, before each set-menu test, one menu group of eight set items, option groups 10 to 13,
 * six set-master rows, a fixed clock, an open business day and a language file, and clears all of
 * it again afterwards. option() fills one option slot and set() one set-master row, both writing
 * straight into the shared catalogue. Tests that change catalogue or kiosk settings rely on
 * TearDown and the next SetUp to bring back exactly this state.
 */
#pragma once

#include "support/TempDir.h"
#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "ordering/OrderingState.h"

#include <gtest/gtest.h>

// A small set-menu catalogue. Group 1 items (price, set code, kind):
//  1 step set 5000 S1 "1" | 2 topping set 4000 S2 "2" | 3 select-N 4500 S3 "5" | 4 simple 6000 S4 "6"
//  5 kind "3" 3000 S1    | 6 unknown code ZZ "1"     | 7 S5 "1" (its step names an empty group)
//  8 select-N without single-choice steps S6 "5" 3000
// Option groups: 10 mains (1 +500, 2 +0, 3 sold out), 11 drinks (1 +0, 2 +300),
// 12 toppings 1..7 at 100 x n, 13 sides (1 +300, 2 +300).
// Sets: S1 10,11,13 Cnt 3 | S2 12 | S3 10,10,12 Cnt 2 | S4 10,11,12,13 Cnt 2 | S5 40 Cnt 1 | S6 12 Cnt 0
class SetMenuFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings and ordering state are reset before the catalogue is filled, so no value from
        // an earlier test survives into the rows written below.
        resetSettings();
        resetOrderingState();
        catalogue().resetAll();
        businessDay().OpenStatus = "1";
        Clock::setTestNow(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
        // The language file must exist before LoadLanguage reads it; tests compare dialog messages
        // against these MSG texts.
        folder.write("KOREAN.ini",
                     "[MSG_FOOD]\nMSG17=품절입니다\nMSG20=품절\nMSG28=단계를 선택하세요\nMSG29=다음 단계\n"
                     "[MSG_COMMON]\nMSG147=모두 선택하세요\nMSG149=주문담기를 누르세요\n"
                     "MSG150=토핑을 고르세요\nMSG155=옵션을 선택하세요\n");
        LoadLanguage(0, 0);
        TCatalogue &c = catalogue();
        c.iMenuGroup = 1;
        c.MenuGroup[1] = "세트";
        c.MenuGroupIdx[1] = 1;
        struct Item
        {
            const char *name;
            double price;
            const char *set;
            const char *kind;
        };
        const Item items[] = {{"정식", 5000, "S1", "1"},     {"토핑세트", 4000, "S2", "2"},
                              {"N세트", 4500, "S3", "5"},    {"심플세트", 6000, "S4", "6"},
                              {"기타세트", 3000, "S1", "3"}, {"없는세트", 3000, "ZZ", "1"},
                              {"빈세트", 3000, "S5", "1"},   {"토핑만", 3000, "S6", "5"}};
        // Items are numbered from 1, so items[0] becomes menu slot 1 and the table above lines up
        // with the tile tags the tests touch.
        int i = 0;
        for (const Item &it : items) {
            ++i;
            c.menuName[1][i] = QString::fromUtf8(it.name);
            c.en_menuName[1][i] = QStringLiteral("Set %1").arg(i);
            c.menuAmount[1][i] = it.price;
            c.menuSet[1][i] = it.set;
            c.menuSetGUBUN[1][i] = it.kind;
            c.menuVat[1][i] = "과세";
            c.menuSTOCK[1][i] = QStringLiteral("M%1").arg(i);
        }
        option(10, 1, "불고기", 500);
        option(10, 2, "닭갈비", 0);
        option(10, 3, "품절면", 700);
        // Option 3 of group 10 is closed by flag rather than by stock, so it is sold out even
        // while day stock is off.
        c.SetMenuClose[10][3] = "1";
        option(11, 1, "콜라", 0);
        option(11, 2, "사이다", 300);
        for (int t = 1; t <= 7; ++t)
            option(12, t, QStringLiteral("토핑%1").arg(t).toUtf8().constData(), 100 * t);
        option(13, 1, "감자", 300);
        option(13, 2, "샐러드", 300);
        set(1, "S1", {10, 11, 13}, 3);
        set(2, "S2", {12}, 0);
        set(3, "S3", {10, 10, 12}, 2);
        set(4, "S4", {10, 11, 12, 13}, 2);
        set(5, "S5", {40}, 1);
        set(6, "S6", {12}, 0);
    }
    void TearDown() override
    {
        resetSettings();
        resetOrderingState();
        catalogue().resetAll();
        businessDay().clear();
    }
    static void option(int g, int i, const char *name, int amount)
    {
        TCatalogue &c = catalogue();
        // Codes join the group and a two-digit item: option(10, 1) gives O1001, option(12, 7)
        // gives O1207.
        c.SetMenuCode[g][i] = QStringLiteral("O%1%2").arg(g).arg(i, 2, 10, QLatin1Char('0'));
        c.SetMenu[g][i] = QString::fromUtf8(name);
        c.en_SetMenu[g][i] = QStringLiteral("opt%1.%2").arg(g).arg(i);
        c.SetMenuAmount[g][i] = amount;
        c.SetMenuClose[g][i] = "0";
        // A day stock of 99 leaves room for every choice until a test lowers it and turns
        // useJaegoClose on.
        c.SetMenuCloseQTY[g][i] = 99;
    }
    static void set(int k, const char *code, std::initializer_list<int> steps, int cnt)
    {
        TSetMaster_Rec &m = catalogue().SetMenuMaster[k];
        m.SetCode = code;
        int s = 0;
        // Steps are stored from iSEQ[1]; a set with two steps leaves iSEQ[3] onward as resetAll
        // left them.
        for (int g : steps)
            m.iSEQ[++s] = g;
        m.Cnt = cnt;
    }

    TestProgramFolder folder;
    OrderInProgress order; // the order the cart and the window of a test share
};
