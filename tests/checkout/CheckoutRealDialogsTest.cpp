#include "CheckoutScreenFixture.h"
#include "support/Finger.h"
#include "support/WaitUntil.h"
#include "ModalAnswers.h"
#include "NiceAnswers.h"
#include "support/Pty.h"
#include "VorlaAnswers.h"

#include "app/CheckoutDialogs.h"
#include "printing/DriverPrinters.h"
#include "sale/OpenOrder.h"
#include "printing/PagerCall.h"
#include "core/runtime/Cp949.h"
#include "core/devices/OrderNoticeLink.h"
#include "core/devices/SerialDevices.h"
#include "core/web/WebServiceSettings.h"
#include "core/widgets/ScreenWidgets.h"
#include "core/store/CashJournal.h"
#include "core/store/HeldCashRows.h"
#include "payment/cash/HeldNoteCounts.h"
#include "ordering/MainWatchdogScreens.h"
#include "ordering/TfmMain.h"
#include "ordering/cart/TfrmMenu.h"
#include "payment/points/PointRows.h"
#include "checkout/CheckoutChange.h"
#include "payment/cash/CashDispense.h"
#include "payment/cash/TfmCASH_01.h"
#include "payment/TfmPAYMENT_02.h"
#include "payment/TfmCOMPLETE_01.h"
#include "KeysOn.h"
#include <QFontMetrics>
#include <QLabel>
#include "core/text/Message.h"
#include "core/settings/Language.h"
#include "support/TestPaths.h"
#include "support/CaseName.h"
#include "payment/TfmTong.h"
#include "payment/card/TfmCREDIT_01.h"
#include "support/AdapterTestSupport.h"
#include "support/Visibility.h"
#include "core/widgets/TopAtPoint.h"
#include "support/TestWaitClock.h"
#include "core/settings/Settings.h"
#include "manager/ManagerEntry.h"
#include "manager/sales/PaymentChecks.h"
#include "manager/sales/TfmMNG03.h"
#include "manager/sales/UnsettledPaymentsScreen.h"
#include "adapters/KsnetAdapter.h"
#include "manager/TfmManage.h"
#include "manager/menu/TfmMNG_05.h"
#include "core/catalogue/GetInitData.h"
#include "sale/PaymentIntents.h"
#include "sale/SaleSave.h"
#include "core/store/DataModule.h"
#include "core/store/Database.h"
#include "support/FirebirdServer.h"
#include "support/StoreOnServer.h"
#include "core/runtime/Clock.h"
#include "core/devices/VoicePrompt.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QLineEdit>
#include <QTreeWidget>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

// The completion screen as the receipt sees it: the lines handed over, nothing shown.
struct HandOverRecorder : IReceiptHandOver
{
    int handed = 0;
    void showCompletion(QWidget *, int, const QStringList &sl, const QStringList &) override
    {
        if (!sl.isEmpty())
            ++handed;
    }
};

// The real checkout; after each output it waits for what reached the devices and notes
// "output:device" for each device that got something, so the order of the outputs is read
// off the devices themselves. An output waits for the devices the test expects of it (however
// long they take) and for their printouts to be whole; one that owes nothing waits a while for
// anything that should not come.
struct DeviceCheckout : TKioskCheckout
{
    DeviceCheckout(CheckoutDevices devices, std::shared_ptr<ICart> cart, OrderInProgress &order)
        : TKioskCheckout(devices, std::move(cart), order)
        , rec(order.record())
    {
    }
    const TORDER_REC_AMT &rec;                  // the record of the order it is handed
    std::function<QStringList()> arrived;       // devices that got something new since the last call
    std::function<bool(const QString &)> whole; // the device's printout so far is complete
    QStringList due;                            // "output:device" the test expects
    QStringList seen;
    int ordNo = 0;

    void note(const char *output)
    {
        ordNo = rec.ORDNO;
        const QString prefix = QString::fromLatin1(output) + QLatin1Char(':');
        QStringList owed;
        for (const QString &d : due)
            if (d.startsWith(prefix))
                owed << d.mid(prefix.size());
        QStringList devices;
        const auto cameWhole = [&] {
            devices += arrived();
            for (const QString &d : owed)
                if (!devices.contains(d) || !whole(d))
                    return false;
            return true;
        };
        if (owed.isEmpty())
            waitUntil([&] { return !(devices += arrived()).isEmpty(); }, std::chrono::milliseconds(700));
        else
            waitUntil(cameWhole);
        devices += arrived();
        devices.removeDuplicates();
        for (const QString &d : devices)
            seen << prefix + d;
    }
    void TicketPrn() override
    {
        TKioskCheckout::TicketPrn();
        note("TicketPrn");
    }
    void LEETEKCall() override
    {
        TKioskCheckout::LEETEKCall();
        note("LEETEKCall");
    }
    void AdvKitPrnEx() override
    {
        TKioskCheckout::AdvKitPrnEx();
        note("AdvKitPrnEx");
    }
    void KitPrn() override
    {
        TKioskCheckout::KitPrn();
        note("KitPrn");
    }
    void OrderKitPrn() override
    {
        TKioskCheckout::OrderKitPrn();
        note("OrderKitPrn");
    }
    void PrintReceipt() override
    {
        TKioskCheckout::PrintReceipt();
        note("PrintReceipt");
    }
    void sendTakeoutNotice() override
    {
        TKioskCheckout::sendTakeoutNotice();
        note("TakeoutNotice");
    }
    void PrintTakeoutLabels() override
    {
        TKioskCheckout::PrintTakeoutLabels();
        note("TakeoutLabel");
    }
};

// The class of every dialog shown, in order, however short its life.
struct DialogsShown : QObject
{
    QStringList names;
    DialogsShown() { qApp->installEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<QDialog *>(o))
            names << QString::fromLatin1(o->metaObject()->className());
        return false;
    }
};

struct NoDevices : NullKioskDevices
{
    QStringList sms;   // the text messages sent
    QList<int> voices; // the voices played
    void PlayVoice(int n) override { voices << n; }
    bool SMS_MSG_Send(const QString &text) override
    {
        sms << text;
        return true;
    }
};

// TfmMain offscreen with the real checkout and its real payment dialogs: the cash dialog
// against the cash server peer (which also takes the kitchen jobs), the card dialog against
// the NICE client stand-in, the Vorla dialog against the scripted Vorla library, the receipt printer and the pager on pseudo-terminals, the
// order-notice receiver on loopback, driver-printed kitchen tickets and take-out labels as
// PDF files. The cart holds one 김치찌개 (8,000 won, kitchen 1, driver printer KITCHEN1).
class CheckoutRealDialogs : public CheckoutScreenTest<DeviceCheckout>
{
protected:
    void SetUp() override
    {
        SaleCoreTest::SetUp();
        connectStore();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(receipt.ok() && pager.ok());
        writeServers(kFarLimitMs); // the machine's answers always come inside the wait
        for (const auto &[library, built] :
             {std::pair{"NICEVCAT/libNVCAT.so", NICE_STANDIN}, std::pair{"libVorlaNfc.so", VORLA_STANDIN}})
            folder.write(QString::fromLatin1(library), StandinProgramFolder::readFile(builtFile(built)));
        // the Vorla server approves what the order asks (8,000 won)
        folder.write(QStringLiteral("vorla.txt"), cp949::encode(QString::fromUtf8(kVorlaSaleAnswer)
                                                                    .replace(QStringLiteral("ApprovalAmount\t22000"),
                                                                             QStringLiteral("ApprovalAmount\t8000"))));
        qputenv("VORLA_SCRIPT", QFile::encodeName(folder.file(QStringLiteral("vorla.txt"))));
        qputenv("VORLA_RECORD", QFile::encodeName(folder.file(QStringLiteral("vorla.record"))));
        TKioskSettings &k = kioskSettings();
        k.dspCashR = true;
        k.CASH_MACHINE_TYPE = 1;
        k.useCASH_MACHINE = true;
        k.useVorla = true;
        k.VORLATID = QStringLiteral("T1234567");
        k.VORLAGSNO = QStringLiteral("1234567890");
        TSettings &s = settings();
        s.useCredit = true;
        s.VANGB = 3;
        s.TermNO = QStringLiteral("DPT0TEST01");
        s.TakeoutLabelType = 6;
        TCatalogue &c = catalogue();
        c.menuDRV[1][1] = QStringLiteral("KITCHEN1,");
        c.menuTarget[1][1] = QStringLiteral("1");
        setTestPrinters(std::vector<InstalledPrinter>{
            {QStringLiteral("kitchen1"), QStringLiteral("KITCHEN1"), folder.file(QStringLiteral("kitchen.pdf"))},
            {QStringLiteral("lk-b30"), QStringLiteral("SEWOO Label Printer"),
             folder.file(QStringLiteral("label.pdf"))}});
        PagerCallTiming::stepMs = 20;

        serial.openPrinterPorts(SerialPortSettings{});
        ASSERT_TRUE(serial.billComm.isOpen());
        ASSERT_TRUE(serial.openPager(7, 0));
        ASSERT_EQ(pager.read(11), QByteArray("**CONN_ON*;"));
        link = connectedCashLink(server);
        ASSERT_TRUE(link);
        ASSERT_TRUE(noticePeer.listen());
        noticeConfig.port = noticePeer.port();

        makeCheckout();
        screenDevices = std::make_shared<NoDevices>();
        open();
        addItem(1, 1);
    }
    // The checkout as the program makes it at its start, on the same devices and store.
    void makeCheckout()
    {
        co = std::make_shared<DeviceCheckout>(CheckoutDevices{link.get(), &notice, nullptr, &serial}, cart, order);
        co->setDatabase(storeConnection.isEmpty() ? tdb.connectionName() : storeConnection);
        {
            salesave::Options o = co->saleOptions();
            o.ordNoWaitMs = 1;
            co->setSaleOptions(o);
        }
        co->setCompletion(handOver);
        co->arrived = [this] { return arrived(); };
        co->whole = [this](const QString &device) {
            const QByteArray &bytes = got[device.toStdString()];
            if (device == QLatin1String("receipt")) // every printout there ends with a cut
                return bytes.endsWith("\x1bi\n") || bytes.endsWith("\x1bm\n");
            if (device == QLatin1String("pager"))
                return bytes.endsWith("*;");
            return true; // frames and files come whole
        };
        auto dialogs = std::make_shared<PrepaidAside>(link.get(), &serial, nullptr, order);
        prepaidAside = dialogs.get();
        dialogs->database = co->database();
        dialogs->pointServices = [this] {
            PointServices p;
            p.web = &web;
            p.db = co->database();
            p.order = co->openOrder();
            return p;
        };
        co->setDialogs(dialogs);
    }
    void TearDown() override
    {
        CheckoutScreenTest::TearDown();
        qunsetenv("VORLA_SCRIPT");
        qunsetenv("VORLA_RECORD");
        setTestPrinters(std::nullopt);
        PagerCallTiming::stepMs = 1000;
    }
    // The real dialogs; the prepaid meal card's, whose reader is no part of these tests, is
    // replaced where a test says what it stores in its place.
    struct PrepaidAside : TCheckoutDialogs
    {
        using TCheckoutDialogs::TCheckoutDialogs;
        std::function<bool(int)> prepaid;
        bool payPrepaid(int qty) override { return prepaid ? prepaid(qty) : TCheckoutDialogs::payPrepaid(qty); }
    };
    PrepaidAside *prepaidAside = nullptr;

    // The store the kiosk works on: the test's own file, unless a fixture connects another
    // (naming it in storeConnection).
    virtual void connectStore() {}
    QString storeConnection;

    // The wait for the cash machine's answer is read from here when a dialog or a pay-out starts.
    void writeServers(int cashReplyWaitMs)
    {
        folder.write(QStringLiteral("Servers.ini"),
                     QStringLiteral("[KIOSK]\r\nCashReplyWaitMs=%1\r\nKtcCertNo=KTC0000000000001\r\n"
                                    "[PORTS]\r\nCOM1=%2\r\nCOM7=%3\r\n")
                         .arg(cashReplyWaitMs)
                         .arg(receipt.slavePath(), pager.slavePath())
                         .toUtf8());
        ReadServersIni(); // as the kiosk reads it at start
    }
    void connectNotice()
    {
        notice.tCSTimer();
        ASSERT_TRUE(waitUntil([&] { return notice.isConnected() && noticePeer.clientCount() == 1; }));
    }

    // The devices that got something since the last look; what they got is kept per device.
    QStringList arrived()
    {
        QStringList out;
        auto take = [&](const char *device, const QByteArray &now, QByteArray &kept) {
            if (now.size() > kept.size()) {
                out << QString::fromLatin1(device);
                kept = now;
            }
        };
        const QByteArray r = receipt.readAvailable(10);
        if (!r.isEmpty()) {
            got["receipt"] += r;
            out << QStringLiteral("receipt");
        }
        const QByteArray p = pager.readAvailable(1);
        if (!p.isEmpty()) {
            got["pager"] += p;
            out << QStringLiteral("pager");
        }
        QByteArray kitchen;
        for (const ReceivedFrame &f : server.frames())
            kitchen += f.payloadBytes + '\n';
        take("kitchen", kitchen, got["kitchen"]);
        take("notice", noticePeer.received(), got["notice"]);
        for (const char *pdf : {"kitchen.pdf", "label.pdf"}) {
            QFile f(folder.file(QString::fromLatin1(pdf)));
            if (f.open(QIODevice::ReadOnly))
                take(pdf, f.readAll(), got[pdf]);
        }
        if (handOver->handed > handedSeen) {
            handedSeen = handOver->handed;
            out << QStringLiteral("completion");
        }
        return out;
    }
    void clearDevices()
    {
        arrived();
        got.clear();
        co->seen.clear();
        server.clear();
        noticePeer.clear();
        QFile::remove(folder.file(QStringLiteral("kitchen.pdf")));
        QFile::remove(folder.file(QStringLiteral("label.pdf")));
    }
    // The touch a customer makes on the visible dialog's key of that name.
    static void touch(QWidget *dialog, const char *name)
    {
        auto *key = dialog->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_TRUE(key) << name;
        ASSERT_TRUE(customerCanTouch(key));
        fingerTouch(key);
    }
    // The NICE client's answers, one approval per call.
    void scriptCards(std::initializer_list<const char *> approvalNos)
    {
        QByteArray script;
        for (const char *no : approvalNos)
            script += "1|0|" + niceApproval(QString::fromLatin1(no)) + '\n';
        folder.write(QStringLiteral("NICEVCAT/libNVCAT.script"), script);
    }
    // The pay button, touched once the screen is the customer's again (the last sale's end
    // takes its cover down by its own timer). It stands 5 px beyond the screen's right edge
    // (its place on the form); its centre is what the finger touches.
    void touchPay() { fingerTouchWhenFree(w->imPAYMENT); }
    int sales() const { return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(); }

    Pty receipt, pager;
    SerialDevices serial{[] { return SerialRuntimeConfig{}; }};
    FramePeer noticePeer;
    OrderNoticeConfig noticeConfig;
    OrderNoticeLink notice{[this] { return noticeConfig; }};
    WebServiceSettings web;
    std::shared_ptr<HandOverRecorder> handOver = std::make_shared<HandOverRecorder>();
    int handedSeen = 0;
    std::map<std::string, QByteArray> got;
};

enum class Pay { CardByChooser, VorlaByChooser, CashWithChange, CashExact };

TEST_F(CheckoutRealDialogs, EachPathRunsItsOutputsInOrderOnTheDevices)
{
    struct Case
    {
        const char *name;
        Pay pay;
        std::function<void()> set;
        QStringList expected; // "output:device", in the order the devices got them
    };
    // clang-format off
    const Case cases[] = {
        {"card, pager, take-out with label and notice", Pay::CardByChooser,
         [&] {
             kioskSettings().useBell = true;
             settings().prnTakeoutLabel = true;
             rec.TAKEOUT = QStringLiteral("포장");
         },
         {"LEETEKCall:pager", "KitPrn:kitchen", "OrderKitPrn:receipt", "PrintReceipt:completion",
          "TakeoutNotice:notice", "TakeoutLabel:label.pdf"}},
        {"cash with change, meal tickets", Pay::CashWithChange, [] { kioskSettings().TICKET_OPTION = 1; },
         {"TicketPrn:receipt", "PrintReceipt:receipt"}},
        {"exact cash, driver-printed kitchen tickets, no order ticket", Pay::CashExact,
         [] {
             settings().KitDriverPrint = true;
             settings().ReceiptPrn = 3;
         },
         {"AdvKitPrnEx:kitchen.pdf", "PrintReceipt:receipt"}},
        {"Vorla, meal tickets", Pay::VorlaByChooser, [] { kioskSettings().TICKET_OPTION = 1; },
         {"TicketPrn:receipt", "PrintReceipt:receipt"}},
        {"card, no receipt, advance mode label with the notice link down", Pay::CardByChooser,
         [] {
             settings().ReceiptPrn = 2;
             settings().prnTakeoutLabel = true;
             settings().useAdvance = true;
         },
         {"KitPrn:kitchen", "OrderKitPrn:receipt", "TakeoutLabel:label.pdf"}},
    };
    // clang-format on
    connectNotice();
    scriptCards({"77001234", "77001235"});
    int sold = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kioskSettings().useBell = false;
        kioskSettings().TICKET_OPTION = 0;
        settings().KitDriverPrint = settings().prnTakeoutLabel = settings().useAdvance = false;
        settings().ReceiptPrn = 0;
        if (sold > 0)
            addItem(1, 1);
        c.set();
        if (QByteArray(c.name).contains("link down"))
            noticePeer.disconnectClients(), waitUntil([&] { return !notice.isConnected(); });
        clearDevices();
        co->due = c.expected;

        DialogsShown shown;
        ModalAnswers answers([&](QWidget *d) {
            if (qobject_cast<TfmPAYMENT_02 *>(d)) // tiles: cash, card, Vorla
                touch(d, c.pay == Pay::VorlaByChooser ? "Image4" : "Image3");
        });
        switch (c.pay) {
        case Pay::CardByChooser:
            touchPay();
            EXPECT_EQ(shown.names, (QStringList{"TfmPAYMENT_02", "TfmCREDIT_01"}));
            break;
        case Pay::VorlaByChooser:
            touchPay();
            EXPECT_EQ(shown.names, (QStringList{"TfmPAYMENT_02", "TfmTong"}));
            EXPECT_TRUE(folder.read(QStringLiteral("vorla.record")).contains("SetVorlaData\tTotalAmount\t8000\n"));
            break;
        case Pay::CashWithChange:
            server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,0,0,1,\r\n"); // one 10,000 note
            server.addReply(QStringLiteral("$04"), "$04,8,0,2000,2000,0,0,2,\r\n");
            co->imCASHClick(w->imCASH);
            EXPECT_EQ(shown.names, QStringList{"TfmCASH_01"});
            EXPECT_EQ(server.lines(), (QList<QByteArray>{"$02,4,1,1,0,8000", "$04,1,2000"}));
            break;
        case Pay::CashExact:
            server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,3,1,0,\r\n"); // 1,000 x 3 and 5,000
            co->imCASHClick(w->imCASH);
            EXPECT_EQ(shown.names, QStringList{"TfmCASH_01"});
            EXPECT_EQ(server.lines(), QList<QByteArray>{"$02,4,1,1,0,8000"});
            break;
        }
        EXPECT_EQ(sales(), ++sold);
        EXPECT_EQ(co->seen, c.expected);
        EXPECT_EQ(w->lTOTAL->text(), QStringLiteral("0"));

        // what each device got is that output's own
        const std::string stew = cp949::encode(QStringLiteral("김치찌개")).toStdString();
        for (const QString &entry : c.expected) {
            const std::string device = entry.section(QLatin1Char(':'), 1).toStdString();
            const QByteArray &bytes = got[device];
            if (device == "pager")
                EXPECT_EQ(bytes, QStringLiteral("**SET_NO:%1;00*;").arg(co->ordNo, 4, 10, QLatin1Char('0')).toLatin1());
            else if (device == "kitchen")
                EXPECT_TRUE(bytes.startsWith(";befKitPrn;1;") && bytes.toStdString().find(stew) != std::string::npos);
            else if (device == "notice") {
                const QByteArray payload = QStringLiteral(";TableUp;1;%1;8000;;;;;;;").arg(co->ordNo).toLatin1();
                EXPECT_EQ(bytes, "\x02" + QByteArray::number(payload.size()).rightJustified(5, '0') + payload);
            } else if (device == "receipt")
                EXPECT_NE(bytes.toStdString().find(stew), std::string::npos);
            else if (device != "completion")
                EXPECT_TRUE(bytes.startsWith("%PDF")) << device;
        }
    }
    // one approval per card sale, each for the amount due
    for (int n : {1, 2})
        EXPECT_TRUE(folder.read(QStringLiteral("NICEVCAT/libNVCAT.request.%1").arg(n))
                        .contains("\x1c"
                                  "8000\x1c"))
            << n;
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("NICEVCAT/libNVCAT.request.3"))));
}

