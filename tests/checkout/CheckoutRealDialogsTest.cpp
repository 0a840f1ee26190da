#include "CheckoutScreenFixture.h"
#include "support/WaitUntil.h"
#include "ModalAnswers.h"
#include "NiceAnswers.h"
#include "support/Pty.h"
#include "VorlaAnswers.h"

#include "app/CheckoutDialogs.h"
#include "printing/DriverPrinters.h"
#include "sale/OpenOrder.h"
#include "printing/PagerCall.h"
#include "core/Cp949.h"
#include "core/devices/OrderNoticeLink.h"
#include "core/devices/SerialDevices.h"
#include "core/web/WebServiceSettings.h"
#include "core/widgets/ScreenWidgets.h"
#include "ordering/TfmMain.h"
#include "payment/PointRows.h"
#include "payment/TfmPAYMENT_02.h"
#include "support/AdapterTestSupport.h"
#include "support/Visibility.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>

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
    using TKioskCheckout::TKioskCheckout;
    std::function<QStringList()> arrived;        // devices that got something new since the last call
    std::function<bool(const QString &)> whole;  // the device's printout so far is complete
    QStringList due;                             // "output:device" the test expects
    QStringList seen;
    int ordNo = 0;

    void note(const char *output)
    {
        ordNo = ORDER_REC_AMT.ORDNO;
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
    void TicketPrn() override { TKioskCheckout::TicketPrn(); note("TicketPrn"); }
    void LEETEKCall() override { TKioskCheckout::LEETEKCall(); note("LEETEKCall"); }
    void AdvKitPrnEx() override { TKioskCheckout::AdvKitPrnEx(); note("AdvKitPrnEx"); }
    void KitPrn() override { TKioskCheckout::KitPrn(); note("KitPrn"); }
    void OrderKitPrn() override { TKioskCheckout::OrderKitPrn(); note("OrderKitPrn"); }
    void PrintReceipt() override { TKioskCheckout::PrintReceipt(); note("PrintReceipt"); }
    void sendTakeoutNotice() override { TKioskCheckout::sendTakeoutNotice(); note("TakeoutNotice"); }
    void PrintTakeoutLabels() override { TKioskCheckout::PrintTakeoutLabels(); note("TakeoutLabel"); }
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

struct NoDevices : IKioskDevices
{
    void PlayVoice(int) override {}
    bool SMS_MSG_Send(const QString &) override { return true; }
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
        ASSERT_TRUE(receipt.ok() && pager.ok());
        folder.write(QStringLiteral("Servers.ini"),
                     QStringLiteral("[KIOSK]\r\nCashReplyWaitMs=1500\r\nKtcCertNo=KTC0000000000001\r\n"
                                    "[PORTS]\r\nCOM1=%1\r\nCOM7=%2\r\n")
                         .arg(receipt.slavePath(), pager.slavePath())
                         .toUtf8());
        for (const auto &[library, built] : {std::pair{"NICEVCAT/libNVCAT.so", NICE_STANDIN},
                                             std::pair{"libVorlaNfc.so", VORLA_STANDIN}})
            folder.write(QString::fromLatin1(library), StandinProgramFolder::readFile(QString::fromLocal8Bit(built)));
        folder.write(QStringLiteral("vorla.txt"), cp949::encode(QString::fromUtf8(kVorlaSaleAnswer)));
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
            {QStringLiteral("lk-b30"), QStringLiteral("SEWOO Label Printer"), folder.file(QStringLiteral("label.pdf"))}});
        PagerCallTiming::stepMs = 20;

        serial.openPrinterPorts(SerialPortSettings{});
        ASSERT_TRUE(serial.billComm.isOpen());
        ASSERT_TRUE(serial.openPager(7, 0));
        ASSERT_EQ(pager.read(11), QByteArray("**CONN_ON*;"));
        link = connectedCashLink(server);
        ASSERT_TRUE(link);
        ASSERT_TRUE(noticePeer.listen());
        noticeConfig.port = noticePeer.port();

        co = std::make_shared<DeviceCheckout>(CheckoutDevices{link.get(), &notice, nullptr, &serial}, cart);
        co->setDatabase(tdb.connectionName());
        co->saleOptions.ordNoWaitMs = 1;
        co->completion = handOver;
        co->arrived = [this] { return arrived(); };
        co->whole = [this](const QString &device) {
            const QByteArray &bytes = got[device.toStdString()];
            if (device == QLatin1String("receipt")) // every printout there ends with a cut
                return bytes.endsWith("\x1bi\n") || bytes.endsWith("\x1bm\n");
            if (device == QLatin1String("pager"))
                return bytes.endsWith("*;");
            return true; // frames and files come whole
        };
        auto dialogs = std::make_shared<TCheckoutDialogs>(link.get(), &serial, nullptr);
        dialogs->database = co->database();
        dialogs->pointServices = [this] {
            PointServices p;
            p.web = &web;
            p.db = co->database();
            p.order = co->openOrder();
            return p;
        };
        co->dialogs = dialogs;
        screenDevices = std::make_shared<NoDevices>();
        open();
        addItem(1, 1);
    }
    void TearDown() override
    {
        CheckoutScreenTest::TearDown();
        qunsetenv("VORLA_SCRIPT");
        qunsetenv("VORLA_RECORD");
        setTestPrinters(std::nullopt);
        PagerCallTiming::stepMs = 1000;
        BellState = {};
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
        QTest::mouseClick(key, Qt::LeftButton);
    }
    // The NICE client's answers, one approval per call.
    void scriptCards(std::initializer_list<const char *> approvalNos)
    {
        QByteArray script;
        for (const char *no : approvalNos)
            script += "1|0|" + niceApproval(QString::fromLatin1(no)) + '\n';
        folder.write(QStringLiteral("NICEVCAT/libNVCAT.script"), script);
    }
    // The pay button. It stands 5 px beyond the screen's right edge (its place on the form),
    // so only its being there and enabled is checked before the touch at its centre.
    void touchPay()
    {
        ASSERT_TRUE(w->imPAYMENT->isVisible() && w->imPAYMENT->isEnabled());
        QTest::mouseClick(w->imPAYMENT, Qt::LeftButton);
    }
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
    const Case cases[] = {
        {"card, pager, take-out with label and notice", Pay::CardByChooser,
         [] {
             kioskSettings().useBell = true;
             settings().prnTakeoutLabel = true;
             ORDER_REC_AMT.TAKEOUT = QStringLiteral("포장");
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
            }
            else if (device == "receipt")
                EXPECT_NE(bytes.toStdString().find(stew), std::string::npos);
            else if (device != "completion")
                EXPECT_TRUE(bytes.startsWith("%PDF")) << device;
        }
    }
    // one approval per card sale, each for the amount due
    for (int n : {1, 2})
        EXPECT_TRUE(folder.read(QStringLiteral("NICEVCAT/libNVCAT.request.%1").arg(n)).contains("\x1c" "8000\x1c")) << n;
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("NICEVCAT/libNVCAT.request.3"))));
}

