#include "AccessFixture.h"
#include "HeardVoice.h"
#include "ModalAnswers.h"
#include "NiceAnswers.h"
#include "WebStandIn.h"

#include "access/TouchPart.h"

#include "app/CheckoutDialogs.h"
#include "core/devices/SerialDevices.h"
#include "core/runtime/Cp949.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "core/settings/PointService.h"
#include "core/web/TouchingClient.h"
#include "core/web/WebHttpClient.h"
#include "core/web/WebServiceSettings.h"
#include "ordering/cart/TfrmMenu.h"
#include "ordering/setmenu/SetMenuDialogs.h"
#include "payment/TfmCOMPLETE_01.h"
#include "payment/points/PointServices.h"
#include "payment/points/PointTimers.h"
#include "support/AdapterTestSupport.h"
#include "support/Finger.h"
#include "support/Pty.h"
#include "support/TestPaths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <iostream>

namespace {

enum class Pay { Cash, Card };

struct OrderRun
{
    const char *name;
    bool english;
    Pay pay;
    const char *script; // tests/access/scripts/<script>.txt: what a listener hears, line by line, each whole
};

// A heard script: one line of the voice a line, in order. A line that starts with "? " is one
// the kiosk may rightly leave out (a control's name overtaken by what the customer did or what
// the network answered); every other line (the amounts, the change and the total among them,
// the order's end, the mode's end) must be heard, whole, in its place.
const QString kMayBeLeftOut = QStringLiteral("? ");

// Where the lines heard depart from the script: empty when they follow it.
QString scriptDeparture(const QStringList &heard, const QStringList &script)
{
    qsizetype h = 0;
    for (qsizetype s = 0; s < script.size(); ++s) {
        const bool optional = script[s].startsWith(kMayBeLeftOut);
        const QString line = optional ? script[s].mid(kMayBeLeftOut.size()) : script[s];
        if (h < heard.size() && heard[h] == line) {
            ++h;
            continue;
        }
        if (!optional)
            return QStringLiteral("script line %1 not heard in its place:\n  heard:    %2\n  expected: %3")
                .arg(s + 1)
                .arg(heard.value(h, QStringLiteral("(nothing)")), line);
    }
    if (h < heard.size())
        return QStringLiteral("heard after the script's end: ") + heard[h];
    return {};
}

// clang-format off
const OrderRun kRuns[] = {
    {"KoreanCash", false, Pay::Cash, "ko-cash"},
    {"KoreanCard", false, Pay::Card, "ko-card"},
    {"EnglishCash", true, Pay::Cash, "en-cash"},
    {"EnglishCard", true, Pay::Card, "en-card"},
};
// clang-format on

struct NoDevices : NullKioskDevices
{
    void PlayVoice(int) override {}
    bool SMS_MSG_Send(const QString &) override { return true; }
};

// A whole order on the real checkout and its real dialogs: the cash dialog against the
// loopback cash server, the card dialog against the NICE client stand-in, the cash-receipt
// question, the completion screen, the receipt printer on a pseudo-terminal. The demo store's
// language files. The voice is the kiosk's own (Qt TextToSpeech) over a speech-dispatcher of
// the test's whose module writes each line with its start and end (HeardVoice): what is heard
// is what that log holds, and a listener presses each key once the voice is silent. The menu:
// 세트A (Set A, 10,000 won, chosen step by step: 매운맛 500 or 순한맛 0, then 계란 1,000, then
// 치즈 2,000 or 떡 700) and 콜라 (Cola, 2,000 won), with 김치찌개 (Item 1, 8,000 won);
// drinksApart() moves the cola to a group of its own, 음료 (Drinks).
class KeysAloneOrder
    : public CheckoutScreenTest<TKioskCheckout>
    , public ::testing::WithParamInterface<OrderRun>
{
protected:
    // The points store's order by keys alone, heard whole, in one language (below).
    void pointsStoreByKeys(bool english);
    // A store whose points service (Touching) is answered by the web stand-in.
    void pointsStore();
    // The points saved by keys after a payment, the completion's words said slowly (below).
    void pointsSavedAfterSlowWords(bool english, Pay pay);
    // The eat-in question as the first screen, by keys alone, heard whole, in one language (below).
    void eatInQuestionFirst(bool english);

    void SetUp() override
    {
        SaleCoreTest::SetUp();
        ASSERT_TRUE(receipt.ok());
        for (const char *file : {"KOREAN.ini", "ENGLISH.ini"}) {
            QFile f(sourceFile(QStringLiteral("demo/") + QLatin1String(file)));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            folder.write(QLatin1String(file), f.readAll());
        }
        LoadLanguage(0, 0);
        TCatalogue &c = catalogue();
        c.menuName[1][2] = QStringLiteral("콜라");
        c.en_menuName[1][2] = QStringLiteral("Cola");
        c.menuSTOCK[1][2] = QStringLiteral("D001");
        c.menuAmount[1][2] = 2000;
        c.menuVat[1][2] = QStringLiteral("과세");
        c.en_menuName[1][3] = QStringLiteral("Set A");
        c.menuSetGUBUN[1][3] = QStringLiteral("1"); // step by step, three steps
        c.SetMenuMaster[1].Cnt = 3;
        c.SetMenuAmount[3][1] = 2000;
        const char *en[][3] = {{"Hot", "Mild", nullptr}, {"Egg", nullptr, nullptr}, {"Cheese", "Rice cake", nullptr}};
        for (int g = 1; g <= 3; ++g)
            for (int i = 1; i <= 2; ++i)
                if (en[g - 1][i - 1])
                    c.en_SetMenu[g][i] = QString::fromLatin1(en[g - 1][i - 1]);

        folder.write(QStringLiteral("Servers.ini"),
                     QStringLiteral("[KIOSK]\r\nCashReplyWaitMs=%1\r\n[PORTS]\r\nCOM1=%2\r\n")
                         .arg(kFarLimitMs)
                         .arg(receipt.slavePath())
                         .toUtf8());
        ReadServersIni();
        folder.write(QStringLiteral("NICEVCAT/libNVCAT.so"), StandinProgramFolder::readFile(builtFile(NICE_STANDIN)));
        // the first card call answers when the test lets it (the customer's card takes its time)
        folder.write(QStringLiteral("NICEVCAT/libNVCAT.script"), "1|-1|" + niceApproval(QStringLiteral("77001234"))
                                                                     + "\n1|0|"
                                                                     + niceApproval(QStringLiteral("77001234")) + '\n');
        TKioskSettings &k = kioskSettings();
        k.CASH_MACHINE_TYPE = 1;
        k.useCASH_MACHINE = true;
        k.dspCashR = false; // the cash-receipt question is asked
        k.useCOMPLETE = 1;
        k.b_KOR = k.b_ENG = true; // both language keys
        TSettings &s = settings();
        s.useCredit = true;
        s.VANGB = 3;
        s.TermNO = QStringLiteral("DPT0TEST01");
        s.ReceiptPrn = 0;
        pointTimers().completePrintMs = 50;
        accessSettings().Use = true;
        if (const QString why = voice.start(kMsPerChar); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        accessMode().setSpeaker(std::make_unique<TtsSpeaker>());

        serial.openPrinterPorts(SerialPortSettings{});
        ASSERT_TRUE(serial.billComm.isOpen());
        link = connectedCashLink(server);
        ASSERT_TRUE(link);
        cart = std::make_shared<CartController>(order, std::make_shared<SetMenuHandler>());
        co = std::make_shared<TKioskCheckout>(CheckoutDevices{link.get(), nullptr, nullptr, &serial}, cart, order);
        co->setDatabase(tdb.connectionName());
        {
            salesave::Options o = co->saleOptions();
            o.ordNoWaitMs = 1;
            co->setSaleOptions(o);
        }
        auto points = [this] {
            PointServices p;
            p.web = &web;
            p.touching = &touching;
            p.db = co->database();
            p.order = co->openOrder();
            return p;
        };
        auto dialogs = std::make_shared<TCheckoutDialogs>(link.get(), &serial, nullptr, order);
        dialogs->database = co->database();
        dialogs->pointServices = points;
        co->setDialogs(dialogs);
        co->setCompletion(std::make_shared<CompletionHandOver>(order, points, &serial));
        screenDevices = std::make_shared<NoDevices>();
        open();
        w->Timer2.setInterval(100); // the idle entry after a sale, as the kiosk has it
        attachAccessMode(w);
        QApplication::processEvents();
    }
    // The cola in a second group, 음료 (Drinks), and the screen drawn again for two groups.
    void drinksApart()
    {
        TCatalogue &c = catalogue();
        c.iMenuGroup = 2;
        c.MenuGroupIdx[2] = 2;
        c.MenuGroup[2] = QStringLiteral("음료");
        c.en_MenuGroup[2] = QStringLiteral("Drinks");
        for (auto *m : {&c.menuName, &c.en_menuName, &c.menuSTOCK, &c.menuVat, &c.menuKIT})
            std::swap((*m)[1][2], (*m)[2][1]);
        std::swap(c.menuAmount[1][2], c.menuAmount[2][1]);
        delete w;
        w = nullptr;
        open();
        w->Timer2.setInterval(100);
        attachAccessMode(w);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        accessMode().leave();
        // the voice goes before its speech-dispatcher does
        accessMode().setSpeaker(std::make_unique<RecordingSpeaker>());
        CheckoutScreenTest::TearDown();
        pointTimers() = PointTimers();
    }

    // The cash machine's answers for an order of 17,000 won paid with two 10,000 notes: 3,000
    // change in 1,000 notes. Without `counted` the notes come when the test puts them in.
    void scriptCash(bool counted)
    {
        if (counted)
            server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,0,0,2,\r\n");
        server.addReply(QStringLiteral("$04"), "$04,8,0,3000,3000,0,0,3,\r\n");
    }
    // The n-th 10,000 note counted (a running count).
    void noteIn(int n) { server.sendToClients(QStringLiteral("$02,9,0,0,0,0,0,0,0,%1,\r\n").arg(n).toLatin1()); }
    bool heard(const QString &start) const
    {
        for (const QString &l : voice.texts())
            if (l.startsWith(start))
                return true;
        return false;
    }
    // A listener's pause: the voice said every line whole and has been silent a moment.
    bool silent() const { return accessMode().speaker()->quiet() && voice.silentFor(400); }
    std::string transcript() const { return voice.transcript().toStdString(); }
    // The lines heard from line `from` on start with `wanted`, in that order, others between
    // them; a line written "=..." comes right after the one before it.
    void expectHeardInOrder(const QStringList &wanted, qsizetype from = 0) const
    {
        const QStringList heard = voice.texts().mid(from);
        qsizetype at = 0;
        for (QString w : wanted) {
            const bool next = w.startsWith(QLatin1Char('='));
            if (next)
                w.remove(0, 1);
            qsizetype found = -1;
            for (qsizetype k = at; k < heard.size() && found < 0 && (!next || k == at); ++k)
                if (heard[k].startsWith(w))
                    found = k;
            EXPECT_GE(found, 0) << (next ? "not the next line after line " : "not heard after line ") << from + at
                                << ": " << w.toStdString() << "\n"
                                << transcript();
            if (found < 0)
                return;
            at = found + 1;
        }
    }
    int sales() const { return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")).toInt(); }
    // What the receipt printer got since the last call, once it stopped printing: the receipt
    // comes in parts (each ends with its cut), and on a loaded machine a part may follow the one
    // before it by more than a moment, so a second of quiet ends it; with `atLeast`, however slow
    // the machine, not before that many bytes came.
    QByteArray receiptBytes(qsizetype atLeast = 1)
    {
        waitUntil([&] { return (printed += receipt.readAvailable(10)).size() >= atLeast; });
        QElapsedTimer reading;
        reading.start();
        for (QByteArray more;
             reading.elapsed() < kWaitLimit.count() && !(more = receipt.readAvailable(1000)).isEmpty();)
            printed += more;
        return std::exchange(printed, QByteArray());
    }

    // A sale's rows with its own numbers (sequence, order and approval row numbers) left out:
    // what two sales of the same order must share.
    QStringList saleRows(int pseq) const
    {
        // HSALETOTAL.TABLENO holds the order number; HSALE.PNTM the order's own stamp (the
        // second order within one second of the test's clock takes the next second)
        const std::map<QString, QStringList> keysOf{{"HSALETOTAL", {"PSEQ", "ORDNO", "TABLENO", "REGSEQ"}},
                                                    {"HSALE", {"PSEQ", "NAM", "PNTM"}}};
        QStringList out;
        for (const char *table : {"HSALETOTAL", "HSALE"}) {
            const QStringList &keys = keysOf.at(QLatin1String(table));
            QSqlQuery q(tdb.db());
            q.prepare(QStringLiteral("SELECT * FROM %1 WHERE PSEQ = ? ORDER BY 1").arg(QLatin1String(table)));
            q.addBindValue(pseq);
            EXPECT_TRUE(q.exec());
            while (q.next()) {
                QStringList cols;
                const QSqlRecord r = q.record();
                for (int i = 0; i < r.count(); ++i)
                    if (!keys.contains(r.fieldName(i).toUpper()))
                        cols << r.fieldName(i) + QLatin1Char('=') + r.value(i).toString();
                out << QLatin1String(table) + QLatin1Char(' ') + cols.join(QLatin1Char('|'));
            }
        }
        return out;
    }

    // A receipt with the sale's own numbers (bill and order number) masked.
    static QByteArray ownNumbersOut(const QByteArray &receipt)
    {
        QString text = QString::fromLatin1(receipt); // the CP949 bytes kept as they are
        text.replace(QRegularExpression(QStringLiteral("(\\d{6}-\\d{2}-)\\d{4}")), QStringLiteral("\\1####"));
        // the order number under its English or its Korean label (CP949 bytes as above)
        // (its label padded to the bill number's, as it stands under it)
        const QString korean = QString::fromLatin1(cp949::encode(QStringLiteral("주문번호")));
        text.replace(
            QRegularExpression(QStringLiteral("(Order No\\. *: |%1 *: )\\d+").arg(QRegularExpression::escape(korean))),
            QStringLiteral("\\1#"));
        return text.toLatin1();
    }

    // The order by touch: the set (its stepper up and down again, then 순한맛, 계란, 치즈),
    // 김치찌개 and its line removed again, the drinks' tab, the cola, one cola more on its cart
    // line, then the pay key and the answers of each dialog, as a finger gives them.
    void orderByTouch(const OrderRun &run)
    {
        auto tile = [this](const QString &name) -> QWidget * {
            for (QWidget *c : accessMode().controls(w))
                if (AccessMode::nameOf(c).startsWith(name))
                    return c;
            return nullptr;
        };
        // the screen is back (in the language the order ended in, which the switch keeps)
        if (run.english)
            fingerTouch(w->Image11);
        ASSERT_TRUE(waitUntil(
            [&] { return tile(run.english ? QStringLiteral("Set A") : QStringLiteral("세트A")) != nullptr; }));
        bool setDone = false;
        ModalAnswers answers([&](QWidget *d) {
            const QString cls = QString::fromLatin1(d->metaObject()->className());
            auto option = [&](int g) -> QWidget * {
                for (QWidget *p : d->findChildren<QWidget *>())
                    if (p->isVisible() && p->property("Hint").toString() == QLatin1String("F_MENU")
                        && p->property("Tag").toInt() == g && qobject_cast<ClickLabel *>(p)
                        && !p->property("accessSkip").toBool())
                        return p;
                return nullptr;
            };
            if (cls == QLatin1String("TfmSETMENU_SELECT")) {
                auto *set = qobject_cast<TfmSETMENU_SELECT *>(d);
                ASSERT_TRUE(set);
                auto *stepper = d->findChildren<TouchPart *>().value(0)->picture();
                fingerTouchAt(stepper, QPoint(160, 50));
                fingerTouchAt(stepper, QPoint(40, 50));
                for (int choice : {2, 1, 1}) {
                    QWidget *t = nullptr;
                    // the step's own tiles: the next step's come on the dialog's timer
                    ASSERT_TRUE(waitUntil([&] { return !set->Timer2.isActive() && (t = option(choice)) != nullptr; }));
                    fingerTouch(t);
                }
                setDone = true;
            } else if (cls == QLatin1String("TfmPAYMENT_02")) {
                fingerTouch(d->findChild<QWidget *>(run.pay == Pay::Cash ? "Image2" : "Image3"));
            } else if (cls == QLatin1String("TfmCASH_02")) {
                fingerTouch(d->findChild<QWidget *>("Image4"));
            } else if (cls == QLatin1String("TfmCOMPLETE_01")) {
                ASSERT_TRUE(waitUntil([&] { return !(printed += receipt.readAvailable(10)).isEmpty(); }));
                fingerTouch(d->findChild<QWidget *>("Image4"));
            }
        });
        fingerTouch(tile(run.english ? QStringLiteral("Set A") : QStringLiteral("세트A")));
        ASSERT_TRUE(waitUntil([&] { return setDone && cart->model.lines().size() == 1; }));
        auto cartLine = [&](const QString &name) -> TfrmMenu * {
            for (TfrmMenu *f : w->findChildren<TfrmMenu *>())
                if (f->isVisible() && f->lMenuName->text() == name)
                    return f;
            return nullptr;
        };
        const QString stew = run.english ? QStringLiteral("Item 1") : QStringLiteral("김치찌개");
        fingerTouch(tile(stew));
        ASSERT_TRUE(waitUntil([&] { return cart->model.lines().size() == 2 && cartLine(stew); }));
        fingerTouch(cartLine(stew)->imClear);
        ASSERT_TRUE(waitUntil([&] { return cart->model.lines().size() == 1; }));
        fingerTouch(tile(run.english ? QStringLiteral("Drinks") : QStringLiteral("음료")));
        QWidget *colaTile = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            return (colaTile = tile(run.english ? QStringLiteral("Cola") : QStringLiteral("콜라"))) != nullptr;
        }));
        fingerTouch(colaTile);
        ASSERT_TRUE(waitUntil([&] { return cart->model.lines().size() == 2; }));
        TfrmMenu *cola = cartLine(run.english ? QStringLiteral("Cola") : QStringLiteral("콜라"));
        ASSERT_TRUE(cola);
        fingerTouchAt(cola->imQTY, QPoint(97, 30));
        ASSERT_TRUE(waitUntil([&] { return cart->model.lines().size() == 2 && cart->model.lines()[1].qty == 2; }));
        const int before = sales();
        fingerTouch(w->imPAYMENT);
        ASSERT_TRUE(waitUntil([&] { return sales() == before + 1 && !QApplication::activeModalWidget(); }));
    }