// A points use registered before a restart comes back with the order: the customer changes
// the cart, and the pay button still asks for the total less the use, once.
TEST_F(CheckoutRealDialogs, AResumedPointsUseLowersWhatTheCardIsAskedFor)
{
    settings().PointGB = 14;
    ASSERT_TRUE(co->TableSave());
    const PointTransaction use{QStringLiteral("TX1"),   QStringLiteral("1,000"), QStringLiteral("G0042"),
                               QStringLiteral("981"),   QStringLiteral("3500"),  QStringLiteral("20240315"),
                               QStringLiteral("123456")};
    const int key = PointUseSave(co->database(), 0, use, co->openOrder());
    ASSERT_GT(key, 0);

    restart();
    ASSERT_EQ(rec.POINTSEQ, key);
    EXPECT_EQ(rec.ACCEPT_AMT, 7000);
    addItem(1, 1); // every recount keeps the use
    EXPECT_EQ(rec.PAY_AMT, 16000);
    EXPECT_EQ(rec.ACCEPT_AMT, 15000);

    scriptCards({"77005678"});
    QString shownDue;
    bool pointsKeyCovered = false;
    ModalAnswers answers([&](QWidget *d) {
        if (auto *chooser = qobject_cast<TfmPAYMENT_02 *>(d)) {
            shownDue = chooser->lACCEPT->text();
            pointsKeyCovered = !customerCanTouch(chooser->Image9);
            touch(d, "Image3");
        }
    });
    touchPay();
    EXPECT_EQ(shownDue, QStringLiteral("15,000"));
    EXPECT_TRUE(pointsKeyCovered);
    EXPECT_TRUE(folder.read(QStringLiteral("NICEVCAT/libNVCAT.request.1"))
                    .contains("\x1c"
                              "15000\x1c"));
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TOTALAMT, CREDIT, POINTAMT, ACCEPTAMT, PREGSEQ FROM HSALETOTAL")),
              QStringList{QStringLiteral("16000|15000|1000|15000|%1").arg(key)});
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HPTAPPR WHERE APPRGB = '02'")).toInt(), 1);
}

// A 10,000 note for an order of 8,000: whatever the machine answers to the pay-out of the
// 2,000 change (short, garbled, overflowing, refused, silent, twice), the rows balance:
// money in = sale + change paid + change owed on a voucher + change whose pay-out staff settle
// (an answer saying the machine paid, but not what can be believed: no voucher for it), and
// the voucher owes exactly what the answer leaves unpaid. The same when the machine's last
// answer and the pay-out's limit are due at once and the limit is handled first.
TEST_F(CheckoutRealDialogs, EveryChangeAnswerEndsBalancedOnTheRows)
{
    const struct
    {
        const char *name;
        QList<QByteArray> answers; // to the n-th pay-out command
        int sends, voucher;
        int staff = 0; // the change's pay-out left to staff
    } cases[] = {
        {"paid", {"$04,8,0,2000,2000,0,0,2,\r\n"}, 1, 0},
        {"short", {"$04,8,1,2000,1500,0,1,1,\r\n"}, 1, 500},
        {"short with garbled amounts", {"$04,8,1,2o00,l5OO,0,0,0,\r\n"}, 1, 0, 2000},
        {"short with amounts that overflow", {"$04,8,1,2000000000,-2000000000,0,0,0,\r\n"}, 1, 0, 2000},
        {"the same answer twice", {"$04,8,0,2000,2000,0,0,2,\r\n$04,8,0,2000,2000,0,0,2,\r\n"}, 1, 0},
        {"resend asked until given up", {"$04,8,2,\r\n", "$04,8,2,\r\n", "$04,8,2,\r\n", "$04,8,2,\r\n"}, 4, 2000},
        {"resend asked, then paid", {"$04,8,2,\r\n", "$04,8,0,2000,2000,0,0,2,\r\n"}, 2, 0},
        {"no answer at all", {}, 1, 2000},
    };
    lang().sMSG_ARRAY[DSP_MSG_CHANGE_VOUCHER_PRINTED] = QStringLiteral("[교환권출력]");
    int sold = 0;
    for (const auto &c : cases)
        for (const bool atTheLimit : {false, true}) {
            if (atTheLimit && c.answers.isEmpty())
                continue;
            const qsizetype logged = folder.todaysLog().size();
            SCOPED_TRACE(std::string(c.name) + (atTheLimit ? ", the last answer at the limit" : ""));
            ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM KIOSK_CASH")));
            ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
            if (sold > 0)
                addItem(1, 1);
            server.clear();
            server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,0,0,1,\r\n");
            std::optional<AnswerAtTheLimit> race;
            if (atTheLimit) {
                race.emplace(server, c.answers);
                CashDispense::setSharedClock(&race->clock);
            } else {
                for (const QByteArray &a : c.answers)
                    server.addTurnReply(QStringLiteral("$04"), a);
            }
            const auto realClock = qScopeGuard([] { CashDispense::setSharedClock(nullptr); });
            // A machine that never answers is given up at the limit, whatever the time it takes
            // to get there; one that answers is always inside it.
            writeServers(c.answers.isEmpty() ? 300 : kFarLimitMs);
            co->imCASHClick(w->imCASH);
            ASSERT_EQ(sales(), ++sold);
            if (race)
                EXPECT_TRUE(race->limitPassed);
            int sends = 0;
            for (const QByteArray &l : server.lines())
                sends += l == "$04,1,2000";
            EXPECT_EQ(sends, c.sends);

            const int cash =
                tdb.scalar(QStringLiteral("SELECT FIRST 1 CASH FROM HSALETOTAL ORDER BY PSEQ DESC")).toInt();
            const int paid =
                tdb.scalar(QStringLiteral("SELECT COALESCE(SUM(REQ_AMT - RES_AMT), 0) FROM KIOSK_CASH")).toInt();
            const int owed =
                tdb.scalar(QStringLiteral("SELECT COALESCE(SUM(RES_AMT), 0) FROM KIOSK_CASH WHERE SALEGB = '1'"))
                    .toInt();
            const int staff = tdb.scalar(QStringLiteral("SELECT COALESCE(SUM(AMOUNT), 0) FROM PAY_INTENT WHERE "
                                                        "STATE = 'STAFF' AND EFFECT = 'CHANGE'"))
                                  .toInt();
            EXPECT_EQ(owed, c.voucher);
            EXPECT_EQ(staff, c.staff);
            EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH")).toInt(), c.staff ? 0 : 1);
            EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB")).toInt(), 0);
            EXPECT_EQ(10000, cash + paid + owed + staff);
            // the printer took the voucher: said printed, once
            const QString log = folder.todaysLog().mid(logged);
            EXPECT_EQ(log.count(QStringLiteral("[교환권출력]")), c.voucher > 0 ? 1 : 0) << qPrintable(log);
            EXPECT_FALSE(log.contains(QStringLiteral("교환권 출력 실패")));
        }
}

// 5,000 won taken in before a restart belong to the customer. Whichever way the resumed
// order is given up (the cash dialog's cancel, "cancel all", "home", the inactivity time-out)
// the money goes back through the machine, or onto a voucher when it cannot, and the books
// balance: money in = pay-back + voucher + what the open order still holds.
TEST_F(CheckoutRealDialogs, CashTakenBeforeARestartIsNeverDroppedWithItsOrder)
{
    enum class Way { DialogCancel, CancelAll, Home, TimeOut };
    const struct
    {
        const char *name;
        Way way;
        bool linkUp;
        int payBack, voucher;
    } cases[] = {
        {"the cash dialog's cancel", Way::DialogCancel, true, 5000, 0},
        {"cancel all", Way::CancelAll, true, 5000, 0},
        {"home", Way::Home, true, 5000, 0},
        {"the inactivity time-out", Way::TimeOut, true, 5000, 0},
        {"cancel all with the cash link down", Way::CancelAll, false, 0, 5000}, // last: the link stays down
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM KIOSK_CASH")));
        cart->clearCart();
        addItem(1, 1);
        ASSERT_TRUE(co->TableSave());
        CashLogRow five;
        five.POSNO = 1;
        five.ORDNO = rec.ORDER_TIME;
        five.INPUTDT = five.ORDNO;
        five.INPUT_5000 = 1;
        ASSERT_EQ(insertCashLogRow(five, co->database()).type(), QSqlError::NoError);
        restart();
        ASSERT_EQ(rec.RECV_AMT, 5000);
        ASSERT_EQ(rec.PAY_AMT, 8000);
        server.clear();
        if (c.linkUp) {
            server.addTurnReply(QStringLiteral("$05"), "$05,9,0,0,\r\n");
            server.addTurnReply(QStringLiteral("$04"), "$04,9,0,5000,5000,0,0,5,\r\n");
        } else {
            server.disconnectClients();
            ASSERT_TRUE(FramePeer::waitUntil([&] { return !link->isConnected(); }, int(kWaitLimit.count())));
        }
        switch (c.way) {
        case Way::DialogCancel: {
            ModalAnswers answers([](QWidget *d) {
                if (auto *cash = qobject_cast<TfmCASH_01 *>(d))
                    QTimer::singleShot(100, cash, [cash] { fingerTouch(cash->Image2); });
            });
            co->imCASHClick(w->imCASH);
            EXPECT_EQ(server.lines(), (QList<QByteArray>{"$02,4,1,1,0,3000", "$05,0", "$04,1,5000"}));
            break;
        }
        case Way::CancelAll: fingerTouchWhenFree(w->Image10); break; // the cancelled dialog's cover goes first
        case Way::Home: fingerTouch(w->Image7); break;
        case Way::TimeOut: MainWatchdogScreens().postMainScreenCommand(WatchdogScreen::Main, 104); break;
        }
        if (c.way != Way::DialogCancel) {
            ASSERT_TRUE(FramePeer::waitUntil(
                [&] { return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB")).toInt() == 0; },
                int(kWaitLimit.count())));
            EXPECT_EQ(server.lines(), c.linkUp ? QList<QByteArray>{"$04,1,5000"} : QList<QByteArray>{});
        }
        const int held = tdb.scalar(QStringLiteral("SELECT FIRST 1 10000 * INPUT_10000 + 5000 * INPUT_5000 + 1000 * "
                                                   "INPUT_1000 FROM KIOSK_CASH_LOG ORDER BY SEQ_NO DESC"))
                             .toInt();
        const int voucher =
            tdb.scalar(QStringLiteral("SELECT COALESCE(SUM(RES_AMT), 0) FROM KIOSK_CASH WHERE SALEGB = '0'")).toInt();
        EXPECT_EQ(held, 0);
        EXPECT_EQ(voucher, c.voucher);
        EXPECT_EQ(5000, c.payBack + voucher + held);
        EXPECT_EQ(sales(), 0);

        // Nothing is owed to this order any more: a new attempt asks for all of it.
        if (c.way == Way::DialogCancel) {
            server.clear();
            ModalAnswers answers([](QWidget *d) {
                if (auto *cash = qobject_cast<TfmCASH_01 *>(d))
                    QTimer::singleShot(100, cash, [cash] { fingerTouch(cash->Image2); });
            });
            co->imCASHClick(w->imCASH);
            EXPECT_EQ(server.lines(), QList<QByteArray>{"$02,4,1,1,0,8000"});
            fingerTouchWhenFree(w->Image10); // the cancelled dialog's cover goes first
            FramePeer::waitUntil(
                [&] { return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB")).toInt() == 0; },
                int(kWaitLimit.count()));
        }
    }
}

// The store database cannot take the journal row (nor the sale) just as the machine pays out
// 2,000 of change. That the change left the machine is kept on disk and reaches the journal
// once the database is back, while running or at the restart; the resumed order then owes
// nothing on a voucher: money in = sale + change paid + voucher.
TEST_F(CheckoutRealDialogs, ChangePaidWhileTheDatabaseIsDownIsNeverOwedAgain)
{
    for (const bool whileRunning : {true, false}) {
        SCOPED_TRACE(whileRunning ? "journalled while running" : "journalled at the restart");
        ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM KIOSK_CASH")));
        ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM HSALETOTAL")));
        co->setHeldRetryMs(whileRunning ? 50 : 600000);
        if (cart->model.lines().empty())
            addItem(1, 1);
        failOn(QStringLiteral("KIOSK_CASH"), QStringLiteral("BEFORE INSERT"));
        failOn(QStringLiteral("HSALETOTAL"), QStringLiteral("BEFORE INSERT"));
        server.clear();
        server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,0,0,1,\r\n"); // one 10,000 note
        server.addTurnReply(QStringLiteral("$04"), "$04,8,0,2000,2000,0,0,2,\r\n");
        co->imCASHClick(w->imCASH);
        EXPECT_EQ(server.lines(), (QList<QByteArray>{"$02,4,1,1,0,8000", "$04,1,2000"}));
        EXPECT_EQ(sales(), 0);
        EXPECT_TRUE(tdb.rows(QStringLiteral("SELECT SALEGB FROM KIOSK_CASH")).isEmpty());
        ASSERT_EQ(co->heldRows().pending().size(), 1);

        ASSERT_TRUE(exec(QStringLiteral("DROP TRIGGER T_FAIL_KIOSK_CASH")));
        if (whileRunning)
            EXPECT_TRUE(
                FramePeer::waitUntil([&] { return co->heldRows().pending().isEmpty(); }, int(kWaitLimit.count())));
        ASSERT_TRUE(exec(QStringLiteral("DROP TRIGGER T_FAIL_HSALETOTAL")));
        clearDevices();
        restart();

        EXPECT_TRUE(co->heldRows().pending().isEmpty());
        EXPECT_EQ(tdb.rows(QStringLiteral("SELECT SALEGB, REQ_AMT, RES_AMT, RETURN_1000 FROM KIOSK_CASH")),
                  QStringList{"3|2000|0|2"});
        EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TOTALAMT, CASH, RECVAMT, SENDAMT FROM HSALETOTAL")),
                  QStringList{"8000|8000|10000|-2000"});
        arrived();
        EXPECT_FALSE(got["receipt"].contains(cp949::encode(QStringLiteral("처 리 번 호")))); // no voucher
        EXPECT_TRUE(server.lines().isEmpty()); // the restart asked the machine for nothing
        const int voucher = tdb.scalar(QStringLiteral("SELECT COALESCE(SUM(RES_AMT), 0) FROM KIOSK_CASH")).toInt();
        EXPECT_EQ(10000, 8000 + 2000 + voucher);
    }
}

// An order paid with 20,000 before a restart, one of whose two items (8,000 and 5,000) left
// the menu meanwhile: it is sold as stored. The amount due and the lines sold come from the
// same rows, and the change owed is what the order's own total leaves.
TEST_F(CheckoutRealDialogs, APaidOrderWhoseItemLeftTheMenuSellsWhatItHolds)
{
    addItem(2, 1);
    ASSERT_EQ(rec.PAY_AMT, 13000);
    ASSERT_TRUE(co->TableSave());
    CashLogRow notes;
    notes.POSNO = 1;
    notes.ORDNO = rec.ORDER_TIME;
    notes.INPUTDT = notes.ORDNO;
    notes.INPUT_10000 = 2;
    ASSERT_EQ(insertCashLogRow(notes, co->database()).type(), QSqlError::NoError);
    TCatalogue &c = catalogue();
    c.menuSTOCK[1][2].clear(); // the noodles left the menu
    c.menuName[1][2].clear();
    c.menuAmount[1][2] = 0;

    restart();
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TOTALAMT, CASH, RECVAMT, SENDAMT FROM HSALETOTAL")),
              QStringList{"13000|13000|20000|-7000"});
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT SUM(AMOUNT) FROM HSALE")).toInt(), 13000);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT SALEGB, REQ_AMT, RES_AMT FROM KIOSK_CASH")), QStringList{"1|7000|7000"});
    arrived();
    EXPECT_TRUE(got["receipt"].contains(cp949::encode(QStringLiteral("O'Brien 라면"))));
    // money in = sale + voucher
    EXPECT_EQ(20000, 13000 + tdb.scalar(QStringLiteral("SELECT RES_AMT FROM KIOSK_CASH")).toInt());
}

