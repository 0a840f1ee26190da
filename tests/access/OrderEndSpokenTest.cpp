#include "printing/ReceiptFixture.h"
#include "support/TestCustomer.h"

#include "access/AccessMode.h"
#include "checkout/CheckoutChange.h"
#include "checkout/CheckoutOrderStore.h"
#include "checkout/CheckoutScreen.h"
#include "checkout/CheckoutPrintouts.h"
#include "checkout/SaleOutputs.h"
#include "core/settings/AccessSettings.h"
#include "payment/TfmCOMPLETE_01.h"
#include "printing/ReceiptHandOver.h"

#include <QTest>

using namespace receipttest;

namespace {

// The completion screen as the receipt routine sees it: how often it was shown, how often its
// words were only told, and the tag of the last call.
struct HandOverCount : IReceiptHandOver
{
    int shown = 0, told = 0, tag = -1;
    void showCompletion(QWidget *, int t, const QStringList &, const QStringList &) override
    {
        ++shown;
        tag = t;
    }
    void tellCompletion(int t) override
    {
        ++told;
        tag = t;
    }
};

// The voice with the kind of each line (what may cut it).
struct CuttingSpeaker : Speaker
{
    void say(const QString &line, bool, SpeechKind kind) override { lines << std::pair(line, kind); }
    void setRate(double) override {}
    void setVolume(double) override {}
    QList<std::pair<QString, SpeechKind>> lines;
};

struct OrderEndSpoken : ReceiptFixture
{
    OrderEndSpoken()
    {
        for (const char *file : {"KOREAN.ini", "ENGLISH.ini"}) {
            QFile f(sourceFile(QStringLiteral("demo/") + QLatin1String(file)));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            folder.write(QLatin1String(file), f.readAll());
        }
        accessSettings().Use = true;
        auto speaker = std::make_unique<CuttingSpeaker>();
        voice = speaker.get();
        accessMode().setSpeaker(std::move(speaker));
        accessMode().attach(nullptr, nullptr, {});
    }
    ~OrderEndSpoken() override { accessMode().leave(); }
    void language(int l)
    {
        testCustomer().choose(l);
        LoadLanguage(l, 0);
    }
    CuttingSpeaker *voice = nullptr;
};

} // namespace

// The receipt routine hands the order's end to the completion screen, or tells its words where
// no screen comes; never on a reprint after a restart (no customer waits for it).
TEST_F(OrderEndSpoken, AnOrderEndingWithoutTheCompletionScreenHasItsWordsTold)
{
    struct Case
    {
        const char *name;
        int language;
        int useCOMPLETE;
        int pointGB;
        bool reprint;
        bool card;
        int shown, told;
    };
    // clang-format off
    const Case cases[] = {
        {"English, completion screen (as in Korean, after the English receipt)", 1, 1, 0, false, false, 1, 0},
        {"English by card, completion screen", 1, 1, 0, false, true, 1, 0},
        {"English, receipt printed only", 1, 0, 0, false, false, 0, 1},
        {"English by card, receipt printed only", 1, 0, 0, false, true, 0, 1},
        {"English with a points service: the screen for the saving", 1, 1, 14, false, true, 1, 0},
        {"Korean, receipt printed only", 0, 0, 0, false, true, 0, 1},
        {"Korean, completion screen", 0, 1, 0, false, false, 1, 0},
        {"English reprint", 1, 1, 0, true, false, 0, 0},
        {"Korean reprint, printed only", 0, 0, 0, true, false, 0, 0},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rec.clear();
        rec.ORDNO = 12;
        rec.PAY_AMT = rec.ACCEPT_AMT = 4500;
        (c.card ? rec.CARD_AMT : rec.CASH_AMT) = 4500;
        testCustomer().choose(c.language);
        kioskSettings().useCOMPLETE = c.useCOMPLETE;
        settings().PointGB = c.pointGB;
        auto handOver = std::make_shared<HandOverCount>();
        CheckoutDevices d;
        d.serial = &devices;
        CheckoutPrintouts printouts(d, cart, order);
        printouts.setCompletion(handOver);
        printouts.setReprinting(c.reprint);
        printouts.PrintReceipt();
        printedIfAny();
        EXPECT_EQ(handOver->shown, c.shown);
        EXPECT_EQ(handOver->told, c.told);
        if (c.shown + c.told > 0)
            EXPECT_EQ(handOver->tag, c.card ? 2 : 0);
    }
}