    QByteArray printed; // what the receipt printer got so far
    Pty receipt;
    SerialDevices serial{[] { return SerialRuntimeConfig{}; }};
    WebServiceSettings web;
    // a points store's service (Touching), answered by the web stand-in
    WebStandIn pointServer;
    web::WebHttpClient touchingHttp{web::WebHttpClient::Kind::Touching};
    TouchingClient touching{touchingHttp, web};
    static constexpr int kMsPerChar = 6; // the voice's pace: short, yet a line cut shows
    // An order by keys takes as long as its words take to be heard: far more than one step's
    // wait (half a minute on a quiet machine).
    static constexpr std::chrono::minutes kHeardOrderLimit{5};
    HeardVoice voice;
};

// A customer who does not see the screen, by the keypad alone and hearing each screen, orders
// a set with its options, 김치찌개 and removes it again, goes to the drinks, orders a cola and
// one cola more, hears the total, pays, and then calls staff with a reason; the sale and its
// receipt are those of the same order by touch.
TEST_P(KeysAloneOrder, ASetAndADrinkPaidByKeysAloneAreHeardAndSoldAsByTouch)
{
    const OrderRun &run = GetParam();
    drinksApart();
    QFile scriptFile(sourceFile(QStringLiteral("tests/access/scripts/%1.txt").arg(QLatin1String(run.script))));
    ASSERT_TRUE(scriptFile.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList script = QString::fromUtf8(scriptFile.readAll()).split(QLatin1Char('\n'));
    while (!script.isEmpty() && script.last().isEmpty())
        script.removeLast();

    if (run.pay == Pay::Cash)
        scriptCash(false);
    const bool en = run.english;
    auto say = [en](const char *ko, const char *english) { return QString::fromUtf8(en ? english : ko); };
    QList<KeyDriver::Step> steps{key(Qt::Key_F12)};
    if (en) {
        // the screen drawn anew in English: the listener goes on once it is laid out in the low
        // band again (every control below the band's top)
        steps << pick(QStringLiteral("English"))
              << happen(
                     "TfmMain",
                     [&] {
                         QWidget *window = accessMode().currentWindow();
                         const QList<QWidget *> list = window ? accessMode().controls(window) : QList<QWidget *>();
                         if (list.isEmpty())
                             return false;
                         const int band = window->height() / 2;
                         for (QWidget *c : list)
                             if (c->mapTo(window, QPoint(0, 0)).y() < band)
                                 return false;
                         return true;
                     },
                     [] {})
              << key(Qt::Key_F1); // the help, in English now
    }
    steps << pick(say("세트A", "Set A")) << pick(say("수량 하나 늘리기", "One more"), "TfmSETMENU_SELECT")
          << pick(say("수량 하나 줄이기", "One less"), "TfmSETMENU_SELECT")
          << pick(say("순한맛", "Mild"), "TfmSETMENU_SELECT") << pick(say("계란", "Egg"), "TfmSETMENU_SELECT")
          << pick(say("치즈", "Cheese"), "TfmSETMENU_SELECT") << pick(say("김치찌개", "Item 1"), "TfmMain")
          << pick(say("김치찌개 빼기", "Remove Item 1"), "TfmMain") << pick(say("음료", "Drinks"), "TfmMain")
          << pick(say("콜라", "Cola"), "TfmMain") << pick(say("콜라 수량 하나 늘리기", "Cola one more"), "TfmMain")
          << pick(say("결제하기", "Pay"), "TfmMain")
          << pick(run.pay == Pay::Cash ? say("현금", "Cash") : say("카드", "Card"), "TfmPAYMENT_02");
    if (run.pay == Pay::Cash) {
        // the customer puts in two notes while the screen is being said, the second as the
        // first is counted: the cash machine does not wait for the voice
        steps << happen(
            "TfmCASH_01", [&] { return heard(say("현금 결제", "Cash payment")); }, [&] { noteIn(1); })
              << happen(
                     "TfmCASH_01", [&] { return heard(say("투입금액", "Inserted")); }, [&] { noteIn(2); })
              << pick(say("취소", "Cancel"), "TfmCASH_02");
    } else {
        // the card goes in once the dialog was heard (a card that answers while its key is being
        // said cuts that line, as the next screen's focus does)
        steps << happen(
            "TfmCREDIT_01", [&] { return heard(say("카드 결제", "Card payment")) && silent(); },
            [&] { folder.write(QStringLiteral("NICEVCAT/libNVCAT.go.1"), "go"); });
    }
    // the completion screen in both languages
    steps << pick(say("닫기", "Close"), "TfmCOMPLETE_01");
    // the order's paper, once the printer has been quiet a second
    QByteArray byKeys;
    QElapsedTimer printerQuiet;
    printerQuiet.start();
    steps << happen(
        "TfmMain",
        [&] {
            if (const QByteArray more = receipt.readAvailable(1); !more.isEmpty()) {
                printed += more;
                printerQuiet.restart();
            }
            return sales() == 1 && !printed.isEmpty() && printerQuiet.elapsed() > 1000;
        },
        [&] { byKeys = std::exchange(printed, QByteArray()); });
    // the end of the order put the kiosk back as it was; the customer starts the mode again and
    // calls staff, then leaves the mode
    steps << KeyDriver::Step{Qt::Key_F12, "TfmMain", {}, [] { return !accessMode().on(); }, {}}
          << pick(say("직원호출", "Staff call"), "TfmMain") << pick(say("주문관련", "About my order"), "TfmLIST")
          << key(Qt::Key_Escape, "TfmMain");
    KeyDriver keys(steps);
    keys.heardAll = [this] { return silent(); };
    keys.start();
    ASSERT_TRUE(waitUntil([&] { return keys.done(); }, kHeardOrderLimit)) << keys.stuck().toStdString() << "\n"
                                                                          << transcript();
    ASSERT_TRUE(waitUntil([&] { return sales() == 1 && !QApplication::activeModalWidget() && !accessMode().on(); }))
        << transcript();
    // the mode's end is the script's last line: listened for until it is said whole (a busy
    // machine's voice may take its time over it; one never said fails below)
    waitUntil([&] {
        const QList<HeardVoice::Line> l = voice.lines();
        return !l.isEmpty() && l.last().text == script.last() && l.last().whole();
    });
    ASSERT_TRUE(waitUntil([&] { return accessMode().speaker()->quiet() && voice.silentFor(500); })) << transcript();
    // a part of the paper that followed the others by more than the printer's quiet second
    byKeys += std::exchange(printed, QByteArray()) + receipt.readAvailable(100);
    const QString departure = scriptDeparture(voice.texts(), script);
    EXPECT_TRUE(departure.isEmpty()) << departure.toStdString() << "\n" << transcript();
    // a line that may be left out may as well be cut short by what overtook it
    QStringList cut = voice.cut();
    cut.removeIf([&](const QString &c) {
        return script.contains(kMayBeLeftOut + c.section(QStringLiteral(": "), 1))
               && c.startsWith(QLatin1String("cut: "));
    });
    EXPECT_EQ(cut, QStringList()) << transcript();
    EXPECT_TRUE(w->lMSG->text().startsWith(say("직원을 호출했습니다", "Staff have been called")))
        << w->lMSG->text().toStdString();
    {
        // the figures of the run: keys pressed (moves included), and the time from the first
        // line's start to the last line's end
        const QList<HeardVoice::Line> heardLines = voice.lines();
        ASSERT_FALSE(heardLines.isEmpty());
        const qint64 ms = heardLines.last().end - heardLines.first().start;
        RecordProperty("keys", keys.presses());
        RecordProperty("heardMs", int(ms));
        std::cout << "[ heard    ] " << run.name << ": " << keys.presses() << " keys, " << heardLines.size()
                  << " lines heard in " << ms << " ms (first line's start to last line's end)" << std::endl;
    }

    if (run.pay == Pay::Cash)
        scriptCash(true);
    orderByTouch(run);
    if (HasFatalFailure())
        return;
    // the same paper (its order number may have one digit more), so never less than by keys
    const QByteArray byTouch = receiptBytes(byKeys.size());
    const QList<int> pseqs = [&] {
        QList<int> p;
        for (const QString &v : tdb.rows(QStringLiteral("SELECT PSEQ FROM HSALETOTAL ORDER BY PSEQ")))
            p << v.toInt();
        return p;
    }();
    ASSERT_EQ(pseqs.size(), 2);
    EXPECT_EQ(saleRows(pseqs[0]), saleRows(pseqs[1]))
        << saleRows(pseqs[0]).join(QLatin1Char('\n')).toStdString() << "\n--\n"
        << saleRows(pseqs[1]).join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(byKeys.isEmpty());
    const QByteArray keysPaper = ownNumbersOut(byKeys), touchPaper = ownNumbersOut(byTouch);
    EXPECT_EQ(keysPaper, touchPaper) << [&] {
        qsizetype at = 0;
        while (at < keysPaper.size() && at < touchPaper.size() && keysPaper[at] == touchPaper[at])
            ++at;
        return "sizes " + std::to_string(keysPaper.size()) + " and " + std::to_string(touchPaper.size())
               + ", first difference at byte " + std::to_string(at) + ":\n"
               + keysPaper.mid(qMax<qsizetype>(0, at - 40), 120).toPercentEncoding(" <>:.-,\r\n").toStdString()
               + "\n--\n"
               + touchPaper.mid(qMax<qsizetype>(0, at - 40), 120).toPercentEncoding(" <>:.-,\r\n").toStdString();
    }();
}

// A store that prints no receipt shows no completion screen: by keys alone the order still
// ends with that screen's words, then the mode ends (the cart the order's end empties is not
// said).
TEST_F(KeysAloneOrder, AnOrderWithoutAReceiptEndsWithTheCompletionWords)
{
    settings().ReceiptPrn = 2;
    KeyDriver keys({key(Qt::Key_F12), pick(QStringLiteral("콜라")), pick(QStringLiteral("결제하기"), "TfmMain"),
                    pick(QStringLiteral("카드"), "TfmPAYMENT_02"),
                    happen(
                        "TfmCREDIT_01", [&] { return heard(QStringLiteral("카드 결제")); },
                        [&] { folder.write(QStringLiteral("NICEVCAT/libNVCAT.go.1"), "go"); })});
    keys.heardAll = [this] { return silent(); };
    keys.start();
    ASSERT_TRUE(waitUntil([&] { return keys.done(); }, kHeardOrderLimit)) << keys.stuck().toStdString() << "\n"
                                                                          << transcript();
    ASSERT_TRUE(waitUntil([&] { return sales() == 1 && !QApplication::activeModalWidget() && !accessMode().on(); }))
        << transcript();
    // the mode's end, listened for until it is said whole
    waitUntil([&] {
        const QList<HeardVoice::Line> l = voice.lines();
        return !l.isEmpty() && l.last().text == QStringLiteral("쉬운 주문을 마칩니다.") && l.last().whole();
    });
    ASSERT_TRUE(waitUntil([&] { return accessMode().speaker()->quiet() && voice.silentFor(500); })) << transcript();
    const QStringList lines = voice.texts();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{QStringLiteral("주문 완료. 신용카드, 교환권을 가져가세요"),
                                                        QStringLiteral("쉬운 주문을 마칩니다.")}))
        << transcript();
    EXPECT_FALSE(lines.contains(QStringLiteral("장바구니가 비었습니다")));
    EXPECT_EQ(lines.filter(QStringLiteral("주문 완료")).size(), 1);
    EXPECT_EQ(voice.cut(), QStringList()) << transcript();
}