// Staff save the sold-out marks, which loads the menu again, while the kiosk holds an order
// resumed after a restart: its stew (8,000) is on the menu, its noodles (5,000, tax free) left
// it. The order keeps both lines and its total; one more stew makes it 2 x 8,000 + 5,000 =
// 21,000, of which 16,000 taxed (VAT 16,000 / 11 = 1,454); it is paid with 21,000 in notes and
// sold for that, the noodles among the sale's lines and on the receipt.
TEST_F(CheckoutRealDialogs, AResumedOrderKeepsWhatLeftTheMenuThroughTheSoldOutSave)
{
    // The store holds the screen's menu: the stew at 1-1, the noodles at 1-2.
    ASSERT_TRUE(exec(QStringLiteral("INSERT INTO HMENUGUBUN (ISEQ, GUBUNNM) VALUES (1, '식사')")));
    for (const QVariantList &item : {QVariantList{"A001", QStringLiteral("김치찌개"), "KITCHEN1,", 8000, "과세", "1"},
                                     QVariantList{"A002", QStringLiteral("O'Brien 라면"), "", 5000, "면세", "0"}})
        ASSERT_TRUE(
            tdb.exec(QStringLiteral("INSERT INTO HSTOCK (STOCKCODE, STOCKNAME, STOCKNAME1, SALEAMT, VAT, KITPRN, "
                                    "NOWMAEIP) VALUES (?, ?, ?, ?, ?, ?, 50)"),
                     item));
    ASSERT_TRUE(exec(QStringLiteral("INSERT INTO HMENU (ISEQ, MENUNO, STOCKCODE) VALUES (1, 1, 'A001')")));
    ASSERT_TRUE(exec(QStringLiteral("INSERT INTO HMENU (ISEQ, MENUNO, STOCKCODE) VALUES (1, 2, 'A002')")));
    ASSERT_EQ(GetInitData(tdb.db(), catalogueOptionsFromSettings()), QString());
    addItem(2, 1);
    ASSERT_EQ(rec.PAY_AMT, 13000);
    ASSERT_TRUE(co->TableSave());

    // The noodles leave the menu; the kiosk starts again on it and resumes the order.
    ASSERT_TRUE(exec(QStringLiteral("DELETE FROM HMENU WHERE STOCKCODE = 'A002'")));
    ASSERT_EQ(GetInitData(tdb.db(), catalogueOptionsFromSettings()), QString());
    restart();
    auto shownLines = [&] {
        QStringList out;
        for (TfrmMenu *f : cart->frames())
            out << f->lMenuName->text() + QLatin1Char('|') + f->lQTY->text() + QLatin1Char('|') + f->lAMOUNT->text();
        return out;
    };
    const QStringList resumed{QStringLiteral("김치찌개|1|8,000"), QStringLiteral("O'Brien 라면|1|5,000")};
    ASSERT_EQ(shownLines(), resumed);
    ASSERT_EQ(w->lTOTAL->text(), QStringLiteral("13,000"));

    catalogue().MenuGroup[1] = QStringLiteral("before the save"); // what a reload writes over
    {
        TfmMNG_05 soldOut(w, co->database());
        soldOut.show();
        ASSERT_TRUE(waitUntil([&] { return !soldOut.rows.isEmpty(); }));
        ASSERT_TRUE(customerCanTouch(soldOut.BitBtn1));
        fingerTouch(soldOut.BitBtn1);
    }
    ASSERT_EQ(catalogue().MenuGroup[1], QStringLiteral("식사"));
    QApplication::processEvents(); // the sold-out marks the screen was told to show again
    EXPECT_EQ(shownLines(), resumed);
    EXPECT_EQ(w->lTOTAL->text(), QStringLiteral("13,000"));

    TfrmMenu *stew = cart->frames().value(0);
    ASSERT_TRUE(stew);
    ASSERT_TRUE(customerCanTouchAt(stew->imQTY, QPoint(100, 30)));
    fingerTouchAt(stew->imQTY, QPoint(100, 30)); // plus
    EXPECT_EQ(shownLines(), (QStringList{QStringLiteral("김치찌개|2|16,000"), QStringLiteral("O'Brien 라면|1|5,000")}));
    ASSERT_EQ(w->lTOTAL->text(), QStringLiteral("21,000"));

    clearDevices();
    server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,1,0,2,\r\n"); // 1,000 and two 10,000
    co->imCASHClick(w->imCASH);
    EXPECT_EQ(server.lines(), QList<QByteArray>{"$02,4,1,1,0,21000"});
    ASSERT_EQ(sales(), 1);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TOTALAMT, CASH, RECVAMT, SENDAMT, VAT FROM HSALETOTAL")),
              QStringList{"21000|21000|21000|0|1454"});
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT STOCKCODE, QTY, DANGA, AMOUNT, VAT FROM HSALE ORDER BY STOCKCODE")),
              (QStringList{QStringLiteral("A001|2|8000|16000|과세"), QStringLiteral("A002|1|5000|5000|면세")}));
    arrived();
    EXPECT_TRUE(got["receipt"].contains(cp949::encode(QStringLiteral("O'Brien 라면"))));
    EXPECT_EQ(w->lTOTAL->text(), QStringLiteral("0"));
}

// The customer walks away at the cash-receipt question: it is answered "no receipt" at the
// screen's inactivity limit, the change is paid and the kiosk goes back to its first screen.
TEST_F(CheckoutRealDialogs, TheCashReceiptQuestionLeftAloneStillPaysTheChange)
{
    kioskSettings().dspCashR = false;
    kioskSettings().OrderTimeOut = 1;
    server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,0,0,1,\r\n"); // one 10,000 note
    server.addReply(QStringLiteral("$04"), "$04,8,0,2000,2000,0,0,2,\r\n");
    DialogsShown shown;
    ModalAnswers leftAlone([](QWidget *) {});
    co->imCASHClick(w->imCASH);
    EXPECT_EQ(shown.names, (QStringList{"TfmCASH_01", "TfmCASH_02"}));
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("CASH_02: no answer within 1000 ms")));
    EXPECT_EQ(server.lines(), (QList<QByteArray>{"$02,4,1,1,0,8000", "$04,1,2000"}));
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT SALEGB, REQ_AMT, RES_AMT FROM KIOSK_CASH")), QStringList{"3|2000|0"});
    EXPECT_EQ(w->lTOTAL->text(), QStringLiteral("0"));
}

// A word-wrapped label's lines stand whole inside it (below).
::testing::AssertionResult wrappedTextFits(const QLabel *l);

// A use of 10,000 won registered for an order of 13,000: a line taken off below the use is
// put back with a message, a change that leaves the order above it goes through, and no
// path completes an order below its use or stores a discount above the sale.
TEST_F(CheckoutRealDialogs, AnOrderIsNeverCutBelowThePointsUseItHolds)
{
    settings().PointGB = 14;
    cart->onItemTouched(1, 2); // the noodles, 5,000 beside the stew of 8,000
    ASSERT_EQ(rec.PAY_AMT, 13000);
    ASSERT_TRUE(co->TableSave());
    TORDER_REC_AMT &o = rec;
    o.POINT_APPRAMT = 10000;
    o.MEM_NO = QStringLiteral("G0042");
    o.MS_NO = QStringLiteral("981");
    o.POINT_SEQ_NO = QStringLiteral("TX1");
    o.POINTSEQ = PointUseSave(co->database(), 0,
                              {o.POINT_SEQ_NO, QStringLiteral("10000"), o.MEM_NO, o.MS_NO, QStringLiteral("0"),
                               QStringLiteral("20240315"), QStringLiteral("123456")},
                              co->openOrder());
    ASSERT_GT(o.POINTSEQ, 0);
    cart->GetTotal();
    ASSERT_EQ(o.ACCEPT_AMT, 3000);

    TfrmMenu *stew = cart->frames().value(0);
    ASSERT_TRUE(stew);
    ASSERT_TRUE(customerCanTouch(stew->imClear));
    fingerTouch(stew->imClear);
    EXPECT_EQ(cart->model.lines().size(), 2u);
    EXPECT_EQ(o.PAY_AMT, 13000);
    EXPECT_EQ(o.ACCEPT_AMT, 3000);
    EXPECT_TRUE(folder.todaysLog().contains(CartController::kBelowPointUseText));
    EXPECT_EQ(cart->model.menuQty(1, 1), 1);

    // Two stews less one leave 13,000: above the use, taken.
    cart->onItemTouched(1, 1);
    ASSERT_EQ(o.PAY_AMT, 21000);
    stew = cart->frames().value(0);
    fingerTouchAt(stew->imQTY, QPoint(20, 30)); // minus
    EXPECT_EQ(o.PAY_AMT, 13000);
    EXPECT_EQ(o.ACCEPT_AMT, 3000);
    EXPECT_EQ(cart->model.menuQty(1, 1), 1);

    // However it came about, an order below its use is not completed for nothing.
    o.POINT_APPRAMT = 20000;
    cart->GetTotal();
    ASSERT_EQ(o.ACCEPT_AMT, 0);
    const qsizetype logged = folder.todaysLog().size();
    touchPay();
    EXPECT_EQ(sales(), 0);
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("completion refused")));
    // said on the order screen's line, no box waits for a touch
    EXPECT_FALSE(folder.todaysLog().mid(logged).contains(QStringLiteral("DunmoMsg")));
    EXPECT_EQ(w->lMSG->text(), QStringLiteral("할인이 주문금액보다 큽니다. 사용을 취소하세요"));
    EXPECT_TRUE(waitUntil([&] { return customerSees(w->lMSG, 0); })); // it blinks
    EXPECT_TRUE(wrappedTextFits(w->lMSG));

    // ... and a sale stored all the same never carries a discount above itself.
    ASSERT_TRUE(co->saleSave());
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TOTALAMT, POINTAMT, SALEAMT FROM HSALETOTAL")),
              QStringList{QStringLiteral("13000|13000|13000")});
}

// ---- A payment that did not go through, as the customer sees it ----

// The words the customer reads, in each language (written from the issue's words).
struct EndWords
{
    const char *notConfirmedCalled, *notConfirmedAsk, *notApproved, *cancelled, *back, *cancel, *insertCard;
};
const EndWords kKorean{"결제 확인이 필요합니다. 직원을 호출했습니다.",
                       "결제 확인이 필요합니다. 직원을 불러 주세요.",
                       "결제가 승인되지 않았습니다.",
                       "결제가 취소되었습니다.",
                       "돌아가기",
                       "취소",
                       "카드를 넣어주세요"};
const EndWords kEnglish{"Payment not confirmed; staff are called.",
                        "Payment not confirmed. Please call the staff.",
                        "The payment was not approved.",
                        "The payment was cancelled.",
                        "Back",
                        "Cancel",
                        "insert your card"};

// A word-wrapped label's lines, in its own font, stand whole inside it (none cut at its edges).
::testing::AssertionResult wrappedTextFits(const QLabel *l)
{
    const QRect room = l->contentsRect();
    const QRect need = QFontMetrics(l->font()).boundingRect(room, int(l->alignment()) | Qt::TextWordWrap, l->text());
    if (need.height() <= room.height() && need.width() <= room.width())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << visibility::describe(l).toStdString() << " needs " << need.width() << "x"
                                         << need.height() << ", has " << room.width() << "x" << room.height();
}

enum class Ending {
    NoWord,            // the network says nothing; the customer goes back once it is told
    CancelledInNoWord, // the customer touches "취소" while the request runs, and no word comes
    Refused,
};

struct EndCase
{
    const char *name;
    int language; // 0 Korean, 1 English
    Ending ending;
};
void PrintTo(const EndCase &c, std::ostream *os)
{
    *os << c.name;
}

// The real dialogs with the shipped language files.
class PaymentEndsBase : public CheckoutRealDialogs
{
protected:
    void SetUp() override
    {
        for (const char *file : {"KOREAN.ini", "ENGLISH.ini"}) {
            QFile f(sourceFile(QStringLiteral("demo/") + QLatin1String(file)));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            folder.write(QLatin1String(file), f.readAll());
        }
        CheckoutRealDialogs::SetUp();
    }
    void language(int l)
    {
        order.language().choose(l);
        LoadLanguage(l, 0);
    }
    const EndWords &words() const { return order.language().current() == 1 ? kEnglish : kKorean; }
    // The staff-call tickets that reached the kitchen.
    int staffCalls() const
    {
        int n = 0;
        for (const ReceivedFrame &f : server.frames())
            n += cp949::decode(f.payloadBytes).contains(QStringLiteral("키오스크에서 호출"));
        return n;
    }
    // No text the customer sees on the window asks for the card.
    ::testing::AssertionResult noCardRequestShown(QWidget *window) const
    {
        for (QLabel *l : window->findChildren<QLabel *>())
            if (l->text().contains(QString::fromUtf8(words().insertCard), Qt::CaseInsensitive) && customerSees(l))
                return ::testing::AssertionFailure() << visibility::describe(l).toStdString();
        return ::testing::AssertionSuccess();
    }
    // The order screen is not covered: the backdrop is down.
    bool backdropDown() const
    {
        return waitUntil([&] { return !w->imBack || !w->imBack->isVisible(); });
    }
    // The screen as a picture, when KIOSK_RENDER_DIR names a folder for it (to look at).
    static void render(QWidget *screen, const QString &name)
    {
        const QString dir = qEnvironmentVariable("KIOSK_RENDER_DIR");
        if (!dir.isEmpty())
            screen->grab().save(dir + QLatin1Char('/') + caseName(name.toUtf8().constData()).c_str() + ".png");
    }
    // The message line blinks (shown, then hidden, each second): its shown half.
    bool blinkShown() const
    {
        return waitUntil([&] { return w->lMSG->isVisible(); });
    }
    // The card dialog as it stands once its request ended.
    void waitForTheEnd(TfmCREDIT_01 *d) const
    {
        ASSERT_TRUE(
            waitUntil([&] { return QFile::exists(folder.file(QStringLiteral("NICEVCAT/libNVCAT.request.1"))); }));
        ASSERT_TRUE(waitUntil([&] { return !d->isApproving(); }));
        QApplication::processEvents();
    }
};

class PaymentEnds
    : public PaymentEndsBase
    , public ::testing::WithParamInterface<EndCase>
{
};

// The card network says nothing (no word) or refuses. While the card dialog is open the customer
// reads what happened, in the language on view, in place of the card request, and has a way back;
// back on the order screen the words stay, the backdrop is down, and "cancelled" is never said of
// a charge that may stand. Staff are called once by the kiosk itself when the outcome is not known,
// never for a refusal. A second try on the same order is refused with words, not a blank screen.
TEST_P(PaymentEnds, TheCustomerReadsWhatHappenedAndHasAWayBack)
{
    const EndCase &c = GetParam();
    language(c.language);
    const EndWords &wd = words();
    const bool noWord = c.ending != Ending::Refused;
    const bool cancelDuring = c.ending == Ending::CancelledInNoWord;
    kioskSettings().CAUTION_CALL_TEL = QStringLiteral("01012345678"); // staff also get a text message
    const QStringList &sms = static_cast<NoDevices &>(*screenDevices).sms;
    folder.write(QStringLiteral("NICEVCAT/libNVCAT.script"),
                 noWord ? QByteArray(cancelDuring ? "-4|1500|\n" : "-4|300|\n") : "1|0|" + niceRefusal() + '\n');
    server.clear();

    bool inDialog = false;
    QTimer cancelTouch;
    DialogsShown shown;
    ModalAnswers answers([&](QWidget *d) {
        if (qobject_cast<TfmPAYMENT_02 *>(d)) {
            touch(d, "Image3");
            return;
        }
        auto *card = qobject_cast<TfmCREDIT_01 *>(d);
        if (!card)
            return;
        inDialog = true;
        if (cancelDuring) {
            // the request runs in its own loop: the touch comes from a timer inside it
            QObject::connect(&cancelTouch, &QTimer::timeout, card, [&, card] {
                if (!card->isApproving())
                    return;
                cancelTouch.stop();
                touch(card, "Image2"); // the call ends first; then the dialog closes by itself
            });
            cancelTouch.start(20);
            return;
        }
        waitForTheEnd(card);
        const QString said = QString::fromUtf8(noWord ? wd.notConfirmedCalled : wd.notApproved);
        EXPECT_TRUE(customerSees(card->Shape1));
        EXPECT_TRUE(wrappedTextFits(card->Shape1));
        EXPECT_EQ(card->Shape1->text().toStdString(), said.toStdString());
        EXPECT_TRUE(customerSees(card->lMSG));
        EXPECT_TRUE(wrappedTextFits(card->lMSG));
        if (noWord)
            EXPECT_EQ(card->lMSG->text().toStdString(), said.toStdString());
        else
            EXPECT_TRUE(card->lMSG->text().contains(QStringLiteral("잔액부족"))) << card->lMSG->text().toStdString();
        EXPECT_TRUE(noCardRequestShown(card));
        EXPECT_TRUE(customerCanTouch(card->Image2));
        EXPECT_EQ(card->Image2->text().toStdString(), std::string(noWord ? wd.back : wd.cancel));
        EXPECT_EQ(staffCalls(), noWord ? 1 : 0); // while the customer still reads it
        render(card, QStringLiteral("card dialog ") + QString::fromUtf8(c.name));
        touch(d, "Image2");
    });
    touchPay();
    EXPECT_TRUE(inDialog);
    EXPECT_EQ(shown.names, (QStringList{"TfmPAYMENT_02", "TfmCREDIT_01"}));

    // back on the order screen
    EXPECT_TRUE(backdropDown());
    EXPECT_TRUE(blinkShown());
    EXPECT_TRUE(customerSees(w->lMSG));
    EXPECT_TRUE(wrappedTextFits(w->lMSG));
    EXPECT_EQ(w->lMSG->text().toStdString(), std::string(noWord ? wd.notConfirmedCalled : wd.cancelled));
    EXPECT_TRUE(noCardRequestShown(w));
    EXPECT_TRUE(customerCanTouch(w->Image10)); // "cancel all": the way out
    render(w, QStringLiteral("order screen after ") + QString::fromUtf8(c.name));
    EXPECT_TRUE(w->imPAYMENT->isVisible() && w->imPAYMENT->isEnabled());
    EXPECT_EQ(staffCalls(), noWord ? 1 : 0);
    EXPECT_EQ(sms, noWord ? QStringList{QStringLiteral("1키오스크 카드 결제확인필요 8000")} : QStringList{});
    EXPECT_EQ(sales(), 0);
    if (!noWord)
        return;

    // A second try on the order whose charge may stand: refused with words, the screen open;
    // the words say the call went out, never ask for another.
    shown.names.clear();
    ModalAnswers again([&](QWidget *d) {
        if (qobject_cast<TfmPAYMENT_02 *>(d))
            touch(d, "Image3");
    });
    touchPay();
    EXPECT_EQ(shown.names, QStringList{"TfmPAYMENT_02"});
    EXPECT_TRUE(backdropDown());
    EXPECT_TRUE(blinkShown());
    EXPECT_TRUE(customerSees(w->lMSG));
    EXPECT_TRUE(wrappedTextFits(w->lMSG));
    EXPECT_EQ(w->lMSG->text().toStdString(), std::string(wd.notConfirmedCalled));
    EXPECT_TRUE(customerCanTouch(w->Image10));
    render(w, QStringLiteral("second try after ") + QString::fromUtf8(c.name));
    EXPECT_EQ(staffCalls(), 1); // not called again
    EXPECT_EQ(sms.size(), 1);
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("NICEVCAT/libNVCAT.request.2"))));
}

