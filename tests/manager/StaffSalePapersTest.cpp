// The papers of a sale staff settle on the unsettled-payments screen: the order is sold when
// staff book its card, and its receipt and order ticket print only when staff choose there,
// never later on the customer screen. The receipt carries the eat-in/take-out word, the
// approval's time as staff gave it and the card lines the sale has.
#include "ManagerFixture.h"
#include "sale/SaleCoreFixture.h"
#include "support/Finger.h"
#include "support/Pty.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include "core/devices/SerialDevices.h"
#include "core/runtime/Cp949.h"
#include "manager/CountEntry.h"
#include "manager/sales/UnsettledPaymentsScreen.h"
#include "sale/PaymentIntents.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

QString w(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The kiosk's order of one 김치찌개 (8,000 won) for take-out, stored before the card was
// asked; the card request never got a word and waits for staff. The receipt printer is a
// pseudo-terminal.
class StaffSalePapersTest : public SaleCoreTest
{
protected:
    void SetUp() override
    {
        SaleCoreTest::SetUp();
        folder.write("Servers.ini", QStringLiteral("[PORTS]\r\nCOM1=%1\r\n").arg(printer.slavePath()).toUtf8());
        devices.openPrinterPorts(SerialPortSettings{});
        CheckoutDevices d;
        d.serial = &devices;
        co = std::make_shared<TKioskCheckout>(d, cart, order);
        co->setDatabase(tdb.connectionName());
        salesave::Options o = co->saleOptions();
        o.ordNoWaitMs = 1;
        co->setSaleOptions(o);
        kioskSettings().TAKEOUT_OPTION = 2; // asked at the pay key: the word of the whole order
        settings().RecOrdNoPrn = true;      // the order number line, with that word
        settings().ReceiptPrn = 0;          // the receipt on paper
        addItem(1, 1);
        rec.TAKEOUT = w("포장");
        ASSERT_TRUE(co->TableSave());
        stamp = rec.ORDER_TIME;
        Clock::setTestNow(QDateTime(QDate(2024, 3, 15), QTime(12, 35, 10)));
        card =
            payintent::open(tdb.db(), payintent::forOrder(rec, payintent::Kind::Card, 1, 8000, QStringLiteral("VAN3"),
                                                          QStringLiteral("request=approval;terminal=T1;months=0")));
        ASSERT_TRUE(payintent::settle(tdb.db(), card, payintent::State::Staff,
                                      QStringLiteral("why=no answer: outcome unknown")));
        // the customer went away; the screen was cleared, the order stays stored
        cart->clearCart();
        rec.clear();
        // staff come minutes later
        Clock::setTestNow(QDateTime(QDate(2024, 3, 15), QTime(12, 41, 3)));
    }
    void TearDown() override
    {
        screen.reset();
        co.reset();
    }

    void openScreen()
    {
        StaffSaleHooks hooks;
        hooks.sell = [this] { return co->sellStaffSettled(); };
        hooks.papers = [this](bool print) { co->finishStaffSale(print); };
        screen = std::make_unique<UnsettledPaymentsScreen>(nullptr, tdb.db(), nullptr, hooks);
        screen->show();
        ASSERT_TRUE(waitExposed(screen.get()));
        ASSERT_EQ(screen->lstItems->count(), 1);
    }
    // Staff type the number and the time from the customer's card message, and book it.
    void approve()
    {
        for (const char *digit : {"3", "0", "0", "1", "2", "3", "4", "5"})
            fingerTouch(screen->Keypad->key(QString::fromLatin1(digit)));
        ASSERT_TRUE(customerSees(screen->edtTime, 14));
        EXPECT_EQ(screen->edtTime->text(), w("2024-03-15 12:35:10")); // the request's time
        screen->edtTime->setText(w("2024-03-15 12:35:14"));
        ASSERT_TRUE(customerCanTouch(screen->btnFirst, 14));
        fingerTouch(screen->btnFirst);
        ASSERT_EQ(payintent::byId(tdb.db(), card).state, payintent::State::Settled)
            << screen->lblResult->text().toStdString();
    }
    QByteArray printedIfAny()
    {
        QByteArray all = printer.readAvailable(200);
        for (QByteArray more; !(more = printer.readAvailable(100)).isEmpty();)
            all += more;
        return all;
    }
    int sales() const { return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(); }
    int openOrders() const { return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB")).toInt(); }

    Pty printer;
    SerialDevices devices{[] { return SerialRuntimeConfig{}; }};
    std::shared_ptr<TKioskCheckout> co;
    std::unique_ptr<UnsettledPaymentsScreen> screen;
    QString stamp;
    qint64 card = 0;
};

TEST_F(StaffSalePapersTest, ThePapersPrintWhenStaffChooseWithTheWordTheTimeAndTheCardLines)
{
    openScreen();
    approve();
    // sold at once, nothing printed: staff are asked on their screen
    EXPECT_EQ(sales(), 1);
    // nothing received in cash, as in every card sale
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT CREDIT, REGNO, RECVAMT FROM HSALETOTAL")),
              QStringList{w("8000|30012345|0")});
    EXPECT_TRUE(printedIfAny().isEmpty());
    ASSERT_TRUE(screen->papersPending());
    ManagerFixture::saveScreen(screen.get(), QStringLiteral("unsettled-payments-papers"));
    EXPECT_TRUE(customerSees(screen->lblFacts, 14));
    EXPECT_TRUE(screen->lblFacts->text().contains(w("아직 출력하지 않았습니다")))
        << screen->lblFacts->text().toStdString();
    ASSERT_TRUE(customerCanTouch(screen->btnFirst, 14));
    ASSERT_TRUE(customerCanTouch(screen->btnSecond, 14));
    EXPECT_TRUE(screen->btnFirst->text().startsWith(w("출력:\n고객 영수증과")));
    EXPECT_TRUE(screen->btnSecond->text().startsWith(w("출력 안 함:")));

    fingerTouch(screen->btnFirst);
    const QByteArray paper = printedIfAny();
    const QString text = cp949::decode(paper);
    // the order ticket and the receipt, with the order's take-out word beside its number
    // (the label padded to its block's colon column)
    const int ordNo = tdb.scalar(QStringLiteral("SELECT TABLENO FROM HSALETOTAL")).toInt();
    EXPECT_TRUE(text.contains(QRegularExpression(w(" 포장 +: %1\n").arg(ordNo)))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("\n : "))) << text.toStdString();
    // the approval's own time as staff gave it, not the touch (12:41:03)
    EXPECT_TRUE(text.contains(w(" 승인일시 : 2024-03-15 12:35:14\n"))) << text.toStdString();
    EXPECT_EQ(text.count(w("승인일시")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(w("30012345"))) << text.toStdString();
    // the card lines it has, none left empty
    for (const QString &line : text.split(QLatin1Char('\n')))
        EXPECT_FALSE(line.trimmed().endsWith(QLatin1Char(':'))) << "empty line: " << line.toStdString();
    EXPECT_FALSE(text.contains(w("** 재출력 **")));
    EXPECT_EQ(openOrders(), 0);
    EXPECT_FALSE(screen->papersPending());

    // back on the customer screen nothing is sold or printed again
    screen->close();
    EXPECT_FALSE(co->FirstAction());
    EXPECT_TRUE(printedIfAny().isEmpty());
    EXPECT_EQ(sales(), 1);
}

// Staff who print nothing, or leave the screen without a word on the papers: the sale stands,
// no paper comes, then or later on the customer screen.
TEST_F(StaffSalePapersTest, NoPaperWhenStaffSayNone)
{
    openScreen();
    approve();
    ASSERT_TRUE(screen->papersPending());
    ASSERT_TRUE(customerCanTouch(screen->btnSecond, 14));
    fingerTouch(screen->btnSecond);
    EXPECT_FALSE(screen->papersPending());
    EXPECT_EQ(openOrders(), 0);
    EXPECT_FALSE(co->FirstAction());
    EXPECT_TRUE(printedIfAny().isEmpty());
    EXPECT_EQ(sales(), 1);
}

TEST_F(StaffSalePapersTest, NoPaperWhenStaffLeaveWithoutAWord)
{
    openScreen();
    approve();
    ASSERT_TRUE(screen->papersPending());
    screen->close();
    EXPECT_FALSE(screen->papersPending());
    EXPECT_EQ(openOrders(), 0);
    EXPECT_FALSE(co->FirstAction());
    EXPECT_TRUE(printedIfAny().isEmpty());
    EXPECT_EQ(sales(), 1);
}

} // namespace