// What is told is what the completion screen shows, under its title, in the language on
// view: the order number where the store shows it (a number, not an amount: left to the
// voice), the change paid and on a voucher, the card.
TEST_F(OrderEndSpoken, TheToldWordsAreThoseOfTheCompletionScreen)
{
    struct Case
    {
        const char *name;
        int language;
        bool orderNumber;
        int tag;
        bool vorla;
        int change, changeOwed;
        const char *heard;
        VoucherPrint voucher = VoucherPrint::None;
    };
    // clang-format off
    const Case cases[] = {
        {"English cash with change and the order number", 1, true, 0, false, 3000, 0,
         "Order complete. Order No. : 12. Please keep your order number. Please take your change of 3,000 won and your order voucher"},
        {"English card", 1, false, 2, false, 0, 0, "Order complete. Please take your card and your order voucher"},
        {"English Vorla payment: no card in the reader", 1, false, 2, true, 0, 0,
         "Order complete. Your Vorla payment is complete. Please take your order voucher"},
        {"Korean cash, part of the change on a voucher", 0, false, 0, false, 3000, 1000,
         "주문 완료. 거스름돈 이천 원, 거스름돈 교환권, 교환권을 가져가세요", VoucherPrint::Printed},
        {"Korean card and the order number", 0, true, 2, false, 0, 0,
         "주문 완료. 주문번호 : 12. 주문번호를 확인해주세요. 신용카드, 교환권을 가져가세요"},
    };
    // clang-format on
    CompletionHandOver handOver(order, nullptr, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        language(c.language);
        settings().RecOrdNoPrn = c.orderNumber;
        rec.clear();
        rec.ORDNO = 12;
        rec.VORLA = c.vorla;
        rec.REQ_AMT = c.change;
        rec.RES_AMT = c.changeOwed;
        order.setVoucherPrint(c.voucher);
        accessMode().enter();
        voice->lines.clear();
        handOver.tellCompletion(c.tag);
        ASSERT_EQ(voice->lines.size(), 1);
        EXPECT_EQ(voice->lines[0].first, QString::fromUtf8(c.heard));
        accessMode().leave();
    }
    // outside the mode nothing is said
    voice->lines.clear();
    handOver.tellCompletion(2);
    EXPECT_TRUE(voice->lines.isEmpty());
}

// The order's end and the mode's end are kept lines: nothing the kiosk says next cuts them,
// and they are said once an engine that was stuck answers again; a key's own answer is cut by
// the next one.
TEST_F(OrderEndSpoken, TheOrderEndIsKeptAndAKeysAnswerIsNot)
{
    language(1);
    accessMode().enter();
    voice->lines.clear();
    CompletionHandOver(order, nullptr, nullptr).tellCompletion(0);
    accessMode().say(QStringLiteral("The cart is empty"), SpeechKind::Cart);
    QWidget anywhere;
    QTest::keyClick(&anywhere, Qt::Key_Down); // nothing to press here: said, cutting
    CompletionHandOver(order, nullptr, nullptr).tellCompletion(0);
    accessMode().leave();
    accessMode().enter();
    const QList<std::pair<QString, SpeechKind>> cuts{
        {QStringLiteral("Order complete. Please take your order voucher"), SpeechKind::Kept},
        {QStringLiteral("The cart is empty"), SpeechKind::Cart},
        {QStringLiteral("Nothing to press here."), SpeechKind::Key},
        {QStringLiteral("Order complete. Please take your order voucher"), SpeechKind::Kept},
        {QStringLiteral("Easy order is off."), SpeechKind::Kept},
        {QStringLiteral("Easy order is on. Move with the arrow keys and press OK. For every key, press help."),
         SpeechKind::Notice},
    };
    EXPECT_EQ(voice->lines, cuts);
}

// A store that prints no receipt has no completion screen either: once the sale's outputs ran
// the screen's words are told all the same (in the mode they are heard), once; with the
// receipt among the outputs the receipt routine hands the end over; never when the outputs
// are finished after a restart.
TEST_F(OrderEndSpoken, AnOrderEndingWithoutAReceiptHasTheCompletionWordsTold)
{
    struct Case
    {
        const char *name;
        int receiptPrn;
        bool reprint;
        int told;
    };
    // clang-format off
    const Case cases[] = {
        {"no receipt", 2, false, 1},
        {"no receipt, finished after a restart", 2, true, 0},
        {"receipt always: the receipt routine's", 0, false, 0},
        {"no order ticket: the receipt routine's", 3, false, 0},
    };
    // clang-format on
    language(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rec.clear();
        rec.ORDNO = 12;
        rec.PAY_AMT = rec.ACCEPT_AMT = rec.CARD_AMT = 4500;
        settings().ReceiptPrn = c.receiptPrn;
        auto handOver = std::make_shared<HandOverCount>();
        CheckoutDevices d;
        d.serial = &devices;
        CheckoutWindow window; // no screen
        CheckoutOrderStore store(cart, nullptr, order, window);
        CheckoutPrintouts printouts(d, cart, order);
        printouts.setCompletion(handOver);
        printouts.setReprinting(c.reprint);
        CheckoutChange change(store, printouts);
        SaleOutputRunner runner(*checkout, store, printouts, change);
        runner.run(runner.standardNames());
        printedIfAny();
        EXPECT_EQ(handOver->told, c.told);
        EXPECT_EQ(handOver->shown, 0);
        if (c.told)
            EXPECT_EQ(handOver->tag, 2); // paid by card
    }

    // what is heard: the completion screen's words, without the receipt
    settings().ReceiptPrn = 2;
    accessMode().enter();
    voice->lines.clear();
    CheckoutDevices d;
    d.serial = &devices;
    CheckoutWindow window; // no screen
    CheckoutOrderStore store(cart, nullptr, order, window);
    CheckoutPrintouts printouts(d, cart, order);
    printouts.setCompletion(std::make_shared<CompletionHandOver>(order, nullptr, nullptr));
    CheckoutChange change(store, printouts);
    SaleOutputRunner runner(*checkout, store, printouts, change);
    runner.run(runner.standardNames());
    printedIfAny();
    ASSERT_EQ(voice->lines.size(), 1);
    EXPECT_EQ(voice->lines[0].first, QStringLiteral("주문 완료. 신용카드, 교환권을 가져가세요"));
    accessMode().leave();
}