INSTANTIATE_TEST_SUITE_P(Card, PaymentEnds,
                         ::testing::Values(EndCase{"no word, Korean", 0, Ending::NoWord},
                                           EndCase{"no word, English", 1, Ending::NoWord},
                                           EndCase{"cancelled in a no word, Korean", 0, Ending::CancelledInNoWord},
                                           EndCase{"cancelled in a no word, English", 1, Ending::CancelledInNoWord},
                                           EndCase{"refused, Korean", 0, Ending::Refused},
                                           EndCase{"refused, English", 1, Ending::Refused}),
                         [](const auto &info) { return caseName(info.param.name); });

// The Vorla (mobile) payment closed by the customer before its answer came: the charge may
// stand. The order screen says so in the language on view (no message box waits for a touch),
// staff are called once, and "cancelled" is never said.
class VorlaEnds
    : public PaymentEndsBase
    , public ::testing::WithParamInterface<int>
{
};

TEST_P(VorlaEnds, AVorlaPaymentWithoutAnswerIsToldAndStaffAreCalled)
{
    language(GetParam());
    const EndWords &wd = words();
    // the library's run never ends: no answer comes, nor to its end (whose wait's limit passes at once)
    folder.write(QStringLiteral("vorla.txt"), QByteArray());
    TestWaitClock endClock;
    endClock.letRun();
    TfmTong::setEndAnswerClock(&endClock);
    const auto realClock = qScopeGuard([] { TfmTong::setEndAnswerClock(nullptr); });
    server.clear();
    QStringList notices;
    setMessageListener([&](const QString &text) { notices << text; });
    ModalAnswers answers([&](QWidget *d) {
        if (qobject_cast<TfmPAYMENT_02 *>(d)) {
            touch(d, "Image4");
            return;
        }
        if (auto *tong = qobject_cast<TfmTong *>(d)) {
            // the run was handed to the library: its answer may come any time
            EXPECT_TRUE(waitUntil([&] { return folder.read(QStringLiteral("vorla.record")).contains("NfcASyncRun"); }));
            EXPECT_TRUE(customerCanTouch(tong->SpeedButton1));
            fingerTouch(tong->SpeedButton1);
        }
    });
    touchPay();
    setMessageListener(nullptr);
    EXPECT_TRUE(notices.isEmpty()) << notices.join('|').toStdString();
    EXPECT_TRUE(backdropDown());
    EXPECT_TRUE(blinkShown());
    EXPECT_TRUE(customerSees(w->lMSG));
    EXPECT_TRUE(wrappedTextFits(w->lMSG));
    EXPECT_EQ(w->lMSG->text().toStdString(), std::string(wd.notConfirmedCalled));
    EXPECT_TRUE(customerCanTouch(w->Image10));
    EXPECT_EQ(staffCalls(), 1);
    EXPECT_EQ(sales(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, VorlaEnds, ::testing::Values(0, 1),
                         [](const auto &info) { return std::string(info.param == 1 ? "English" : "Korean"); });

// The customer closes the Vorla screen before any answer. The library, asked for the end of the run,
// says nothing was paid: the same order is paid by card at once, nobody is called and nothing is on
// staff's list. It says the payment went through, or nothing comes within the wait: with staff as
// before (called once, the order held, a card try refused with words).
TEST_F(PaymentEndsBase, AVorlaPaymentClosedBeforeAnyAnswerEndsByWhatTheLibrarySays)
{
    language(0);
    const QString paid = QString::fromUtf8(kVorlaSaleAnswer)
                             .replace(QStringLiteral("ApprovalAmount\t22000"), QStringLiteral("ApprovalAmount\t8000"))
                             .replace(QStringLiteral("event\t1000\t20\n"), QString());
    const struct
    {
        const char *name;
        QString script; // the run itself never answers
        bool withStaff;
    } cases[] = {
        {"nothing paid", QStringLiteral("ended\t1000\t0\nendvalue\tResCd\t9001\nendvalue\tResMsg\tUSER CANCEL\n"),
         false},
        {"paid", paid + QStringLiteral("ended\t1000\t0\n"), true},
        {"no answer", QString(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
        const int sold = sales();
        if (cart->model.lines().empty())
            addItem(1, 1);
        folder.write(QStringLiteral("vorla.txt"), cp949::encode(c.script));
        QFile::remove(folder.file(QStringLiteral("vorla.record")));
        scriptCards({"77001301"});
        QFile::remove(folder.file(QStringLiteral("NICEVCAT/libNVCAT.request.1")));
        server.clear();
        TestWaitClock clock; // the wait for the end's answer passes only when the test moves it
        TfmTong::setEndAnswerClock(&clock);
        const auto realClock = qScopeGuard([] { TfmTong::setEndAnswerClock(nullptr); });
        QTimer limit;
        QObject::connect(&limit, &QTimer::timeout, [&] {
            if (c.script.isEmpty() && clock.wakeAt >= 0)
                clock.advanceTo(clock.wakeAt);
        });
        limit.start(5);
        {
            ModalAnswers answers([&](QWidget *d) {
                if (qobject_cast<TfmPAYMENT_02 *>(d)) {
                    touch(d, "Image4");
                } else if (auto *tong = qobject_cast<TfmTong *>(d)) {
                    EXPECT_TRUE(
                        waitUntil([&] { return folder.read(QStringLiteral("vorla.record")).contains("NfcASyncRun"); }));
                    touch(tong, "SpeedButton1");
                }
            });
            touchPay();
        }
        limit.stop();
        EXPECT_EQ(sales(), sold);
        ASSERT_TRUE(backdropDown());
        bool ok = false;
        const QList<payintent::Intent> listed = payintent::awaitingStaff(co->database(), settings().CurPosNO, &ok);
        EXPECT_EQ(listed.size(), c.withStaff ? 1 : 0);
        EXPECT_EQ(staffCalls(), c.withStaff ? 1 : 0);

        // the same order, by card, by touch
        DialogsShown shown;
        {
            ModalAnswers answers([&](QWidget *d) {
                if (qobject_cast<TfmPAYMENT_02 *>(d))
                    touch(d, "Image3");
            });
            touchPay();
        }
        EXPECT_EQ(sales(), sold + (c.withStaff ? 0 : 1)) << w->lMSG->text().toStdString();
        EXPECT_EQ(QFile::exists(folder.file(QStringLiteral("NICEVCAT/libNVCAT.request.1"))), !c.withStaff);
        if (c.withStaff) {
            EXPECT_EQ(shown.names, QStringList{"TfmPAYMENT_02"});
            EXPECT_TRUE(backdropDown());
            // the staff call went out when the request was closed: the bar says so
            EXPECT_EQ(w->lMSG->text().toStdString(), std::string(words().notConfirmedCalled));
            ASSERT_TRUE(customerCanTouch(w->Image10));
            fingerTouch(w->Image10); // "cancel all": the next customer's order
            QApplication::processEvents();
        }
    }
}

// The customer gives up a cash payment whose notes the machine cannot give back (its link gone),
// and the receipt printer takes no voucher: no box waits for a touch, the order screen's line
// says the change is owed and that staff hand it over (never that a voucher was printed), the
// money owed is on record, and the next customer's order goes on.
TEST_F(CheckoutRealDialogs, ACashPaymentGivenUpWithoutItsVoucherSaysTheChangeOwedOnTheOrderScreen)
{
    settings().useRecPrn = false;
    lang().sMSG_ARRAY[DSP_MSG_CHANGE_VOUCHER_PRINTED] = QStringLiteral("[교환권출력]");
    lang().sMSG_ARRAY[DSP_MSG_CASH_MACHINE_ERROR] = QStringLiteral("[현금결제기오류]");
    lang().sMSG_ARRAY[DSP_MSG_CHANGE_SHORT] = QStringLiteral("[거스름돈부족]");
    server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,0,1,0,\r\n"); // one 5,000 note
    DialogsShown shown;
    ModalAnswers answers([this](QWidget *d) {
        auto *cash = qobject_cast<TfmCASH_01 *>(d);
        if (!cash)
            return;
        auto *counted = new QTimer(cash);
        QObject::connect(counted, &QTimer::timeout, cash, [this, cash, counted] {
            if (!cash->payment().bCashing)
                return;
            counted->stop();
            link->CS.abort();
            fingerTouch(cash->Image2);
        });
        counted->start(20);
    });
    const qsizetype logged = folder.todaysLog().size();
    co->imCASHClick(w->imCASH);
    EXPECT_EQ(shown.names, QStringList{"TfmCASH_01"});
    const QString log = folder.todaysLog().mid(logged);
    EXPECT_FALSE(log.contains(QStringLiteral("DunmoMsg")) || log.contains(QStringLiteral("MessageBox")))
        << log.toStdString();
    EXPECT_EQ(sales(), 0);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT SALEGB, RES_AMT FROM KIOSK_CASH")), QStringList{"0|5000"});
    EXPECT_EQ(w->lMSG->text(), QStringLiteral("교환권 출력 실패: 직원을 불러 5,000원을 받으세요"));
    EXPECT_FALSE(folder.todaysLog().mid(logged).contains(QStringLiteral("[교환권출력]")));
    EXPECT_TRUE(waitUntil([&] { return customerSees(w->lMSG, 0); })); // it blinks
    EXPECT_TRUE(wrappedTextFits(w->lMSG));
    // the order goes on: the same customer pays it by card from the chooser
    scriptCards({"77001234"});
    {
        ModalAnswers card([&](QWidget *d) {
            if (qobject_cast<TfmPAYMENT_02 *>(d))
                touch(d, "Image3");
        });
        touchPay();
    }
    EXPECT_EQ(sales(), 1) << w->lMSG->text().toStdString();
    EXPECT_EQ(w->lTOTAL->text(), QStringLiteral("0"));
}

// A cash sale whose change the machine pays only in part: the rest is owed on a change voucher.
// The completion screen (or, where none comes, the words told by keys) tells the customer to
// take the voucher only once it is on paper; when the printer takes none, it says what the order
// screen says: staff bring the change owed. Staff are called, and the money balances on the
// rows: money in = sale + change paid + change owed on the voucher's row.
TEST_F(PaymentEndsBase, TheCompletionPromisesTheChangeVoucherOnlyOnceItIsPrinted)
{
    const struct
    {
        const char *name;
        int language;
        bool printerTakes;
        const char *shown; // on the completion screen's take-away line; none: no screen comes
        const char *heard; // by keys, in the order's end heard; none: not by keys
    } cases[] = {
        {"Korean, the voucher printed", 0, true, "거스름돈 1,500원, 거스름돈 교환권, 교환권을 가져가세요", nullptr},
        {"Korean, the printer takes no voucher", 0, false,
         "교환권 출력 실패: 직원이 와서 500원을 드립니다. 거스름돈 1,500원, 교환권을 가져가세요", nullptr},
        {"English, the printer takes no voucher", 1, false,
         "No voucher: staff are bringing your 500 won. Please take your change of 1,500 won and your order "
         "voucher.",
         nullptr},
        {"Korean by keys, the printer takes no voucher", 0, false,
         "교환권 출력 실패: 직원이 와서 500원을 드립니다. 거스름돈 1,500원, 교환권을 가져가세요",
         "교환권 출력 실패: 직원이 와서 오백 원을 드립니다. 거스름돈 천오백 원, 교환권을 가져가세요"},
        {"Korean by keys without the screen, the printer takes no voucher", 0, false, nullptr,
         "교환권 출력 실패: 직원이 와서 오백 원을 드립니다. 거스름돈 천오백 원, 교환권을 가져가세요"},
        {"Korean by keys without the screen, the voucher printed", 0, true, nullptr,
         "거스름돈 천오백 원, 거스름돈 교환권, 교환권을 가져가세요"},
    };
    co->setCompletion(std::make_shared<CompletionHandOver>(order, nullptr, &serial));
    const QByteArray voucherLine = cp949::encode(QStringLiteral("미처리 금액 : 500"));
    int sold = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tdb.exec(QStringLiteral("DELETE FROM KIOSK_CASH")));
        if (sold > 0)
            addItem(1, 1);
        language(c.language);
        kioskSettings().useCOMPLETE = c.shown ? 1 : 0;
        server.clear();
        server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,0,0,1,\r\n");   // one 10,000 note
        server.addTurnReply(QStringLiteral("$04"), "$04,8,1,2000,1500,0,1,1,\r\n"); // 1,500 of 2,000 paid
        if (!c.printerTakes)
            serial.billComm.close();
        std::optional<KeysOn> keys;
        if (c.heard) {
            keys.emplace();
            keys->voice->speaking = false; // said at once
        }
        QByteArray paper;
        QString shown;
        bool screenShown = false;
        ModalAnswers answers([&](QWidget *d) {
            auto *done = qobject_cast<TfmCOMPLETE_01 *>(d);
            if (!done)
                return;
            screenShown = true;
            // what it tells the customer to take is in their hand already
            if (c.printerTakes)
                EXPECT_TRUE(waitUntil([&] {
                    paper += receipt.readAvailable(10);
                    return paper.contains(voucherLine);
                }));
            EXPECT_TRUE(waitUntil([&] { return done->Label1->isVisible(); })); // it blinks
            shown = done->Label1->text();
            EXPECT_TRUE(customerReads(done->Label1));
            if (c.heard)
                EXPECT_TRUE(waitUntil([&] { return done->property("accessAnnounced").toBool(); }));
            render(done, c.name);
            touch(done, "Image4");
        });
        co->imCASHClick(w->imCASH);
        EXPECT_EQ(sales(), ++sold);
        EXPECT_EQ(screenShown, c.shown != nullptr);
        if (c.shown)
            EXPECT_EQ(shown.toStdString(), std::string(c.shown));
        if (c.heard) {
            const QStringList end = keys->voice->lines.filter(QStringLiteral("주문 완료"));
            EXPECT_EQ(end.size(), 1) << keys->voice->lines.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(end.value(0).contains(QString::fromUtf8(c.heard))) << end.value(0).toStdString();
        }
        // staff are called to hand over what the printer did not take (the kitchen's ticket)
        const auto staffCalls = [&] {
            int n = 0;
            for (const ReceivedFrame &f : server.frames())
                n += f.payload.contains(QStringLiteral("교환권 출력실패 거스름돈 500원"));
            return n;
        };
        if (!c.printerTakes)
            EXPECT_TRUE(FramePeer::waitUntil([&] { return staffCalls() > 0; }, int(kWaitLimit.count())));
        EXPECT_EQ(staffCalls(), c.printerTakes ? 0 : 1);
        // money in = sale + change paid + change owed on the voucher
        EXPECT_EQ(tdb.rows(QStringLiteral("SELECT SALEGB, REQ_AMT, RES_AMT FROM KIOSK_CASH")),
                  QStringList{QStringLiteral("1|2000|500")});
        EXPECT_EQ(10000, tdb.scalar(QStringLiteral("SELECT FIRST 1 CASH FROM HSALETOTAL ORDER BY PSEQ DESC")).toInt()
                             + 1500 + 500);
        if (!c.printerTakes) {
            serial.openPrinterPorts(SerialPortSettings{});
            ASSERT_TRUE(serial.billComm.isOpen());
        }
        receipt.readAvailable(10);
    }
}

// After a card charge with no word and "cancel all", the next customer's order is a new thing:
// paid by card and by cash at once. (The money guard must hold back only the order the unknown
// charge was for.)
TEST_F(PaymentEndsBase, TheNextCustomerPaysByCardAndByCashAfterAnUnknownCard)
{
    language(0);
    folder.write(QStringLiteral("NICEVCAT/libNVCAT.script"),
                 "-4|300|\n1|0|" + niceApproval(QStringLiteral("77001299")) + '\n');
    int cards = 0;
    ModalAnswers answers([&](QWidget *d) {
        if (qobject_cast<TfmPAYMENT_02 *>(d))
            touch(d, "Image3");
        else if (auto *card = qobject_cast<TfmCREDIT_01 *>(d); card && ++cards == 1) {
            waitForTheEnd(card); // no word: the customer goes back; the next card is approved
            touch(d, "Image2");
        }
    });
    touchPay();
    ASSERT_EQ(sales(), 0);
    ASSERT_TRUE(backdropDown());
    fingerTouch(w->Image10); // "cancel all"
    QApplication::processEvents();
    ASSERT_EQ(cart->model.lines().size(), 0u);

    addItem(1, 1);
    touchPay();
    EXPECT_EQ(sales(), 1) << w->lMSG->text().toStdString();
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("NICEVCAT/libNVCAT.request.2"))));

    addItem(1, 1);
    server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,3,1,0,\r\n"); // 1,000 x 3 and 5,000
    co->imCASHClick(w->imCASH);
    EXPECT_EQ(sales(), 2) << w->lMSG->text().toStdString();
}