// Every menu group by keys, a drink from the second one, and the staff call with a reason, in
// both languages, heard through the voice: the tab, the item, the cart after it, the list of
// reasons and the reason chosen each come whole, in that order, and the call goes out.
TEST_F(KeysAloneOrder, EveryGroupAndTheStaffCallAreHeard)
{
    TCatalogue &c = catalogue();
    c.iMenuGroup = 2;
    c.MenuGroupIdx[2] = 2;
    c.MenuGroup[2] = QStringLiteral("음료");
    c.en_MenuGroup[2] = QStringLiteral("Drinks");
    c.menuSTOCK[2][1] = QStringLiteral("D002");
    c.menuName[2][1] = QStringLiteral("사이다");
    c.en_menuName[2][1] = QStringLiteral("Cider");
    c.menuAmount[2][1] = 1500;
    c.menuVat[2][1] = QStringLiteral("과세");
    struct Case
    {
        bool english;
        const char *tab, *item, *cart, *list, *reason, *called;
    };
    // clang-format off
    const Case cases[] = {
        {false, "음료, 버튼", "사이다 천오백 원, 버튼", "장바구니, 사이다 한 개 천오백 원, 합계 천오백 원",
         "직원호출", "주문관련, 버튼", "직원을 호출했습니다"},
        {true, "Drinks, button", "Cider 1,500 won, button", "Cart, Cider, 1, 1,500 won, total 1,500 won",
         "Staff call", "About my order, button", "Staff"},
    };
    // clang-format on
    delete w; // the screen drawn again for the menu of two groups
    w = nullptr;
    open();
    attachAccessMode(w);
    QApplication::processEvents();
    for (const Case &run : cases) {
        SCOPED_TRACE(run.english ? "English" : "Korean");
        const qsizetype from = voice.lines().size();
        QList<KeyDriver::Step> steps{key(Qt::Key_F12)};
        if (run.english)
            steps << pick(QStringLiteral("English"));
        steps << pick(QString::fromUtf8(run.tab).section(QLatin1Char(','), 0, 0), "TfmMain")
              << pick(QString::fromUtf8(run.item).section(QLatin1Char(' '), 0, 0), "TfmMain")
              << pick(QString::fromUtf8(run.list), "TfmMain")
              << pick(QString::fromUtf8(run.reason).section(QLatin1Char(','), 0, 0), "TfmLIST");
        KeyDriver keys(steps);
        keys.heardAll = [this] { return silent(); };
        keys.start();
        ASSERT_TRUE(waitUntil([&] { return keys.done(); }, std::chrono::minutes(2)))
            << keys.stuck().toStdString() << "\n"
            << transcript();
        // the kiosk has nothing more to say (its queue empty) and the last line has ended
        ASSERT_TRUE(waitUntil([&] {
            return !QApplication::activeModalWidget() && accessMode().speaker()->quiet() && voice.silentFor(500);
        })) << transcript();
        EXPECT_TRUE(w->lMSG->text().startsWith(QString::fromUtf8(run.called))) << w->lMSG->text().toStdString();
        // what was heard, in order
        QStringList heardNow = voice.texts().mid(from);
        qsizetype at = 0;
        for (const char *wanted : {run.tab, run.item, run.cart, run.list, run.reason}) {
            const QString w = QString::fromUtf8(wanted);
            qsizetype found = -1;
            for (qsizetype k = at; k < heardNow.size() && found < 0; ++k)
                if (heardNow[k].startsWith(w))
                    found = k;
            EXPECT_GE(found, 0) << "not heard after line " << at << ": " << w.toStdString() << "\n" << transcript();
            if (found >= 0)
                at = found + 1;
        }
        EXPECT_EQ(voice.cut(), QStringList()) << transcript();
        accessMode().leave();
        ASSERT_TRUE(waitUntil([&] { return voice.silentFor(500); }));
    }
}

