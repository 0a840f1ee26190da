#include "printing/ReceiptFixture.h"
#include "support/TestCustomer.h"

using namespace receipttest;

namespace {

struct CountingCompletion : IReceiptHandOver
{
    int calls = 0;
    QStringList sl, slCasino;
    void showCompletion(QWidget *, int, const QStringList &a, const QStringList &c) override
    {
        ++calls;
        sl = a;
        slCasino = c;
    }
};

} // namespace

// The English receipt prints directly; with a points service the completion screen still
// opens for the saving, with nothing to print.
TEST_F(ReceiptFixture, EnglishReceiptStillOffersThePointsSaving)
{
    auto screen = std::make_shared<CountingCompletion>();
    checkout->setCompletion(screen);
    testCustomer().choose(1);
    rec.PAY_AMT = rec.ACCEPT_AMT = 4500;
    const struct
    {
        int pointGB;
        int calls;
    } cases[] = {{14, 1}, {15, 1}, {0, 0}, {-1, 0}};
    for (const auto &c : cases) {
        screen->calls = 0;
        settings().PointGB = c.pointGB;
        checkout->PrintReceipt();
        EXPECT_TRUE(printed().contains("\x1b@")) << c.pointGB; // printed here all the same
        EXPECT_EQ(screen->calls, c.calls) << c.pointGB;
        EXPECT_TRUE(screen->sl.isEmpty() && screen->slCasino.isEmpty());
    }
}