// ---- A charge the kiosk gave up on, approved after all ----

// KSNET's agent approving 30012345 (the request's amount: its answer names none).
QByteArray ksnetApproval()
{
    QByteArray a = "0451\x02";
    put(a, 6, QStringLiteral("IC"));
    put(a, 10, QStringLiteral("0210"));
    put(a, 15, QStringLiteral("DPT0TEST01"));
    put(a, 42, QStringLiteral("0000"));
    put(a, 50, QStringLiteral("240305142530"));
    put(a, 63, QStringLiteral("정상승인"));
    put(a, 95, QStringLiteral("30012345"));
    put(a, 144, QStringLiteral("KB국민체크"));
    put(a, 162, QStringLiteral("신한카드"));
    put(a, 337, QStringLiteral("9411123456781234"));
    put(a, 456, QStringLiteral(" "));
    return a;
}

// The customer's card or Vorla payment gets no word and the kiosk gives it up; the network's
// approval comes after that. Staff hear of it at once, in words; their list says it; booking it
// stores one approval row and one sale.
class LateApprovals : public PaymentEndsBase
{
protected:
    void SetUp() override
    {
        PaymentEndsBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        folder.write(QStringLiteral("libksnetcomm.so"), StandinProgramFolder::readFile(builtFile(KSNET_STANDIN)));
        language(0);
        kioskSettings().CAUTION_CALL_TEL = QStringLiteral("01012345678");
    }
    void TearDown() override
    {
        ksnetClient().setCallTimeLimit(180000);
        ksnetClient().setAbortGrace(5000);
        PaymentEndsBase::TearDown();
    }
    NoDevices &devices() const { return static_cast<NoDevices &>(*screenDevices); }
    // The words of the staff-call tickets that reached the kitchen, in turn.
    QStringList tickets() const
    {
        QStringList out;
        for (const ReceivedFrame &f : server.frames())
            if (const QString t = cp949::decode(f.payloadBytes); t.contains(QStringLiteral("키오스크에서 호출")))
                out << t;
        return out;
    }
    QStringList approvalRows() const
    {
        return tdb.rows(QStringLiteral("SELECT TRS, PASSNO, TOTAMOUNT, COALESCE(STRS, '') FROM VAN ORDER BY ISEQ"));
    }
    // Staff open their list, read the record and book it with the number already in its field
    // (or, with `typed`, the number they type into it).
    void staffBook(const QString &words, const QString &typed = {})
    {
        StaffSaleHooks hooks;
        hooks.sell = [this] { return co->sellStaffSettled(); };
        hooks.papers = [this](bool print) { co->finishStaffSale(print); };
        UnsettledPaymentsScreen screen(nullptr, co->database(), nullptr, hooks);
        screen.show();
        ASSERT_TRUE(waitExposed(&screen));
        ASSERT_EQ(screen.lstItems->count(), 1);
        screen.lstItems->setCurrentRow(0);
        EXPECT_TRUE(screen.lstItems->item(0)->text().contains(words)) << screen.lstItems->item(0)->text().toStdString();
        EXPECT_TRUE(customerSees(screen.lblFacts, 14));
        EXPECT_TRUE(screen.lblFacts->text().contains(words)) << screen.lblFacts->text().toStdString();
        render(&screen, QStringLiteral("late approval on staff list ") + words.left(8));
        if (typed.isEmpty())
            EXPECT_EQ(screen.edtApproval->text(), QStringLiteral("30012345"));
        else
            screen.edtApproval->setText(typed);
        ASSERT_TRUE(customerCanTouch(screen.btnFirst, 14));
        fingerTouch(screen.btnFirst);
        if (screen.papersPending()) {
            ASSERT_TRUE(customerCanTouch(screen.btnSecond, 14));
            fingerTouch(screen.btnSecond); // no papers
        }
        EXPECT_EQ(screen.lstItems->count(), 0) << screen.lblResult->text().toStdString();
        screen.close();
    }
    // The sales list's cancellation of its one sale, as staff touch it; what the Vorla library was
    // asked is returned.
    QByteArray cancelFromSalesList()
    {
        const qsizetype asked = folder.read(QStringLiteral("vorla.record")).size();
        TfmMNG03 list(nullptr, co->database());
        list.show();
        EXPECT_TRUE(waitExposed(&list));
        EXPECT_EQ(list.rows().size(), 1);
        list.LV->setCurrentItem(list.LV->topLevelItem(0));
        list.cancelServices.message = [](const QString &, int) { return QStringLiteral("mrOK"); };
        EXPECT_TRUE(customerCanTouch(list.BitBtn16));
        {
            ModalAnswers watch([](QWidget *) {}); // the dialog in cancel mode runs by itself
            fingerTouch(list.BitBtn16);
        }
        return folder.read(QStringLiteral("vorla.record")).mid(asked);
    }
};

// KSNET: the agent approves after the kiosk gave the call up. The approval lands on the charge's
// record ("늦은 승인: 30012345, 8,000원" on staff's list, a staff-call ticket, the staff-call voice
// and the text message), staff book that stored row (no second row), the sale is made once and
// the sales list cancels it at the network. Fails where the late approval is stored on its own
// (only a text message), and staff's booking stores a second row.
TEST_F(LateApprovals, AKsnetApprovalAfterTheGiveUpIsBookedOnceAndCancelledFromTheSalesList)
{
    settings().VANGB = 1;
    ksnetClient().setCallTimeLimit(300);
    ksnetClient().setAbortGrace(50); // the agent answers only once the test lets it, after the give-up
    QByteArray script;
    for (int n = 0; n < 2; ++n) { // the charge, then the sales list's cancellation
        QByteArray escaped;
        for (const char c : ksnetApproval())
            escaped += (c == '\\' || c == '\n' || c == '\r' || c == 0)
                           ? "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0')
                           : QByteArray(1, c);
        script += "1|0|" + escaped + '\n';
    }
    folder.write(QStringLiteral("libksnetcomm.script"), script);
    folder.write(QStringLiteral("libksnetcomm.cues"), "1325,late\n");
    server.clear();
    int voicesBefore = 0;
    QTimer ended; // the request runs in its own loop: its end is looked for from a timer inside it
    bool asking = false;
    {
        ModalAnswers answers([&](QWidget *d) {
            if (qobject_cast<TfmPAYMENT_02 *>(d)) {
                touch(d, "Image3");
            } else if (auto *card = qobject_cast<TfmCREDIT_01 *>(d)) {
                QObject::connect(&ended, &QTimer::timeout, card, [&, card] {
                    asking = asking || card->isApproving();
                    if (!asking || card->isApproving())
                        return;
                    ended.stop();
                    QApplication::processEvents();
                    // given up: the customer reads that staff are called; the agent's approval comes now
                    EXPECT_EQ(card->lMSG->text().toStdString(), std::string(kKorean.notConfirmedCalled));
                    EXPECT_TRUE(approvalRows().isEmpty());
                    EXPECT_TRUE(waitUntil([&] { return tickets().size() == 1; })); // the unknown outcome's call
                    voicesBefore = int(devices().voices.size());
                    folder.write(QStringLiteral("libksnetcomm.release"), "1");
                    touch(card, "Image2");
                });
                ended.start(20);
            }
        });
        touchPay();
    }
    EXPECT_EQ(sales(), 0);
    ASSERT_TRUE(waitUntil([&] { return tickets().size() == 2; })) << tickets().join('|').toStdString();
    const QString words = QStringLiteral("늦은 승인: 30012345, 8,000원");
    EXPECT_TRUE(tickets().last().contains(words)) << tickets().last().toStdString();
    EXPECT_TRUE(devices().voices.mid(voicesBefore).contains(Voice::ErrorCallStaff));
    EXPECT_EQ(devices().sms.last(), QStringLiteral("1키오스크 카드 ") + words);
    EXPECT_EQ(approvalRows(), QStringList{QStringLiteral("CB|30012345|000008000|")});
    bool read = false;
    const QList<payintent::Intent> listed = paychecks::waitingForStaff(co->database(), QStringLiteral("1"), &read);
    ASSERT_TRUE(read);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(paychecks::rowText(listed.first()).contains(words)) << paychecks::rowText(listed.first()).toStdString();

    staffBook(words);
    EXPECT_EQ(approvalRows(), QStringList{QStringLiteral("CB|30012345|000008000|")});
    ASSERT_EQ(sales(), 1);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT S.CREDIT, S.RECVAMT FROM HSALETOTAL S JOIN VAN V ON V.ISEQ = S.REGSEQ")),
              QStringList{QStringLiteral("8000|0")});

    // the sales list: the sale, cancelled at the network
    TfmMNG03 list(nullptr, co->database());
    list.show();
    ASSERT_TRUE(waitExposed(&list));
    ASSERT_EQ(list.rows().size(), 1);
    list.LV->setCurrentItem(list.LV->topLevelItem(0));
    list.cancelServices.message = [](const QString &, int) { return QStringLiteral("mrOK"); };
    ASSERT_TRUE(customerCanTouch(list.BitBtn16));
    {
        ModalAnswers watch([](QWidget *) {}); // the card dialog in cancel mode runs by itself
        fingerTouch(list.BitBtn16);
    }
    EXPECT_TRUE(waitUntil([&] { return approvalRows().size() == 2; }));
    EXPECT_EQ(approvalRows(),
              (QStringList{QStringLiteral("CB|30012345|000008000|1"), QStringLiteral("CD|30012345|000008000|")}));
    EXPECT_TRUE(paychecks::waitingForStaff(co->database(), QStringLiteral("1")).isEmpty());
}

// Vorla: the customer closes the Vorla screen before any answer, the library says nothing to
// the end within its wait; its approval comes after. On the record, staff told at once, booked
// as one approval row and one sale.
TEST_F(LateApprovals, AVorlaApprovalAfterTheScreenClosedIsBookedOnce)
{
    const QString paid = QString::fromUtf8(kVorlaSaleAnswer)
                             .replace(QStringLiteral("ApprovalAmount\t22000"), QStringLiteral("ApprovalAmount\t8000"))
                             .replace(QStringLiteral("event\t1000\t20\n"), QString())
                         + QStringLiteral("ended\t1000\theld\n");
    folder.write(QStringLiteral("vorla.txt"), cp949::encode(paid));
    TestWaitClock clock; // the wait for the end's answer passes when the test moves it
    TfmTong::setEndAnswerClock(&clock);
    const auto realClock = qScopeGuard([] { TfmTong::setEndAnswerClock(nullptr); });
    QTimer limit;
    QObject::connect(&limit, &QTimer::timeout, [&] {
        if (clock.wakeAt >= 0)
            clock.advanceTo(clock.wakeAt);
    });
    limit.start(5);
    server.clear();
    QStringList boxes; // a message box on the customer's path waits for a touch nobody may give
    setMessageListener([&](const QString &text) { boxes << text; });
    const auto noListener = qScopeGuard([] { setMessageListener({}); });
    {
        ModalAnswers answers([&](QWidget *d) {
            if (qobject_cast<TfmPAYMENT_02 *>(d)) {
                touch(d, "Image4");
            } else if (auto *tong = qobject_cast<TfmTong *>(d)) {
                EXPECT_TRUE(
                    waitUntil([&] { return folder.read(QStringLiteral("vorla.record")).contains("NfcASyncRun"); }));
                touch(tong, "SpeedButton1");
            }
        });
        touchPay();
    }
    limit.stop();
    ASSERT_EQ(sales(), 0);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    // the order screen says it instead
    EXPECT_EQ(w->lMSG->text(), QStringLiteral("결제 확인이 필요합니다. 직원을 호출했습니다."));
    ASSERT_TRUE(waitUntil([&] { return tickets().size() == 1; })) << tickets().join('|').toStdString();
    const int voicesBefore = int(devices().voices.size());

    folder.write(QStringLiteral("vorla.txt.release"), QByteArray());
    ASSERT_TRUE(waitUntil([&] { return tickets().size() == 2; })) << tickets().join('|').toStdString();
    const QString words = QStringLiteral("늦은 승인: 30012345, 8,000원");
    EXPECT_TRUE(tickets().last().contains(QStringLiteral("VORLA ") + words)) << tickets().last().toStdString();
    EXPECT_TRUE(devices().voices.mid(voicesBefore).contains(Voice::ErrorCallStaff));
    EXPECT_TRUE(approvalRows().isEmpty());

    staffBook(words);
    EXPECT_EQ(approvalRows(), QStringList{QStringLiteral("CB|30012345|000008000|")});
    EXPECT_EQ(sales(), 1);

    // the sales list cancels it at the service as any Vorla sale: with the trade the late answer gave
    folder.write(QStringLiteral("vorla.txt"), "value\tResCd\t0\nvalue\tCancelDatetime\t20261214124000\n"
                                              "event\t1000\t20\n");
    const QByteArray asked = cancelFromSalesList();
    for (const char *sent : {"SetVorlaData\tTradeMethod\tCANCEL\n", "SetVorlaData\tApprovalNo\t30012345\n",
                             "SetVorlaData\tApprovalDatetime\t20261214123005\n", "SetVorlaData\tApprovalAmount\t8000\n",
                             "SetVorlaData\tServiceType\tVORLA\n"})
        EXPECT_TRUE(asked.contains(sent)) << sent << asked.toStdString();
    EXPECT_TRUE(waitUntil([&] { return approvalRows().size() == 2; }));
    EXPECT_EQ(approvalRows(),
              (QStringList{QStringLiteral("CB|30012345|000008000|1"), QStringLiteral("CD|30012345|000008000|")}));
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT METHODTYPE, TRADE_NO, APPROVAL_NO FROM VAN_VORLA ORDER BY ISEQ")),
              (QStringList{QStringLiteral("APPROVAL|TR20261214001|30012345"),
                           QStringLiteral("CANCEL|TR20261214001|30012345")}));
}

// Vorla, no answer ever: staff book the number the service's page shows them. The kiosk never
// had its trade, so the sales list asks nothing of the service and tells staff where to cancel.
TEST_F(LateApprovals, AVorlaApprovalStaffTypedSaysWhereToCancelIt)
{
    folder.write(QStringLiteral("vorla.txt"), QByteArray());
    TestWaitClock clock;
    TfmTong::setEndAnswerClock(&clock);
    const auto realClock = qScopeGuard([] { TfmTong::setEndAnswerClock(nullptr); });
    QTimer limit;
    QObject::connect(&limit, &QTimer::timeout, [&] {
        if (clock.wakeAt >= 0)
            clock.advanceTo(clock.wakeAt);
    });
    limit.start(5);
    {
        ModalAnswers answers([&](QWidget *d) {
            if (qobject_cast<TfmPAYMENT_02 *>(d)) {
                touch(d, "Image4");
            } else if (auto *tong = qobject_cast<TfmTong *>(d)) {
                EXPECT_TRUE(
                    waitUntil([&] { return folder.read(QStringLiteral("vorla.record")).contains("NfcASyncRun"); }));
                touch(tong, "SpeedButton1");
            }
        });
        touchPay();
    }
    limit.stop();
    ASSERT_EQ(sales(), 0);
    staffBook(QStringLiteral("8,000원"), QStringLiteral("30012345"));
    ASSERT_EQ(sales(), 1);
    EXPECT_EQ(approvalRows(), QStringList{QStringLiteral("CB|30012345|000008000|")});

    QStringList boxes;
    setMessageListener([&](const QString &text) { boxes << text; });
    const auto noListener = qScopeGuard([] { setMessageListener({}); });
    const QByteArray asked = cancelFromSalesList();
    EXPECT_FALSE(asked.contains("NfcASyncRun")) << asked.toStdString();
    EXPECT_TRUE(boxes.join('|').contains(QStringLiteral("Vorla 가맹점 관리 화면에서 승인번호 30012345을 취소하세요.")))
        << boxes.join('|').toStdString();
    EXPECT_EQ(approvalRows(), QStringList{QStringLiteral("CB|30012345|000008000|")});
}

// ---- A paid order whose sale the store refuses ----

struct UnsavedCase
{
    const char *name;
    bool cash;    // cash with change (one 10,000 note for 8,000), else the card
    int language; // 0 Korean, 1 English
    const char *saving, *savingCalled;
    QStringList outputs; // "output:device", each once
};
void PrintTo(const UnsavedCase &c, std::ostream *os)
{
    *os << c.name;
}

class UnsavedSales
    : public PaymentEndsBase
    , public ::testing::WithParamInterface<UnsavedCase>
{
protected:
    int changePayouts() const
    {
        int n = 0;
        for (const QByteArray &l : server.lines())
            n += l.startsWith("$04") ? 1 : 0;
        return n;
    }
};