// A points use registered before a restart comes back with the order: the customer changes
// the cart, and the pay button still asks for the total less the use, once.
TEST_F(CheckoutRealDialogs, AResumedPointsUseLowersWhatTheCardIsAskedFor)
{
    settings().PointGB = 14;
    ASSERT_TRUE(co->TableSave());
    const PointTransaction use{QStringLiteral("TX1"), QStringLiteral("1,000"), QStringLiteral("G0042"),
                               QStringLiteral("981"), QStringLiteral("3500"), QStringLiteral("20240315"),
                               QStringLiteral("123456")};
    const int key = PointUseSave(co->database(), 0, use, co->openOrder());
    ASSERT_GT(key, 0);

    restart();
    ASSERT_EQ(ORDER_REC_AMT.POINTSEQ, key);
    EXPECT_EQ(ORDER_REC_AMT.ACCEPT_AMT, 7000);
    addItem(1, 1); // every recount keeps the use
    EXPECT_EQ(ORDER_REC_AMT.PAY_AMT, 16000);
    EXPECT_EQ(ORDER_REC_AMT.ACCEPT_AMT, 15000);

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
    EXPECT_TRUE(folder.read(QStringLiteral("NICEVCAT/libNVCAT.request.1")).contains("\x1c" "15000\x1c"));
    EXPECT_EQ(tdb.rows(QStringLiteral("SELECT TOTALAMT, CREDIT, POINTAMT, ACCEPTAMT, PREGSEQ FROM HSALETOTAL")),
              QStringList{QStringLiteral("16000|15000|1000|15000|%1").arg(key)});
    EXPECT_EQ(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HPTAPPR WHERE APPRGB = '02'")).toInt(), 1);
}

} // namespace