// On a points store, by keys alone and heard through the voice, in both languages: each dialog
// left by its way back names the screen returned to (the set's "이전화면", the points' "취소",
// the chooser's "이전", the cash dialog's "취소", which goes back to the choice of how to pay);
// a cart line removed puts the keys on the line that took its place, which is said; each amount
// is said with its caption, none included; the completion screen's keypad is named and used by
// keys and the points are saved; then the staff list opens on its first reason. Every line is
// heard whole.
void KeysAloneOrder::pointsStore()
{
    ASSERT_TRUE(pointServer.start());
    // the card waits until it goes in (the customer inserts it once the dialog was heard)
    folder.write(QStringLiteral("NICEVCAT/libNVCAT.script"), "1|-1|" + niceApproval(QStringLiteral("77001234")) + '\n');
    settings().PointGB = PointService::Touching;
    web.TOUCHINGURL = pointServer.baseUrl();
    web.TouchingID = QStringLiteral("Tk9aBcDeFgHiJkLmNoPqRsTuVwXyZ012");
    web.TouchingShopID = QStringLiteral("S100");
    web.rules.CashRate = 2;
    web.rules.CardRate = 1.5;
    touchingHttp.limits().timeoutMs = int(kWaitLimit.count());
    pointServer.answer(
        "/api/v1/savings",
        ScriptedAnswer::text(
            R"({"current_mile":1685,"milelog":{"id":"ML-9","timest":"2026-12-14 12:37:44","mile":185}})"));
}