// The card is charged (or the cash taken and its change paid) and the store refuses the sale
// for over a minute, then takes it. The cover says at once, in the language on view, that the
// payment was received and the order is being saved; a minute on, staff are called once by the
// kitchen ticket and the cover says so; when the store takes it the sale is made once with its
// outputs once, nothing is charged or paid out again, the order screen comes back and the next
// customer pays by touch. No restart.
TEST_P(UnsavedSales, APaidOrderIsSavedOnceWhenTheStoreTakesIt)
{
    const UnsavedCase &c = GetParam();
    language(c.language);
    TestWaitClock clock;
    co->setSaleRetryClock(&clock);
    scriptCards({"77001234", "77001235"});
    kioskSettings().TICKET_OPTION = c.cash ? 1 : 0;
    failOn(QStringLiteral("HSALETOTAL"), QStringLiteral("BEFORE INSERT"));
    clearDevices();
    co->due = c.outputs;

    {
        ModalAnswers answers([&](QWidget *d) {
            if (qobject_cast<TfmPAYMENT_02 *>(d)) // tiles: cash, card
                touch(d, c.cash ? "Image2" : "Image3");
        });
        if (c.cash) {
            server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,0,0,1,\r\n"); // one 10,000 note
            server.addReply(QStringLiteral("$04"), "$04,8,0,2000,2000,0,0,2,\r\n");
        }
        touchPay();
    }
    EXPECT_EQ(sales(), 0);
    ASSERT_TRUE(w->lCoverWords);
    EXPECT_TRUE(customerSees(w->lCoverWords));
    EXPECT_TRUE(wrappedTextFits(w->lCoverWords));
    EXPECT_EQ(w->lCoverWords->text().toStdString(), std::string(c.saving));
    render(w, QStringLiteral("sale waits for the store ") + QString::fromUtf8(c.name));

    // refused on every try for a minute: nobody called before it
    for (qint64 t = 5000; t < 60000; t += 5000) {
        clock.advanceTo(t);
        ASSERT_EQ(sales(), 0);
    }
    EXPECT_EQ(staffCalls(), 0);
    EXPECT_TRUE(customerSees(w->lCoverWords));
    clock.advanceTo(60000);
    EXPECT_TRUE(waitUntil([&] { return staffCalls() == 1; })) << staffCalls();
    EXPECT_EQ(w->lCoverWords->text().toStdString(), std::string(c.savingCalled));
    EXPECT_TRUE(customerSees(w->lCoverWords));
    EXPECT_TRUE(wrappedTextFits(w->lCoverWords));
    render(w, QStringLiteral("staff called ") + QString::fromUtf8(c.name));
    arrived(); // the staff call's ticket is no output of the sale
    clock.advanceTo(85000);
    EXPECT_EQ(sales(), 0);
    EXPECT_EQ(co->seen, QStringList{});

    // the store takes it at the next try
    ASSERT_TRUE(exec(QStringLiteral("DROP TRIGGER T_FAIL_HSALETOTAL")));
    clock.advanceTo(90000);
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(co->seen, c.outputs);
    EXPECT_EQ(staffCalls(), 1);
    EXPECT_EQ(clock.wakeAt, -1);                                     // no try is left set
    EXPECT_TRUE(waitUntil([&] { return !w->imBack->isVisible(); })); // by the screen's own timer
    EXPECT_FALSE(customerSees(w->lCoverWords));
    EXPECT_EQ(w->lTOTAL->text(), QStringLiteral("0"));
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB")).toInt(), 0);
    if (c.cash) {
        EXPECT_EQ(changePayouts(), 1);
        EXPECT_EQ(tdb.rows(QStringLiteral("SELECT SALEGB, REQ_AMT, RES_AMT FROM KIOSK_CASH")),
                  QStringList{QStringLiteral("3|2000|0")});
        EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TOTALAMT, CASH, RECVAMT, SENDAMT FROM HSALETOTAL")),
                  QStringList{QStringLiteral("8000|8000|10000|-2000")});
    } else {
        EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TOTALAMT, CREDIT, TRIM(REGNO) FROM HSALETOTAL")),
                  QStringList{QStringLiteral("8000|8000|77001234")});
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("NICEVCAT/libNVCAT.request.2"))));
    }

    // the next customer pays by touch
    addItem(1, 1);
    ModalAnswers card([&](QWidget *d) {
        if (qobject_cast<TfmPAYMENT_02 *>(d))
            touch(d, "Image3");
    });
    touchPay();
    EXPECT_EQ(sales(), 2) << folder.todaysLog().right(3000).toStdString();
    EXPECT_FALSE(customerSees(w->lCoverWords));
}

INSTANTIATE_TEST_SUITE_P(
    Refused, UnsavedSales,
    ::testing::Values(UnsavedCase{"card, Korean",
                                  false,
                                  0,
                                  "결제가 완료되었습니다 (8,000원). 주문을 저장하고 있습니다. 잠시만 기다려 주세요.",
                                  "결제가 완료되었습니다 (8,000원). 주문을 저장하고 있습니다. 직원을 호출했습니다.",
                                  {"KitPrn:kitchen", "OrderKitPrn:receipt", "PrintReceipt:receipt"}},
                      UnsavedCase{"cash with change, English",
                                  true,
                                  1,
                                  "Your payment of 8,000 won was received. Saving your order... Please wait.",
                                  "Your payment of 8,000 won was received. Saving your order... Staff are called.",
                                  {"TicketPrn:receipt", "PrintReceipt:receipt"}}),
    [](const auto &info) { return caseName(info.param.name); });

// ---- A refusal on the way leaves the order screen to the customer ----

// Cash touched in the chooser and refused: the cash machine may still be paying an earlier
// pay-out (held for staff), or its link is down. The cover comes down at once or by a timer of
// at most a second, the customer reads why in the language on view, the order and its keys
// stay in reach, and the card pays at once, every step a touch on what is on top.
struct CashRefusalCase
{
    const char *name;
    int language;
    bool held; // else the link is down
    const char *words;
    const char *state = "STAFF"; // the pay-out record that holds the machine
    int staffCalls = 0;          // staff called by the refusals (each touch refused twice)
};
void PrintTo(const CashRefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class CashRefusals
    : public PaymentEndsBase
    , public ::testing::WithParamInterface<CashRefusalCase>
{
protected:
    // The pay key stands partly beyond the screen's edge: the touch lands at its centre, and
    // only when the key is what is on top there.
    ::testing::AssertionResult payKeyOnTop() const
    {
        const QWidget *cover = coverOfAt(w->imPAYMENT, w->imPAYMENT->rect().center());
        if (w->imPAYMENT->isVisible() && w->imPAYMENT->isEnabled() && !cover)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "pay key "
               << (cover ? "covered by " + objectPathOf(cover).toStdString() : std::string("not enabled"));
    }
};

TEST_P(CashRefusals, TheCustomerReadsWhyAndPaysByCardAtOnce)
{
    const CashRefusalCase &c = GetParam();
    language(c.language);
    scriptCards({"77001234"});
    if (c.held)
        ASSERT_TRUE(exec(
            QStringLiteral(
                "INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, AMOUNT, REQKEYS, STATE, RESULT, THING, "
                "THINGKEY, EFFECT) VALUES (1, '1', 1, 'PAYOUT', '20240315120000', 2000, 'purpose=change', '%1', "
                "'why=no final answer', 'ORDER', '20240315120000', 'CHANGE')")
                .arg(QLatin1String(c.state))));
    else
        CashLinkState.CASH_MACHINE_STATUS = false;
    DialogsShown shown;
    for (int refusal = 1; refusal <= 2; ++refusal) {
        ModalAnswers answers([&](QWidget *d) {
            if (qobject_cast<TfmPAYMENT_02 *>(d))
                touch(d, "Image2"); // "현금"
        });
        ASSERT_TRUE(backdropDown());
        ASSERT_TRUE(payKeyOnTop());
        fingerTouch(w->imPAYMENT);
    }
    EXPECT_EQ(shown.names, (QStringList{"TfmPAYMENT_02", "TfmPAYMENT_02"}));
    EXPECT_TRUE(waitUntil([&] { return staffCalls() == c.staffCalls; }));
    EXPECT_EQ(folder.todaysLog().count(QStringLiteral("직원호출(현금 지급기록 미정리)")), c.staffCalls);
    // down in the same turn, or by the refusal's own timer of at most a second
    EXPECT_TRUE(!w->imBack->isVisible() || (w->Timer3.isActive() && w->Timer3.interval() <= 1000));
    ASSERT_TRUE(backdropDown());
    EXPECT_EQ(w->lMSG->text().toStdString(), std::string(c.words));
    EXPECT_TRUE(customerSees(w->lMSG));
    EXPECT_TRUE(wrappedTextFits(w->lMSG));
    EXPECT_EQ(cart->model.lines().size(), 1u); // the order is kept
    EXPECT_TRUE(customerSees(w->lTOTAL));
    EXPECT_TRUE(customerCanTouch(w->Image10));
    render(w, QStringLiteral("cash refused ") + QString::fromUtf8(c.name));

    shown.names.clear();
    ModalAnswers answers([&](QWidget *d) {
        if (qobject_cast<TfmPAYMENT_02 *>(d))
            touch(d, "Image3"); // the card; the network approves
    });
    ASSERT_TRUE(payKeyOnTop());
    fingerTouch(w->imPAYMENT);
    EXPECT_EQ(shown.names, (QStringList{"TfmPAYMENT_02", "TfmCREDIT_01"}));
    EXPECT_EQ(sales(), 1) << w->lMSG->text().toStdString();
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH_LOG")).toInt(), 0); // no cash taken
}

INSTANTIATE_TEST_SUITE_P(
    Checkout, CashRefusals,
    ::testing::Values(CashRefusalCase{"held, Korean", 0, true, "현금결제를 사용할 수 없습니다."},
                      CashRefusalCase{"held by a record left open", 0, true, "현금결제를 사용할 수 없습니다.", "OPEN",
                                      1},
                      CashRefusalCase{"held, English", 1, true, "Cash payment is not available."},
                      CashRefusalCase{"link down, Korean", 0, false, "현금결제기 연결을 확인 중입니다."},
                      CashRefusalCase{"link down, English", 1, false, "The cash machine is not connected."}),
    [](const auto &info) { return caseName(info.param.name); });
// A card charge at JTNet gets no word: the network charged the 8,000 won, its answer was lost. The
// customer clears the order and leaves. The running kiosk reverses the charge within a minute of its
// own clock whatever is on screen: the next customer standing five minutes in the cash dialog (it
// has no time limit before the first note), or staff in manager mode. The reversal shows nothing and
// takes nothing from them: the same window stays on top with the same focus, no box, no other window.
enum class Standing { InTheCashDialog, InManagerMode };

class JtnetReversalWhileStanding
    : public PaymentEndsBase
    , public ::testing::WithParamInterface<Standing>
{
protected:
    // won the network holds of the first customer: charged less reversed
    int charged() const
    {
        int won = 0;
        for (const QByteArray &l : folder.read(QStringLiteral("libJTPosSeqDmDll.ledger")).split('\n')) {
            const QList<QByteArray> w = l.split(' ');
            if (w.size() == 3)
                won += (w[0] == "charge" ? 1 : -1) * w[2].toInt();
        }
        return won;
    }
};

TEST_P(JtnetReversalWhileStanding, TheReversalComesWithinAMinuteAndDisturbsNobody)
{
    language(0);
    settings().VANGB = 4;
    folder.write(QStringLiteral("libJTPosSeqDmDll.so"), StandinProgramFolder::readFile(builtFile(JTNET_STANDIN)));
    folder.write(QStringLiteral("libJTPosSeqDmDll.script"), "0|0|\n");
    TestWaitClock clock;
    co->setReversalClock(&clock);
    const auto realClock = qScopeGuard([&] { co->setReversalClock(nullptr); });

    // the first customer: no word from the network, back, "cancel all"
    {
        ModalAnswers answers([&](QWidget *d) {
            if (qobject_cast<TfmPAYMENT_02 *>(d)) {
                touch(d, "Image3");
            } else if (auto *card = qobject_cast<TfmCREDIT_01 *>(d)) {
                ASSERT_TRUE(waitUntil(
                    [&] { return QFile::exists(folder.file(QStringLiteral("libJTPosSeqDmDll.request.1"))); }));
                ASSERT_TRUE(waitUntil([&] { return !card->isApproving(); }));
                QApplication::processEvents();
                touch(card, "Image2");
            }
        });
        touchPay();
    }
    ASSERT_EQ(sales(), 0);
    const QString firstStamp = rec.ORDER_TIME;
    ASSERT_TRUE(payintent::blocksOrder(co->database(), settings().CurPosNO, firstStamp));
    folder.write(QStringLiteral("libJTPosSeqDmDll.ledger"),
                 "charge " + folder.read(QStringLiteral("libJTPosSeqDmDll.request.1")).mid(14, 12).trimmed()
                     + " 8000\n");
    ASSERT_EQ(charged(), 8000);
    ASSERT_TRUE(backdropDown());
    ASSERT_TRUE(customerCanTouch(w->Image10));
    fingerTouch(w->Image10);
    QApplication::processEvents();
    const qint64 chargedAt = clock.now;

    // someone stands five minutes by the kiosk's clock; the reversal's looks come as they fall due
    qint64 reversedAt = -1;
    bool stood = false;
    const auto stand = [&](QWidget *screen) {
        QWidget *const focus = QApplication::focusWidget();
        QWidget *const active = QApplication::activeWindow();
        QStringList notices;
        setMessageListener([&](const QString &text) { notices << text; });
        DialogsShown shown;
        while (clock.now - chargedAt < 5 * 60 * 1000) {
            ASSERT_GE(clock.wakeAt, 0);
            clock.advanceTo(clock.wakeAt);
            ASSERT_TRUE(waitUntil([&] { return co->reversalIdle(); }));
            if (reversedAt < 0 && charged() == 0)
                reversedAt = clock.now - chargedAt;
        }
        setMessageListener(nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), screen);
        EXPECT_EQ(QApplication::activeWindow(), active);
        EXPECT_EQ(QApplication::focusWidget(), focus);
        EXPECT_TRUE(shown.names.isEmpty()) << shown.names.join(',').toStdString();
        EXPECT_TRUE(notices.isEmpty()) << notices.join('|').toStdString();
        stood = true;
    };
    if (GetParam() == Standing::InTheCashDialog) {
        addItem(1, 1);
        ModalAnswers answers([&](QWidget *d) {
            if (qobject_cast<TfmPAYMENT_02 *>(d)) {
                touch(d, "Image2");
            } else if (auto *cash = qobject_cast<TfmCASH_01 *>(d)) {
                stand(cash);
                touch(cash, "Image2"); // the customer gives up: nothing was put in
            }
        });
        touchPay();
    } else {
        TManagerEntry staff;
        ModalAnswers answers([&](QWidget *d) {
            if (auto *menu = qobject_cast<TfmManage *>(d)) {
                stand(menu);
                touch(menu, "Image2");
            }
        });
        staff.runManagerMenu(w);
    }
    ASSERT_TRUE(stood);
    EXPECT_GE(reversedAt, 0) << "not reversed in five minutes";
    EXPECT_LE(reversedAt, 60000);
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT KIND, TRIM(STATE) FROM PAY_INTENT WHERE KIND = 'CARD'")),
              QStringList{QStringLiteral("CARD|REFUSED")});
    EXPECT_FALSE(payintent::blocksOrder(co->database(), settings().CurPosNO, firstStamp));
    bool ok = false;
    EXPECT_TRUE(payintent::awaitingStaff(co->database(), settings().CurPosNO, &ok).isEmpty());
    // asked once, the cancellation naming the lost charge
    EXPECT_EQ(folder.read(QStringLiteral("libJTPosSeqDmDll.request.2")).left(4), QByteArray("1050"));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("libJTPosSeqDmDll.request.3"))));
}

INSTANTIATE_TEST_SUITE_P(Screens, JtnetReversalWhileStanding,
                         ::testing::Values(Standing::InTheCashDialog, Standing::InManagerMode), [](const auto &info) {
                             return std::string(info.param == Standing::InTheCashDialog ? "CashDialog" : "ManagerMode");
                         });

// ---- The store server stopped as the card dialog opens ----

class StoreAwayAtTheCard : public PaymentEndsBase
{
protected:
    void connectStore() override
    {
        if (!fb.start())
            GTEST_SKIP() << "private Firebird server not available: " << fb.error().toStdString();
        TestDatabase::closeConnection(tdb.connectionName());
        dm = std::make_unique<TDM>();
        QString error;
        ASSERT_TRUE(openStoreOnServer(*dm, fb, tdb.path(), kFarLimitMs, &error)) << error.toStdString();
        storeConnection = QString::fromLatin1(TDM::kConnectionName);
    }
    void TearDown() override
    {
        setMessageListener({});
        PaymentEndsBase::TearDown();
        dm.reset();
    }
    int rows(const char *sql) const { return TestDatabase::rowsIn(dm->DB, QString::fromLatin1(sql)).value(0).toInt(); }

    FirebirdServer fb;
    std::unique_ptr<TDM> dm;
};

// The store server stops as a payment dialog opens, before the payment's request is on record,
// and stays away a minute. Nothing goes to the card network or Vorla; staff are called at the
// minute, also while the dialog is still open; the dialog closes by itself to the order
// screen, which says in the language on view that ordering is paused, with no box to touch.
// Once the server is back the screen asks for the payment again and the customer pays by card,
// once.
TEST_F(StoreAwayAtTheCard, TheDialogClosesByItselfToThePausedOrderScreen)
{
    struct Case
    {
        int language;
        const char *tile, *dialog; // the chooser's tile and the dialog it opens
        bool minuteWithTheDialogOpen;
        const char *paused;
    };
    // clang-format off
    const Case cases[] = {
        {0, "Image3", "TfmCREDIT_01", true, "주문 시스템 점검 중입니다. 잠시만 기다려 주세요."},
        {1, "Image3", "TfmCREDIT_01", true, "Ordering is paused for a moment. Please wait."},
        {0, "Image4", "TfmTong", false, "주문 시스템 점검 중입니다. 잠시만 기다려 주세요."},
    };
    // clang-format on
    scriptCards({"77001234", "77001235", "77001236"});
    QStringList boxes;
    setMessageListener([&](const QString &text) { boxes << text; });
    // the server stops as the dialog shows, before it asks anything
    struct StopOnShow : QObject
    {
        FirebirdServer *fb;
        const char *dialog = nullptr;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (dialog && e->type() == QEvent::Show && o->inherits(dialog)) {
                dialog = nullptr;
                fb->stop();
            }
            return false;
        }
    } stop;
    stop.fb = &fb;
    qApp->installEventFilter(&stop);
    auto removeFilter = qScopeGuard([&] { qApp->removeEventFilter(&stop); });
    const auto minuteAway = [&] {
        dm->tProbeTimer(); // the kiosk finds the store away, if nothing did yet
        Clock::advanceTestNow(60000);
        dm->tDBTimer();
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.dialog).arg(c.language).toStdString());
        ++round;
        language(c.language);
        const QString nextCardRequest = QStringLiteral("NICEVCAT/libNVCAT.request.%1").arg(round);
        const auto vorlaRuns = [&] { return folder.read(QStringLiteral("vorla.record")).count("NfcASyncRun"); };
        const qsizetype vorlaAsked = vorlaRuns();
        bool shown = false;
        stop.dialog = c.dialog;
        {
            ModalAnswers answers([&](QWidget *d) {
                if (qobject_cast<TfmPAYMENT_02 *>(d)) {
                    touch(d, c.tile);
                } else if (d->inherits(c.dialog) && !shown) {
                    shown = true;
                    if (c.minuteWithTheDialogOpen) {
                        minuteAway();
                        EXPECT_TRUE(waitUntil([&] { return staffCalls() == round; }));
                    }
                }
            });
            touchPay();
        }
        ASSERT_EQ(stop.dialog, nullptr); // the dialog showed
        if (!c.minuteWithTheDialogOpen)
            minuteAway();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(dm->storeAnswers());
        EXPECT_FALSE(QFile::exists(folder.file(nextCardRequest)));
        EXPECT_EQ(vorlaRuns(), vorlaAsked);
        EXPECT_TRUE(backdropDown());
        EXPECT_EQ(w->lMSG->text().toStdString(), std::string(c.paused));
        EXPECT_TRUE(customerSees(w->lMSG));
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
        EXPECT_TRUE(waitUntil([&] { return staffCalls() == round; }));
        render(w, QStringLiteral("order screen after the %1 the store stopped %2").arg(c.dialog).arg(c.language));

        ASSERT_TRUE(fb.start()) << fb.error().toStdString();
        dm->tDBTimer();
        ASSERT_TRUE(dm->storeAnswers());
        EXPECT_EQ(w->lMSG->text(), lang().sMSG_ARRAY[DSP_MSG_CHECK_PAY_AMOUNT]);
        EXPECT_EQ(rows("SELECT COUNT(*) FROM PAY_INTENT WHERE KIND IN ('CARD', 'VORLA')"), round - 1);
        {
            ModalAnswers answers([&](QWidget *d) {
                if (qobject_cast<TfmPAYMENT_02 *>(d))
                    touch(d, "Image3");
            });
            touchPay();
        }
        EXPECT_TRUE(QFile::exists(folder.file(nextCardRequest)));
        EXPECT_EQ(rows("SELECT COUNT(*) FROM HSALETOTAL"), round) << folder.todaysLog().right(2000).toStdString();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
        addItem(1, 1); // the next customer's order
    }
}

