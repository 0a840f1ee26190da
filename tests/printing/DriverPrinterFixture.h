#pragma once

#include "support/TempDir.h"

#include "printing/DriverPrinters.h"
#include "core/runtime/Clock.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "cart/CartModel.h"

#include <gtest/gtest.h>

// Settings, catalogue and order record reset, the clock at 2026-12-14 12:34:56, a program
// folder with its log, and no printer installed until a test says which.
class DriverPrinterFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        reset();
        Clock::setTestNow(QDateTime(QDate(2026, 12, 14), QTime(12, 34, 56)));
        setTestPrinters(std::vector<InstalledPrinter>{});
    }
    void TearDown() override
    {
        reset();
        setTestPrinters(std::nullopt);
    }
    void reset()
    {
        resetSettings();
        catalogue().resetAll();
        rec.clear();
    }
    static QString u(const char *utf8) { return QString::fromUtf8(utf8); }
    static CartLine line(int g, int i, int qty, const char *options = "")
    {
        CartLine l;
        l.Tag = g * 1000 + i;
        l.qty = qty;
        l.setText = QString::fromUtf8(options);
        return l;
    }

    TestProgramFolder folder;
    OrderInProgress order; // this test's own order
    TORDER_REC_AMT &rec = order.record();
};