void KeysAloneOrder::pointsStoreByKeys(bool english)
{
    pointsStore();
    if (HasFatalFailure())
        return;
    struct Run
    {
        bool english;
        // what is heard, in order (by the start of each line); "=" first: the very next line
        QStringList heard;
    };
    const Run runs[] = {
        {false,
         {"쉬운 주문을 시작합니다. 화살표 키로 움직이고 확인 키로 누르세요. 모든 키의 안내는 도움말 키를 누르세요.",
          "=For English, move to English with the arrow keys and press OK.",
          "세트 메뉴 선택. 세트A",
          "이전화면, 버튼",
          "주문 화면으로 돌아왔습니다.",
          "=세트A 만 원, 버튼",
          "장바구니, 김치찌개 한 개 팔천 원, 합계 팔천 원",
          "장바구니, 김치찌개 한 개 팔천 원, 콜라 한 개 이천 원, 합계 만 원",
          "김치찌개 빼기, 버튼",
          "장바구니, 콜라 한 개 이천 원, 합계 이천 원",
          "=콜라 수량 하나 줄이기, 지금 한 개, 버튼",
          "결제 방법 선택. 주문금액 이천 원. 할인금액 영 원. 결제금액 이천 원",
          "포인트/쿠폰, 버튼",
          "포인트 사용",
          "취소, 버튼",
          "결제 방법 선택으로 돌아왔습니다.",
          "=포인트/쿠폰, 버튼",
          "이전, 버튼",
          "주문 화면으로 돌아왔습니다.",
          "=결제하기, 버튼",
          "결제 방법 선택. 주문금액 이천 원",
          "=현금, 버튼, 여섯 개 중 첫 번째",
          "현금 결제. 결제금액 이천 원",
          "취소, 버튼",
          "결제 방법 선택. 주문금액 이천 원",
          "=현금, 버튼, 여섯 개 중 첫 번째",
          "카드, 버튼",
          "카드 결제. 결제금액 이천 원",
          "주문 완료",
          "한 자 지우기, 버튼",
          "모두 지우기, 버튼",
          "휴대폰 번호 0 1 0 1 2 3 4 5 6 7 8",
          "적립, 버튼",
          "적립 포인트 30점, 잔여 포인트 1,685점",
          "쉬운 주문을 마칩니다.",
          "쉬운 주문을 시작합니다.",
          "직원호출, 버튼",
          "=직원호출",
          "=주문관련, 버튼, 다섯 개 중 두 번째",
          "직원을 호출했습니다",
          "쉬운 주문을 마칩니다."}},
        // the screen is in Korean at the start: the way to English is told in English
        {true,
         {"쉬운 주문을 시작합니다. 화살표 키로 움직이고 확인 키로 누르세요. 모든 키의 안내는 도움말 키를 누르세요.",
          "=For English, move to English with the arrow keys and press OK.",
          "English, 버튼",
          "Order screen. Move with the arrow keys and press OK. For every key, press help",
          "Set menu choices. Set A",
          "Back to menu, button",
          "Back to Order screen.",
          "=Set A 10,000 won, button",
          "Cart, Item 1, 1, 8,000 won, total 8,000 won",
          "Cart, Item 1, 1, 8,000 won, Cola, 1, 2,000 won, total 10,000 won",
          "Remove Item 1, button",
          "Cart, Cola, 1, 2,000 won, total 2,000 won",
          "=Cola one less, now 1, button",
          "Choose how to pay. Subtotal 2,000 won. Discount 0 won. Amount 2,000 won",
          "Points/coupon, button",
          "Use points",
          "Cancel, button",
          "Back to Choose how to pay.",
          "=Points/coupon, button",
          "Back, button",
          "Back to Order screen.",
          "=Pay, button",
          "Choose how to pay. Subtotal 2,000 won",
          "=Cash, button, 1 of 6",
          "Cash payment. Amount 2,000 won",
          "Cancel, button",
          "Choose how to pay. Subtotal 2,000 won",
          "=Cash, button, 1 of 6",
          "Card, button",
          "Card payment. Amount 2,000 won",
          "Order complete",
          "Delete one digit, button",
          "Clear, button",
          "Phone number 0 1 0 1 2 3 4 5 6 7 8",
          "Save, button",
          "Points saved: 30 points. Balance: 1,685 points",
          "Easy order is off.",
          "Easy order is on. Move with the arrow keys and press OK. For every key, press help.",
          "Staff call, button",
          "=Staff call",
          "=About my order, button, 2 of 5",
          "Staff have been called",
          "Easy order is off."}},
    };
    for (const Run &run : runs) {
        if (run.english != english)
            continue;
        const qsizetype from = voice.lines().size();
        const int before = sales();
        pointServer.clearReceived();
        auto say = [&run](const char *ko, const char *en) { return QString::fromUtf8(run.english ? en : ko); };
        QList<KeyDriver::Step> steps{key(Qt::Key_F12)};
        if (run.english)
            steps << pick(QStringLiteral("English"));
        steps << pick(say("세트A", "Set A")) << pick(say("이전화면", "Back to menu"), "TfmSETMENU_SELECT")
              << pick(say("김치찌개", "Item 1"), "TfmMain") << pick(say("콜라", "Cola"), "TfmMain")
              << pick(say("김치찌개 빼기", "Remove Item 1"), "TfmMain") << pick(say("결제하기", "Pay"), "TfmMain")
              << pick(say("포인트/쿠폰", "Points/coupon"), "TfmPAYMENT_02")
              << pick(say("취소", "Cancel"), "TfmPOINTUSE_01") << pick(say("이전", "Back"), "TfmPAYMENT_02")
              << pick(say("결제하기", "Pay"), "TfmMain") << pick(say("현금", "Cash"), "TfmPAYMENT_02")
              << pick(say("취소", "Cancel"), "TfmCASH_01") << pick(say("카드", "Card"), "TfmPAYMENT_02");
        const QString go = QStringLiteral("NICEVCAT/libNVCAT.go.1");
        steps << happen(
            "TfmCREDIT_01", [&] { return heard(say("카드 결제", "Card payment")) && silent(); },
            [&] { folder.write(go, "go"); });
        // the keypad's signs heard on the way (a listener checks them), then the phone number
        steps << KeyDriver::Step{0, "TfmCOMPLETE_01", say("한 자 지우기", "Delete one digit"), {}, {}}
              << KeyDriver::Step{0, "TfmCOMPLETE_01", say("모두 지우기", "Clear"), {}, {}};
        for (const char *digit : {"1", "2", "3", "4", "5", "6", "7", "8"})
            steps << pick(QString::fromLatin1(digit), "TfmCOMPLETE_01");
        steps << pick(say("적립", "Save"), "TfmCOMPLETE_01");
        // the screen closes by itself after the saving; the customer calls staff
        steps << KeyDriver::Step{Qt::Key_F12, "TfmMain", {}, [] { return !accessMode().on(); }, {}}
              << pick(say("직원호출", "Staff call"), "TfmMain") << pick(say("주문관련", "About my order"), "TfmLIST")
              << key(Qt::Key_Escape, "TfmMain");
        KeyDriver keys(steps);
        keys.heardAll = [this] { return silent(); };
        keys.start();
        ASSERT_TRUE(waitUntil([&] { return keys.done(); }, kHeardOrderLimit)) << keys.stuck().toStdString() << "\n"
                                                                              << transcript();
        ASSERT_TRUE(waitUntil([&] {
            return sales() == before + 1 && !QApplication::activeModalWidget() && !accessMode().on();
        })) << transcript();
        // the mode's end, listened for until it is said whole (a busy machine's voice may begin it
        // more than a second after the line before it; one never said fails below)
        waitUntil([&] {
            const QList<HeardVoice::Line> l = voice.lines();
            return !l.isEmpty() && l.last().text == run.heard.last() && l.last().whole();
        });
        ASSERT_TRUE(waitUntil([&] { return accessMode().speaker()->quiet() && voice.silentFor(500); })) << transcript();
        // the points were saved for the number typed
        const QList<RecordedRequest> saved = pointServer.received("/api/v1/savings");
        ASSERT_EQ(saved.size(), 1);
        EXPECT_EQ(QJsonDocument::fromJson(saved[0].body).object().value("tel").toString(), "01012345678");
        expectHeardInOrder(run.heard, from);
        EXPECT_EQ(voice.cut(), QStringList()) << transcript();
        ASSERT_TRUE(waitUntil([&] { return voice.silentFor(500); }));
    }
}