// The store server stops once the card request is at the network, which refuses it: nothing was
// charged. The customer reads the refusal on the dialog and goes back; the order screen says
// that ordering is paused (also where the kiosk had not yet looked at its store), never that a
// payment needs checking; staff are called at the minute. Once the server is back the order is
// paid by card at once, and the refused request's record says the network's words.
class RefusedAtTheCard
    : public StoreAwayAtTheCard
    , public ::testing::WithParamInterface<bool> // the kiosk found the store away before the customer went back
{
};

TEST_P(RefusedAtTheCard, TheOrderScreenSaysOrderingIsPausedAndTheOrderIsPaidOnceTheStoreIsBack)
{
    const bool noticed = GetParam();
    language(0);
    folder.write(QStringLiteral("NICEVCAT/libNVCAT.script"),
                 "1|-1|" + niceRefusal() + "\n1|0|" + niceApproval(QStringLiteral("77001235")) + '\n');
    QStringList boxes;
    setMessageListener([&](const QString &text) { boxes << text; });
    // the server stops once the request is at the network, which then answers (the client's
    // call runs its own loop: this looks from a timer, as the kiosk's own would)
    bool stopped = false;
    QTimer atTheNetwork;
    QObject::connect(&atTheNetwork, &QTimer::timeout, [&] {
        if (stopped || !QFile::exists(folder.file(QStringLiteral("NICEVCAT/libNVCAT.request.1"))))
            return;
        stopped = true;
        fb.stop();
        folder.write(QStringLiteral("NICEVCAT/libNVCAT.go.1"), "go");
    });
    atTheNetwork.start(5);
    QString refusal;
    {
        ModalAnswers answers([&](QWidget *d) {
            if (qobject_cast<TfmPAYMENT_02 *>(d)) {
                touch(d, "Image3");
            } else if (auto *card = qobject_cast<TfmCREDIT_01 *>(d)) {
                ASSERT_TRUE(waitUntil([&] { return stopped && !card->isApproving() && card->Shape1->isVisible(); }));
                QApplication::processEvents();
                refusal = card->Shape1->text() + QLatin1Char(' ') + card->lMSG->text();
                if (noticed)
                    dm->tProbeTimer();
                touch(card, "Image2");
            }
        });
        touchPay();
    }
    atTheNetwork.stop();
    EXPECT_EQ(refusal, QStringLiteral("결제가 승인되지 않았습니다. 잔액부족"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(backdropDown());
    EXPECT_EQ(w->lMSG->text(), QStringLiteral("주문 시스템 점검 중입니다. 잠시만 기다려 주세요."));
    EXPECT_TRUE(customerSees(w->lMSG));
    render(w, QStringLiteral("order screen after a refusal while the store is away %1").arg(noticed));
    dm->tProbeTimer();
    Clock::advanceTestNow(60000);
    dm->tDBTimer();
    EXPECT_TRUE(waitUntil([&] { return staffCalls() == 1; }));

    ASSERT_TRUE(fb.start()) << fb.error().toStdString();
    dm->tDBTimer();
    ASSERT_TRUE(dm->storeAnswers());
    EXPECT_EQ(w->lMSG->text(), lang().sMSG_ARRAY[DSP_MSG_CHECK_PAY_AMOUNT]);
    {
        ModalAnswers answers([&](QWidget *d) {
            if (qobject_cast<TfmPAYMENT_02 *>(d))
                touch(d, "Image3");
        });
        touchPay();
    }
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("NICEVCAT/libNVCAT.request.2"))))
        << w->lMSG->text().toStdString();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM HSALETOTAL"), 1) << folder.todaysLog().right(2000).toStdString();
    // the refused request's record with the network's words; the approval's done
    EXPECT_EQ(TestDatabase::rowsIn(dm->DB, QStringLiteral("SELECT TRIM(STATE), RESULT FROM PAY_INTENT WHERE KIND "
                                                          "= 'CARD' ORDER BY ID"))
                  .value(0),
              QStringLiteral("REFUSED|refused: 잔액부족"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM PAY_INTENT WHERE KIND = 'CARD' AND STATE = 'DONE'"), 1);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM PAY_INTENT WHERE STATE <> 'DONE' AND STATE <> 'REFUSED'"), 0);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Store, RefusedAtTheCard, ::testing::Bool(), [](const auto &info) {
    return std::string(info.param ? "AwayNoticedFirst" : "AwayNotYetNoticed");
});

// ---- The store server stopped after the payment, before the sale ----

enum class StopPay { Card, CashWithChange, Vorla, Coupon, Points, Prepaid };
struct StopCase
{
    const char *name;
    StopPay pay;
    int language;
    const char *saving, *savingCalled;
    QStringList outputs;        // "output:device", each once
    const char *columns, *sale; // of the sale header
};
void PrintTo(const StopCase &c, std::ostream *os)
{
    *os << c.name;
}

// The kiosk's data module on a private Firebird server the test stops and starts; the test
// moves the data module's reconnection itself, as its timer would while it runs.
class StoreServerDialogs : public PaymentEndsBase
{
protected:
    void connectStore() override
    {
        if (!fb.start())
            GTEST_SKIP() << "private Firebird server not available: " << fb.error().toStdString();
        TestDatabase::closeConnection(tdb.connectionName());
        dm = std::make_unique<TDM>();
        QString error;
        ASSERT_TRUE(openStoreOnServer(*dm, fb, tdb.path(), kFarLimitMs, &error)) << error.toStdString();
        storeConnection = QString::fromLatin1(TDM::kConnectionName);
    }
    void TearDown() override
    {
        PaymentEndsBase::TearDown();
        dm.reset();
    }
    QStringList rowsOf(const QString &sql) const { return TestDatabase::rowsIn(dm->DB, sql); }
    int sales() const { return rowsOf(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).value(0).toInt(); }
    int changePayouts() const
    {
        int n = 0;
        for (const QByteArray &l : server.lines())
            n += l.startsWith("$04") ? 1 : 0;
        return n;
    }
    // The data module's reconnection timer, when it runs, fires every 10 s of the test's time.
    void passTime(TestWaitClock &clock, qint64 to)
    {
        while (clock.now < to) {
            const qint64 next = std::min(to, clock.now + 5000);
            Clock::advanceTestNow(next - clock.now);
            clock.advanceTo(next);
            if (next % 10000 == 0 && dm->tDB.isActive())
                dm->tDBTimer();
        }
    }

    // The program dies: nothing of its memory is left, what it wrote on disk and in the store is.
    void kill()
    {
        delete w;
        w = nullptr;
        QApplication::processEvents();
        co.reset();
        order.clear();
        cart->clearCart();
    }
    // What the message line says from the window on (and the next one's), each time it is said;
    // of `mustRead`, whether the customer read it whole then (shown, inside the window, uncovered,
    // not cut) on the line or, while the cover is up, on the cover.
    void watchTheLine(const QStringList &mustRead)
    {
        onNewWindow = [this, mustRead](TfmMain *made) {
            QObject::connect(made, &TfmMain::messageBarChanged, made, [this, made, mustRead] {
                const QString text = made->lMSG->text();
                said << text;
                if (!mustRead.contains(text))
                    return;
                const ::testing::AssertionResult onLine = customerReads(made->lMSG);
                const bool onCover =
                    made->lCoverWords && made->lCoverWords->text() == text && customerReads(made->lCoverWords);
                if (!onLine && !onCover)
                    unread << text + QStringLiteral(": ") + QString::fromStdString(onLine.message());
            });
        };
        if (w)
            onNewWindow(w);
    }
    QStringList said, unread;

    // The program's next start, on the same devices and store.
    void startAgain(TestWaitClock &clock)
    {
        // a new process opens the store afresh
        dm->tDBTimer();
        ASSERT_TRUE(dm->storeAnswers()) << folder.todaysLog().right(800).toStdString();
        makeCheckout();
        co->setSaleRetryClock(&clock);
        open();
    }

    FirebirdServer fb;
    std::unique_ptr<TDM> dm;
};

class StoreStopped
    : public StoreServerDialogs
    , public ::testing::WithParamInterface<StopCase>
{
};

// The customer pays; the store server stops as the sale is being saved and stays away for
// two minutes. The cover says at once that the payment was received and the order is being
// saved, staff are called once a minute on, and when the server is back the sale is saved
// once by the kiosk itself with its outputs once, nothing is charged or paid out again, the
// rows balance, the order screen comes back and the next customer pays by touch.
TEST_P(StoreStopped, APaidOrderIsSavedOnceTheServerIsBack)
{
    const StopCase &c = GetParam();
    language(c.language);
    TestWaitClock clock;
    co->setSaleRetryClock(&clock);
    scriptCards({"77001234", "77001235"});
    kioskSettings().TICKET_OPTION = c.pay == StopPay::CashWithChange ? 1 : 0;
    bool stopped = false;
    {
        salesave::Options o = co->saleOptions();
        o.onStep = [&](const char *) {
            if (!stopped) {
                stopped = true;
                fb.stop();
            }
        };
        co->setSaleOptions(o);
    }
    clearDevices();
    co->due = c.outputs;

    {
        ModalAnswers answers([&](QWidget *d) {
            if (qobject_cast<TfmPAYMENT_02 *>(d)) // tiles: cash, card, Vorla
                touch(d, c.pay == StopPay::CashWithChange ? "Image2" : c.pay == StopPay::Vorla ? "Image4" : "Image3");
        });
        if (c.pay == StopPay::CashWithChange) {
            server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,0,0,1,\r\n"); // one 10,000 note
            server.addReply(QStringLiteral("$04"), "$04,8,0,2000,2000,0,0,2,\r\n");
        }
        if (c.pay == StopPay::Coupon) { // it pays it all
            rec.COUPON_NO = rec.COUPON_APPRNO = QStringLiteral("CPN8000");
            rec.COUPON_APPRAMT = 8000;
            rec.ACCEPT_AMT = 0;
        }
        if (c.pay == StopPay::Points) { // a use of 8,000 points, on record with the order
            ASSERT_TRUE(co->TableSave());
            const PointTransaction use{QStringLiteral("TX1"),   QStringLiteral("8,000"), QStringLiteral("G0042"),
                                       QStringLiteral("981"),   QStringLiteral("8000"),  QStringLiteral("20240315"),
                                       QStringLiteral("123456")};
            ASSERT_GT(PointUseSave(co->database(), 0, use, co->openOrder()), 0);
            restart();
            ASSERT_EQ(rec.ACCEPT_AMT, 0);
        }
        if (c.pay == StopPay::Prepaid) {
            // the meal card's approval row and its key in the open order, as its dialog stores them
            prepaidAside->prepaid = [&](int) {
                QSqlQuery q(dm->DB);
                return q.exec(
                           QStringLiteral("INSERT INTO HPTAPPR (REGNO, VANFEE, APPRGB, BPOINT) VALUES (9, 1, '08', 1)"))
                       && q.exec(QStringLiteral("UPDATE HTABLE_SUB SET ADVSEQ = 9"));
            };
            rec.CurrSplit = QStringLiteral("1"); // a meal-card cart: the pay key goes to the card
        }
        touchPay();
    }
    ASSERT_TRUE(stopped) << folder.todaysLog().right(2000).toStdString();
    ASSERT_TRUE(w->lCoverWords);
    EXPECT_TRUE(customerSees(w->lCoverWords));
    EXPECT_EQ(w->lCoverWords->text().toStdString(), std::string(c.saving));

    // two minutes away: the words stay, staff are called once at a minute
    for (qint64 t = 5000; t <= 120000; t += 5000) {
        passTime(clock, t);
        if (t == 60000)
            EXPECT_TRUE(waitUntil([&] { return staffCalls() == 1; }));
        EXPECT_EQ(staffCalls(), t < 60000 ? 0 : 1) << t;
    }
    // no other call on the way (the store's own minute away is this call)
    EXPECT_FALSE(waitUntil([&] { return staffCalls() > 1; }, std::chrono::milliseconds(700)));
    EXPECT_TRUE(customerSees(w->lCoverWords));
    EXPECT_EQ(w->lCoverWords->text().toStdString(), std::string(c.savingCalled));
    arrived(); // the staff call's ticket is no output of the sale
    EXPECT_EQ(co->seen, QStringList{});

    // the server is back: once the data module has its store again, the kiosk sells the order
    // itself, at once (the retry's clock stands still), not at the end of the try's wait
    ASSERT_TRUE(fb.start()) << fb.error().toStdString();
    dm->reconnectTick();
    ASSERT_TRUE(waitUntil([&] { return dm->storeAnswers(); })) << folder.todaysLog().right(3000).toStdString();
    EXPECT_EQ(clock.wakeAt, clock.now);
    clock.advanceTo(clock.now);
    EXPECT_EQ(sales(), 1) << folder.todaysLog().right(3000).toStdString();
    EXPECT_EQ(co->seen, c.outputs);
    EXPECT_EQ(staffCalls(), 1);
    EXPECT_EQ(clock.wakeAt, -1); // no try is left set
    EXPECT_TRUE(waitUntil([&] { return !w->imBack->isVisible(); }));
    EXPECT_FALSE(customerSees(w->lCoverWords));
    EXPECT_EQ(w->lTOTAL->text(), QStringLiteral("0"));

    // money in = sale + change paid + voucher + open order
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT %1 FROM HSALETOTAL").arg(QLatin1String(c.columns))),
              QStringList{QString::fromUtf8(c.sale)});
    if (c.pay == StopPay::CashWithChange) // 10,000 taken, 2,000 of it paid back as change
        EXPECT_EQ(rowsOf(QStringLiteral("SELECT RECVAMT, SENDAMT FROM HSALETOTAL")),
                  QStringList{QStringLiteral("10000|-2000")});
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT SALEGB, REQ_AMT, RES_AMT FROM KIOSK_CASH")),
              c.pay == StopPay::CashWithChange ? QStringList{QStringLiteral("3|2000|0")} : QStringList{});
    EXPECT_EQ(changePayouts(), c.pay == StopPay::CashWithChange ? 1 : 0);
    EXPECT_EQ(QFile::exists(folder.file(QStringLiteral("NICEVCAT/libNVCAT.request.1"))), c.pay == StopPay::Card);
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("NICEVCAT/libNVCAT.request.2"))));
    EXPECT_EQ(folder.read(QStringLiteral("vorla.record")).count("SetVorlaData\tTotalAmount\t"),
              c.pay == StopPay::Vorla ? 1 : 0);

    // the next customer pays by touch
    addItem(1, 1);
    ModalAnswers card([&](QWidget *d) {
        if (qobject_cast<TfmPAYMENT_02 *>(d))
            touch(d, "Image3");
    });
    touchPay();
    EXPECT_EQ(sales(), 2) << folder.todaysLog().right(3000).toStdString();
    EXPECT_FALSE(customerSees(w->lCoverWords));
}

const char *const kSavingKo = "결제가 완료되었습니다 (8,000원). 주문을 저장하고 있습니다. 잠시만 기다려 주세요.";
const char *const kSavingCalledKo = "결제가 완료되었습니다 (8,000원). 주문을 저장하고 있습니다. 직원을 호출했습니다.";
const QStringList kStandardOutputs{"KitPrn:kitchen", "OrderKitPrn:receipt", "PrintReceipt:receipt"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Paths, StoreStopped,
    ::testing::Values(
        StopCase{"card", StopPay::Card, 0, kSavingKo, kSavingCalledKo, kStandardOutputs,
                 "TOTALAMT, CREDIT, TRIM(REGNO)", "8000|8000|77001234"},
        StopCase{"cash with change, English", StopPay::CashWithChange, 1,
                 "Your payment of 8,000 won was received. Saving your order... Please wait.",
                 "Your payment of 8,000 won was received. Saving your order... Staff are called.",
                 {"TicketPrn:receipt", "PrintReceipt:receipt"},
                 "TOTALAMT, CASH, RECVAMT, SENDAMT", "8000|8000|10000|-2000"},
        StopCase{"Vorla", StopPay::Vorla, 0, kSavingKo, kSavingCalledKo, kStandardOutputs,
                 "TOTALAMT, CASH, CREDIT", "8000|0|8000"},
        StopCase{"a coupon paying it all", StopPay::Coupon, 0, kSavingKo, kSavingCalledKo, kStandardOutputs,
                 "TOTALAMT, CASH, CREDIT, SALEAMT", "8000|0|0|8000"},
        StopCase{"points paying it all", StopPay::Points, 0, kSavingKo, kSavingCalledKo, kStandardOutputs,
                 "TOTALAMT, CASH, CREDIT, POINTAMT, ACCEPTAMT", "8000|0|0|8000|0"},
        StopCase{"prepaid meal card", StopPay::Prepaid, 0, kSavingKo, kSavingCalledKo, {},
                 "TOTALAMT, CASH, CREDIT, ADVAMT, AREGSEQ", "8000|0|0|8000|9"}),
    [](const auto &info) { return caseName(info.param.name); });