// Each language is a test of its own: a run takes about two minutes of speech on an idle machine
// and several on a busy one.
TEST_F(KeysAloneOrder, OnAPointsStoreEveryWayBackIsNamedAndThePointsAreSavedByKeysInKorean)
{
    pointsStoreByKeys(false);
}

TEST_F(KeysAloneOrder, OnAPointsStoreEveryWayBackIsNamedAndThePointsAreSavedByKeysInEnglish)
{
    pointsStoreByKeys(true);
}

// A blind customer pays by keys and saves the order's points on the completion screen, whose
// words come at a voice's own pace: they say what to take, that the phone number saves points
// and the number so far, and take longer than the screen's whole wait (as a real voice does,
// behind the payment dialog's last words). The customer hears them out, then finds the keys on
// the number, types it and saves; every key restarts the wait.
void KeysAloneOrder::pointsSavedAfterSlowWords(bool english, Pay pay)
{
    pointsStore();
    if (HasFatalFailure())
        return;
    // a wait of 4 s, three times that by keys; the completion's words at 200 ms a character
    // take far longer
    pointTimers().completeCloseMs = 4000;
    const int wait = 4000 * 3;
    const int slowPace = 200;
    auto say = [english](const char *ko, const char *en) { return QString::fromUtf8(english ? en : ko); };
    QList<KeyDriver::Step> steps{key(Qt::Key_F12)};
    if (english)
        steps << pick(QStringLiteral("English"));
    steps << pick(say("김치찌개", "Item 1")) << pick(say("콜라", "Cola"), "TfmMain")
          << pick(say("결제하기", "Pay"), "TfmMain")
          << pick(pay == Pay::Cash ? say("현금", "Cash") : say("카드", "Card"), "TfmPAYMENT_02");
    if (pay == Pay::Cash) {
        // one 10,000 note for the 10,000 won; no cash receipt
        steps << happen(
            "TfmCASH_01", [&] { return heard(say("현금 결제", "Cash payment")); }, [&] { noteIn(1); })
              << KeyDriver::Step{0, "TfmCASH_02", say("취소", "Cancel"), {}, {}}
              << happen(
                     "TfmCASH_02", [&] { return silent(); }, [&] { voice.setPace(slowPace); })
              << key(Qt::Key_Return, "TfmCASH_02");
    } else {
        steps << happen(
            "TfmCREDIT_01", [&] { return heard(say("카드 결제", "Card payment")) && silent(); },
            [&] {
                voice.setPace(slowPace);
                folder.write(QStringLiteral("NICEVCAT/libNVCAT.go.1"), "go");
            });
    }
    // the words heard out, the customer goes on at the usual pace
    steps << happen(
        "TfmCOMPLETE_01", [&] { return silent(); }, [&] { voice.setPace(kMsPerChar); });
    for (const char *digit : {"1", "2", "3", "4", "5", "6", "7", "8"})
        steps << pick(QString::fromLatin1(digit), "TfmCOMPLETE_01");
    steps << pick(say("적립", "Save"), "TfmCOMPLETE_01");
    const qsizetype from = voice.lines().size();
    KeyDriver keys(steps);
    keys.heardAll = [this] { return silent(); };
    keys.start();
    // the order's end ends the mode: keys left then find no completion screen
    ASSERT_TRUE(waitUntil([&] { return keys.done() || (sales() == 1 && !accessMode().on()); }, kHeardOrderLimit))
        << keys.stuck().toStdString() << "\n"
        << transcript();
    ASSERT_TRUE(keys.done()) << "the screen closed before the customer was done: " << keys.stuck().toStdString() << "\n"
                             << transcript();
    ASSERT_TRUE(waitUntil([&] { return sales() == 1 && !QApplication::activeModalWidget() && !accessMode().on(); }))
        << transcript();
    const QString modeOff = say("쉬운 주문을 마칩니다.", "Easy order is off.");
    waitUntil([&] {
        const QList<HeardVoice::Line> l = voice.lines();
        return !l.isEmpty() && l.last().text == modeOff && l.last().whole();
    });
    ASSERT_TRUE(waitUntil([&] { return accessMode().speaker()->quiet() && voice.silentFor(500); })) << transcript();

    const QList<RecordedRequest> saved = pointServer.received("/api/v1/savings");
    ASSERT_EQ(saved.size(), 1) << transcript();
    EXPECT_EQ(QJsonDocument::fromJson(saved[0].body).object().value("tel").toString(), "01012345678");
    const QList<HeardVoice::Line> heardNow = voice.lines().mid(from);
    const QString completion = say("주문 완료", "Order complete");
    const auto words = std::find_if(heardNow.begin(), heardNow.end(),
                                    [&](const HeardVoice::Line &l) { return l.text.startsWith(completion); });
    ASSERT_NE(words, heardNow.end()) << transcript();
    // the words themselves outlast the whole wait: a wait begun with the screen ends before them
    EXPECT_TRUE(words->whole()) << transcript();
    EXPECT_GT(words->end - words->start, wait) << transcript();
    for (const QString &part : {say("휴대폰 번호를 입력하고 적립을 누르면 포인트가 적립됩니다",
                                    "Type your mobile number and press Save to save your points"),
                                say("휴대폰 번호 0 1 0", "Phone number 0 1 0")})
        EXPECT_TRUE(words->text.contains(part)) << words->text.toStdString();
    // the keys start on the number
    ASSERT_NE(words + 1, heardNow.end()) << transcript();
    EXPECT_TRUE((words + 1)->text.startsWith(QStringLiteral("1, ") + say("버튼", "button"))) << transcript();
    const QStringList after = voice.texts().mid(from + (words - heardNow.begin()));
    EXPECT_FALSE(after.filter(say("적립 포인트 ", "Points saved: ")).isEmpty()) << transcript();
    EXPECT_EQ(after.last(), modeOff) << transcript();
    EXPECT_EQ(voice.cut(), QStringList()) << transcript();
}