// clang-format on

// ---- The store server stopped inside a cash payment with change ----

// Where in the payment the server stops (the order is 8,000, paid by one 10,000 note).
enum class CashStop {
    Counting,   // as the acceptor's count of the note comes in
    Closing,    // as the cash dialog closes, before the change's pay-out is on record
    Payout,     // while the machine pays the change out
    LateAnswer, // while the machine pays it out and answers only after the pay-out's limit
    LatePart,   // the same, its late answer paying 1,000 of the 2,000
};
struct CashStopCase
{
    const char *name;
    CashStop stop;
    bool kill;                       // the kiosk is killed 90 s into the outage and started once the server is back
    int language;                    // the customer reads Korean (0) or English (1)
    const char *words, *wordsCalled; // on the cover during the outage, before and after the staff call
    const char *cashRows;            // KIOSK_CASH: SALEGB|REQ_AMT|RES_AMT
    int payouts;                     // "$04" commands the machine got
    int machinePaid;                 // what the machine paid of the change
};
void PrintTo(const CashStopCase &c, std::ostream *os)
{
    *os << c.name;
}

class StoreStoppedInCash
    : public StoreServerDialogs
    , public ::testing::WithParamInterface<CashStopCase>
{
};

// Nothing is paid out that is not on record, no box waits for a touch, the cover says what
// happens in the language on view, staff are called at a minute, and once the server is back the
// kiosk itself finishes the order: the change paid once (after a kill: owed on a numbered
// voucher), every record settled, the notes in the note log, the next customer paying cash.
// Money in = sale + change paid + voucher.
TEST_P(StoreStoppedInCash, NothingIsPaidOffTheRecordAndTheOrderEndsByItself)
{
    const CashStopCase &c = GetParam();
    language(c.language);
    TestWaitClock clock, payoutClock;
    co->setSaleRetryClock(&clock);
    CashDispense::setSharedClock(&payoutClock);
    const auto realClock = qScopeGuard([] { CashDispense::setSharedClock(nullptr); });
    kioskSettings().TICKET_OPTION = 1;
    clearDevices();
    co->due = {"TicketPrn:receipt", "PrintReceipt:receipt"};
    DialogsShown shown;
    QStringList boxes;
    setMessageListener([&](const QString &text) { boxes << text; });
    const auto noListener = qScopeGuard([] { setMessageListener({}); });

    server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,0,0,1,\r\n"); // one 10,000 note
    const QByteArray paid = "$04,8,0,2000,2000,0,0,2,\r\n";
    const bool late = c.stop == CashStop::LateAnswer || c.stop == CashStop::LatePart;
    if (late)
        server.addTurnReply(QStringLiteral("$04"), {}); // the first pay-out is answered late
    server.addReply(QStringLiteral("$04"), paid);
    bool stopped = false;
    QObject context;
    auto stopNow = [&] {
        if (stopped)
            return;
        stopped = true;
        fb.stop();
        if (late) // the pay-out's limit passes without its answer
            payoutClock.advanceTo(payoutClock.wakeAt);
    };
    QObject::connect(&server, &FramePeer::lineReceived, &context, [&](const QByteArray &line) {
        if (line.startsWith(c.stop == CashStop::Counting ? "$02" : "$04")
            && (c.stop == CashStop::Counting || c.stop == CashStop::Payout || late))
            stopNow();
    });
    struct StopOnClose : QObject
    {
        std::function<void()> stop;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Hide && qobject_cast<TfmCASH_01 *>(o))
                stop();
            return false;
        }
    } onClose;
    onClose.stop = stopNow;
    if (c.stop == CashStop::Closing)
        qApp->installEventFilter(&onClose);
    {
        ModalAnswers answers([&](QWidget *d) {
            if (qobject_cast<TfmPAYMENT_02 *>(d))
                touch(d, "Image2");
        });
        touchPay();
    }
    qApp->removeEventFilter(&onClose);
    ASSERT_TRUE(stopped) << folder.todaysLog().right(2000).toStdString();
    if (late) {
        // the machine's answer comes after the give-up, while the store is still away
        server.sendToClients(c.stop == CashStop::LatePart ? QByteArray("$04,8,1,2000,1000,0,0,1,\r\n") : paid);
        ASSERT_TRUE(waitUntil([&] { return !HeldCashRows().pending().isEmpty(); }))
            << folder.todaysLog().right(2000).toStdString();
    }
    EXPECT_TRUE(customerSees(w->lCoverWords));
    EXPECT_EQ(w->lCoverWords->text().toStdString(), std::string(c.words));

    // the outage: the words stay, staff are called once at a minute
    for (qint64 t = 5000; t <= 120000; t += 5000) {
        if (c.kill && t == 95000) {
            kill();
            break;
        }
        passTime(clock, t);
        if (t == 60000)
            EXPECT_TRUE(waitUntil([&] { return staffCalls() == 1; }));
        EXPECT_EQ(staffCalls(), t < 60000 ? 0 : 1) << t;
    }
    if (!c.kill) {
        EXPECT_TRUE(customerSees(w->lCoverWords));
        EXPECT_EQ(w->lCoverWords->text().toStdString(), std::string(c.wordsCalled));
    }
    EXPECT_EQ(sales(), 0);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();

    // the server is back: the kiosk finishes the order by itself
    ASSERT_TRUE(fb.start()) << fb.error().toStdString();
    // a voucher printed is told in the language on view (a start's is the store's own)
    const auto voucherWords = [] { return lang().sMSG_ARRAY[DSP_MSG_CHANGE_VOUCHER_PRINTED]; };
    if (c.kill)
        language(0);
    watchTheLine({voucherWords()});
    if (c.kill)
        startAgain(clock);
    passTime(clock, 140000);
    EXPECT_EQ(sales(), 1) << folder.todaysLog().right(3000).toStdString();
    EXPECT_EQ(changePayouts(), c.payouts);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT SALEGB, REQ_AMT, RES_AMT FROM KIOSK_CASH")),
              QStringList{QString::fromLatin1(c.cashRows)});
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT TOTALAMT, CASH, RECVAMT, SENDAMT FROM HSALETOTAL")),
              QStringList{QStringLiteral("8000|8000|10000|-2000")});
    // money in = sale + change paid + voucher; what the rows say was paid is what the machine paid
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT SUM(REQ_AMT - RES_AMT) + SUM(RES_AMT) FROM KIOSK_CASH")),
              QStringList{QStringLiteral("2000")});
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT SUM(REQ_AMT - RES_AMT), SUM(1000 * RETURN_1000 + 500 * RETURN_500) "
                                    "FROM KIOSK_CASH")),
              QStringList{QStringLiteral("%1|%1").arg(c.machinePaid)});
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT FIRST 1 INPUT_10000 FROM KIOSK_CASH_LOG ORDER BY SEQ_NO DESC")),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT EFFECT, STATE FROM PAY_INTENT WHERE STATE <> 'DONE'")), QStringList{});
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB")), QStringList{QStringLiteral("0")});
    EXPECT_TRUE(HeldCashRows().pending().isEmpty());
    EXPECT_TRUE(HeldNoteCounts().pending().isEmpty());
    EXPECT_EQ(clock.wakeAt, -1);
    EXPECT_TRUE(waitUntil([&] { return !w->imBack->isVisible(); }));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_EQ(shown.names, (QStringList{"TfmPAYMENT_02", "TfmCASH_01"}));
    // a voucher printed carries the number of its row
    arrived();
    const QString printed = cp949::decode(got["receipt"]);
    const QString voucher =
        rowsOf(QStringLiteral("SELECT TRIM(BARCODENO) FROM KIOSK_CASH WHERE SALEGB = '1'")).value(0);
    EXPECT_EQ(printed.contains(QStringLiteral("미처리 금액")), !voucher.isEmpty());
    if (!voucher.isEmpty())
        EXPECT_TRUE(printed.contains(voucher)) << printed.toStdString();
    // a voucher printed is told with no box, read whole
    EXPECT_EQ(said.contains(voucherWords()), !voucher.isEmpty()) << said.join('|').toStdString();
    EXPECT_TRUE(unread.isEmpty()) << unread.join('|').toStdString();

    // the next customer pays cash
    server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,0,0,1,\r\n");
    addItem(1, 1);
    ModalAnswers cash([&](QWidget *d) {
        if (qobject_cast<TfmPAYMENT_02 *>(d))
            touch(d, "Image2");
    });
    touchPay();
    EXPECT_EQ(sales(), 2) << folder.todaysLog().right(3000).toStdString();
    EXPECT_EQ(changePayouts(), c.payouts + 1);
}

class StoreStoppedThenCash : public StoreStoppedInCash
{
};

// The server stops while the first customer's note is counted and comes back; that order ends
// by itself. The next customer pays cash, and the kiosk is killed and started again: the start
// pays nobody, and the machine's pay-outs are the journal's. Notes in = sales + change paid.
TEST_F(StoreStoppedThenCash, ARestartAfterTheNextCashCustomerPaysNobody)
{
    TestWaitClock clock;
    co->setSaleRetryClock(&clock);
    kioskSettings().TICKET_OPTION = 1;
    server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,0,0,1,\r\n"); // one 10,000 note
    server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,0,0,1,\r\n");
    server.addReply(QStringLiteral("$04"), "$04,8,0,2000,2000,0,0,2,\r\n");
    // asked what it took since its last accept, the machine names the later customer's note
    server.addReply(QStringLiteral("$05"), "$05,1,0,10000,\r\n");
    bool stopped = false;
    QObject context;
    QObject::connect(&server, &FramePeer::lineReceived, &context, [&](const QByteArray &line) {
        if (!stopped && line.startsWith("$02")) {
            stopped = true;
            fb.stop();
        }
    });
    ModalAnswers cash([&](QWidget *d) {
        if (qobject_cast<TfmPAYMENT_02 *>(d))
            touch(d, "Image2");
    });
    touchPay();
    ASSERT_TRUE(stopped);
    passTime(clock, 30000);
    ASSERT_TRUE(fb.start()) << fb.error().toStdString();
    passTime(clock, 50000);
    ASSERT_EQ(sales(), 1) << folder.todaysLog().right(3000).toStdString();

    addItem(1, 1);
    touchPay();
    ASSERT_EQ(sales(), 2) << folder.todaysLog().right(3000).toStdString();
    kill();
    startAgain(clock);
    passTime(clock, 60000);

    const QList<QByteArray> lines = server.lines();
    int paidOut = 0;
    for (const QByteArray &l : lines)
        paidOut += l.startsWith("$04,1,") ? l.mid(6).toInt() : 0;
    EXPECT_EQ(paidOut, 4000) << QByteArrayList(lines).join(' ').toStdString();
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT SUM(REQ_AMT - RES_AMT), SUM(RES_AMT) FROM KIOSK_CASH")),
              QStringList{QStringLiteral("4000|0")});
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT SUM(CASH), SUM(RECVAMT) FROM HSALETOTAL")),
              QStringList{QStringLiteral("16000|20000")});
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT EFFECT, STATE FROM PAY_INTENT WHERE STATE <> 'DONE'")), QStringList{});
    EXPECT_EQ(sales(), 2);
}

class StoreStoppedKilledBeforeTheAnswer
    : public StoreServerDialogs
    , public ::testing::WithParamInterface<int>
{
};

// The machine pays the change out as the store server stops and is still silent at the pay-out's
// limit; the kiosk is killed in the outage before the answer. The start once the server is back
// cannot know what was paid: it pays nothing again and puts nothing on a voucher, the change goes
// to staff, and the customer reads so on the message line in the language on view, whole, with no
// box; the sale is saved once and the next customer pays by card.
TEST_P(StoreStoppedKilledBeforeTheAnswer, TheStartTellsTheChangeIsForStaffOnTheLine)
{
    language(GetParam());
    TestWaitClock clock, payoutClock;
    co->setSaleRetryClock(&clock);
    CashDispense::setSharedClock(&payoutClock);
    const auto realClock = qScopeGuard([] { CashDispense::setSharedClock(nullptr); });
    QStringList boxes;
    setMessageListener([&](const QString &text) { boxes << text; });
    const auto noListener = qScopeGuard([] { setMessageListener({}); });
    server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,0,0,1,\r\n"); // one 10,000 note
    server.addTurnReply(QStringLiteral("$04"), {});                           // no answer to the pay-out
    bool stopped = false;
    QObject context;
    QObject::connect(&server, &FramePeer::lineReceived, &context, [&](const QByteArray &line) {
        if (!stopped && line.startsWith("$04")) {
            stopped = true;
            fb.stop();
            payoutClock.advanceTo(payoutClock.wakeAt); // the pay-out's limit passes silent
        }
    });
    {
        ModalAnswers answers([&](QWidget *d) {
            if (qobject_cast<TfmPAYMENT_02 *>(d))
                touch(d, "Image2");
        });
        touchPay();
    }
    ASSERT_TRUE(stopped) << folder.todaysLog().right(2000).toStdString();
    passTime(clock, 90000);
    kill();
    ASSERT_TRUE(fb.start()) << fb.error().toStdString();
    watchTheLine({changeUnknownText(2000)});
    startAgain(clock);
    passTime(clock, 120000);

    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_TRUE(said.contains(changeUnknownText(2000))) << said.join('|').toStdString();
    EXPECT_TRUE(unread.isEmpty()) << unread.join('|').toStdString();
    EXPECT_EQ(sales(), 1) << folder.todaysLog().right(3000).toStdString();
    EXPECT_EQ(changePayouts(), 1); // never asked again
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT EFFECT, STATE FROM PAY_INTENT WHERE STATE <> 'DONE'")),
              QStringList{QStringLiteral("CHANGE|STAFF")});
    EXPECT_TRUE(waitUntil([&] { return !w->imBack->isVisible(); }));

    // the next customer pays by card
    scriptCards({"77001234"});
    addItem(1, 1);
    ModalAnswers card([&](QWidget *d) {
        if (qobject_cast<TfmPAYMENT_02 *>(d))
            touch(d, "Image3");
    });
    touchPay();
    EXPECT_EQ(sales(), 2) << folder.todaysLog().right(3000).toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, StoreStoppedKilledBeforeTheAnswer, ::testing::Values(0, 1),
                         [](const auto &info) { return std::string(info.param ? "English" : "Korean"); });

const char *const kChangeWaitKo = "거스름돈 2,000원을 준비하고 있습니다. 잠시만 기다려 주세요.";
const char *const kChangeWaitCalledKo = "거스름돈 2,000원을 준비하고 있습니다. 직원을 호출했습니다.";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Moments, StoreStoppedInCash,
    ::testing::Values(
        CashStopCase{"while the notes are counted", CashStop::Counting, false, 0, kChangeWaitKo, kChangeWaitCalledKo,
                     "3|2000|0", 1, 2000},
        CashStopCase{"while the notes are counted, English", CashStop::Counting, false, 1,
                     "Your change of 2,000 won is being prepared. Please wait.",
                     "Your change of 2,000 won is being prepared. Staff are called.", "3|2000|0", 1, 2000},
        CashStopCase{"while the notes are counted, killed", CashStop::Counting, true, 0, kChangeWaitKo,
                     kChangeWaitCalledKo, "1|2000|2000", 0, 0},
        CashStopCase{"while the notes are counted, killed, English", CashStop::Counting, true, 1,
                     "Your change of 2,000 won is being prepared. Please wait.",
                     "Your change of 2,000 won is being prepared. Staff are called.", "1|2000|2000", 0, 0},
        CashStopCase{"as the cash dialog closes", CashStop::Closing, false, 0, kChangeWaitKo, kChangeWaitCalledKo,
                     "3|2000|0", 1, 2000},
        CashStopCase{"as the cash dialog closes, killed", CashStop::Closing, true, 0, kChangeWaitKo,
                     kChangeWaitCalledKo, "1|2000|2000", 0, 0},
        CashStopCase{"during the change pay-out", CashStop::Payout, false, 0, kSavingKo, kSavingCalledKo,
                     "3|2000|0", 1, 2000},
        CashStopCase{"during the change pay-out, killed", CashStop::Payout, true, 0, kSavingKo, kSavingCalledKo,
                     "3|2000|0", 1, 2000},
        // the change paid late is no longer promised; what is left of it still is
        CashStopCase{"the machine answering late", CashStop::LateAnswer, false, 0, kSavingKo, kSavingCalledKo,
                     "3|2000|0", 1, 2000},
        CashStopCase{"the machine answering late, English", CashStop::LateAnswer, false, 1,
                     "Your payment of 8,000 won was received. Saving your order... Please wait.",
                     "Your payment of 8,000 won was received. Saving your order... Staff are called.", "3|2000|0",
                     1, 2000},
        CashStopCase{"the machine answering late, killed", CashStop::LateAnswer, true, 0, kSavingKo,
                     kSavingCalledKo, "3|2000|0", 1, 2000},
        CashStopCase{"the machine paying part late", CashStop::LatePart, false, 0,
                     "거스름돈 1,000원을 준비하고 있습니다. 잠시만 기다려 주세요.",
                     "거스름돈 1,000원을 준비하고 있습니다. 직원을 호출했습니다.", "1|2000|1000", 1, 1000},
        CashStopCase{"the machine paying part late, killed", CashStop::LatePart, true, 0,
                     "거스름돈 1,000원을 준비하고 있습니다. 잠시만 기다려 주세요.",
                     "거스름돈 1,000원을 준비하고 있습니다. 직원을 호출했습니다.", "1|2000|1000", 1, 1000}),
    [](const auto &info) { return caseName(info.param.name); });
// clang-format on

} // namespace