TEST_F(KeysAloneOrder, ThePointsAreSavedByKeysAfterACardPaymentInKoreanThoughTheWordsTakeLong)
{
    pointsSavedAfterSlowWords(false, Pay::Card);
}

TEST_F(KeysAloneOrder, ThePointsAreSavedByKeysAfterACashPaymentInEnglishThoughTheWordsTakeLong)
{
    pointsSavedAfterSlowWords(true, Pay::Cash);
}

// The idle entry asks eat here or take out before the first screen. A customer starts the mode
// there; the way to English that is told works on the question itself, and the question, its
// help and the screen after it are in the language on view. The answer holds in it.
void KeysAloneOrder::eatInQuestionFirst(bool english)
{
    kioskSettings().TAKEOUT_OPTION = 3;
    struct Run
    {
        bool english;
        // what is heard, in order (by the start of each line); "=" first: the very next line
        QStringList heard;
    };
    const Run runs[] = {
        {false,
         {"쉬운 주문을 시작합니다. 화살표 키로 움직이고 확인 키로 누르세요.",
          "=For English, move to English with the arrow keys and press OK.", "=드시고 가실지 포장하실지 선택",
          "=매장, 버튼, 다섯 개 중 첫 번째",
          "드시고 가실지 포장하실지 선택. 위아래 화살표 키로 움직이고 확인 키로 누르세요.",
          "포장, 버튼, 다섯 개 중 두 번째", "주문 화면", "김치찌개 팔천 원, 버튼",
          "장바구니, 김치찌개 한 개 팔천 원, 합계 팔천 원", "쉬운 주문을 마칩니다."}},
        {true,
         {"쉬운 주문을 시작합니다. 화살표 키로 움직이고 확인 키로 누르세요.",
          "=For English, move to English with the arrow keys and press OK.", "=드시고 가실지 포장하실지 선택",
          "=매장, 버튼, 다섯 개 중 첫 번째", "English, 버튼, 다섯 개 중 다섯 번째",
          "=Eat here or take out. Move with the arrow keys and press OK. For every key, press help",
          "=English, button, 5 of 5", "Eat here or take out. Use the up and down arrow keys to move and OK to press.",
          "Take out, button, 2 of 5", "Order screen", "Item 1 8,000 won, button",
          "Cart, Item 1, 1, 8,000 won, total 8,000 won", "Easy order is off."}},
    };
    for (const Run &run : runs) {
        if (run.english != english)
            continue;
        auto say = [&run](const char *ko, const char *en) { return QString::fromUtf8(run.english ? en : ko); };
        w->Timer2.start(); // the idle entry: the question comes first
        QList<KeyDriver::Step> steps{key(Qt::Key_F12, "TfmTAKEOUT_01")};
        if (run.english)
            steps << pick(QStringLiteral("English"), "TfmTAKEOUT_01");
        steps << key(Qt::Key_F1, "TfmTAKEOUT_01") << pick(say("포장", "Take out"), "TfmTAKEOUT_01")
              << pick(say("김치찌개", "Item 1"), "TfmMain")
              << KeyDriver::Step{Qt::Key_Escape, "TfmMain", {}, [this] { return !cart->model.lines().empty(); }, {}};
        KeyDriver keys(steps);
        keys.heardAll = [this] { return silent(); };
        keys.start();
        ASSERT_TRUE(waitUntil([&] { return keys.done(); }, std::chrono::minutes(2)))
            << keys.stuck().toStdString() << "\n"
            << transcript();
        ASSERT_TRUE(waitUntil([&] {
            const QList<HeardVoice::Line> l = voice.lines();
            return !accessMode().on() && !l.isEmpty() && l.last().text == run.heard.last() && l.last().whole();
        })) << transcript();
        // the answer, in the language the order goes on in
        EXPECT_EQ(customerLanguage(), run.english ? 1 : 0);
        EXPECT_EQ(order.record().TAKEOUT, lang().DEFAULT_LANGUAGE_TAKEOUT);
        EXPECT_TRUE(w->lTakeoutMark->isVisible());
        ASSERT_EQ(cart->model.lines().size(), 1u);
        expectHeardInOrder(run.heard);
        EXPECT_EQ(voice.cut(), QStringList()) << transcript();
    }
}

TEST_F(KeysAloneOrder, TheEatInQuestionFirstIsAnsweredByKeysInKorean)
{
    eatInQuestionFirst(false);
}

TEST_F(KeysAloneOrder, EnglishIsReachedByKeysOnTheEatInQuestionFirst)
{
    eatInQuestionFirst(true);
}

INSTANTIATE_TEST_SUITE_P(FourRuns, KeysAloneOrder, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<OrderRun> &i) { return std::string(i.param.name); });

} // namespace
