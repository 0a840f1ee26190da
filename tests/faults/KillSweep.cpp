// The built kiosk killed from outside (SIGKILL) at delays swept over every path that moves money
// (the table in MoneyPaths.h: the customer's checkout, the sales list's cancellations and refunds,
// the payment check's cancellation of an approval with no sale, the manual dispense, the pre-order
// payment), started again on the same store (some runs are
// killed a second time while they resume), and the customer or staff carry on as the screens
// let them. Answer runs (--answers) kill nothing: the path's outside answer comes garbled, split,
// late, missing, absurd, doubled or (the card network's) for another amount, and staff look again
// afterwards. The card paths run on any card network of the kiosk's (--network, NICE unless
// named) through its client's scripted stand-in (SweepNetworks.h). A path whose store goes away
// runs its store on a private Firebird server, stopped at the path's moment and started again
// after the outage; its kill runs kill the kiosk during the outage. After each run the money is
// balanced from the stand-ins' records and the store's rows:
//   - cash: what the machine took less what it paid out = cash sales (less cancelled ones) +
//     what vouchers still owe + the open order's counted notes + staff's cash in and out (+ a
//     pay-out whose outcome waits for staff, when the machine did not make it);
//   - card, Vorla, cash receipt: every approval and every cancellation the network saw (its
//     stand-in's own record of what it charged and cancelled) is
//     stored or waits for staff, nothing is stored that it did not see, an order is charged
//     at most once (an approval cancelled again at the network does not count), an approval is
//     cancelled at most once, and a sale cancelled in the store leaves none of its approvals
//     standing (nor the other way round); unless a card request waits for staff, what the card
//     network charged, less what it cancelled, is what the standing card sales and the open
//     order hold (an approval staff booked with no sale, its order cleared, stays listed for
//     staff until a cancellation marks it);
//   - points: the uses the service kept are the uses the store keeps (or wait for staff), and
//     the sales and the open order count exactly those points;
//   - prepaid meal card: every request the prepaid server approved is stored or waits for
//     staff, the order is asked for at most once, and a sale paid by it is whole;
//   - at most one sale and one change pay-out per order; every sale's kitchen ticket printed
//     (a prepaid sale's meal tickets, on the receipt printer);
//   - the next customer on the same kiosk orders and pays by cash, then by card, whatever the
//     run left waiting for staff, and the money balances again after them.
// The delay after the path's swept touch is the swept variable; every other wait is on a
// condition: touches wait for their targets and the last start ends once its log shows the
// order sold, refused or given up, or the path's own end. The prepaid path runs beside a private
// pcscd with a virtual card on a vpcd reader (run-with-pcscd.sh) and is skipped, saying why,
// where this machine cannot run one. Prints one line per run, a line per path with its runs,
// kills and breaks, and "N kills, M balance breaks"; exits 1 when a balance breaks.
#include "support/FirebirdServer.h"
#include "support/Pty.h"
#include "support/TestPaths.h"

#include "VirtualCard.h"

#include "MoneyPaths.h"
#include "NiceScript.h"
#include "SweepNetworks.h"
#include "core/runtime/Cp949.h"
#include "core/settings/IniFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The log line of a resumed order whose payment waits for staff: its pay key is off.
const QString kNoPayKey = QStringLiteral("a payment of it waits for staff, no pay key");

// The programs run: the build's, or (KILL_SWEEP_BIN) a copy of them put aside, so that a long
// sweep keeps running the programs it started with while the tree is built again.
const QString kBin = (qEnvironmentVariableIsSet("KILL_SWEEP_BIN") ? qEnvironmentVariable("KILL_SWEEP_BIN")
                                                                  : kioskBinaryDir() + QStringLiteral("/bin"))
                     + QLatin1Char('/');

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

quint16 unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Waits until `condition` holds, at most `limitMs`; the limit only bounds a stuck run.
bool waitFor(const std::function<bool()> &condition, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > limitMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

void sleepMs(int ms)
{
    QThread::msleep(ulong(qMax(0, ms)));
}

const char *const kVorlaApproval = "value\tResCd\t0\n"
                                   "value\tTradeMethod\tAPPROVAL\n"
                                   "value\tTradeNo\tTR20261214001\n"
                                   "value\tApprovalDatetime\t20261214123010\n"
                                   "value\tTradeDatetime\t20261214123005\n"
                                   "value\tInstallmentPeriod\t00\n"
                                   "value\tServiceType\tVORLA\n"
                                   "value\tApprovalNo\t30012345\n"
                                   "value\tApprovalAmount\t9000\n"
                                   "value\tBuyCompanyName\t국민카드\n"
                                   "value\tCardNo\t5387201234567890\n"
                                   "event\t1000\t1500\n";

using moneypaths::Path;

// The approvals staff booked with no sale that still stand (no cancellation marks them), as the
// payment check lists them.
const QString kNoSaleStanding = QStringLiteral(
    "SELECT COUNT(*) FROM VAN V WHERE V.TRS = 'CB' AND COALESCE(V.STRS, '') <> '1' AND EXISTS (SELECT 1 FROM "
    "PAY_INTENT I WHERE I.STATE = 'SETTLED' AND I.RESULT CONTAINING 'sale=none' AND I.RESULT LIKE '%;row=' || "
    "V.ISEQ)");

const QString kPrepaid = QStringLiteral("prepaid");
// While this file is there, the membership service stand-in holds its answer to a points use.
const QString kPointsUseHold = QStringLiteral("answers/mem_json/m_saves_io.asp.hold");
// The next customer's order: the second tile of the first group (the first is the meal-card
// class item in the prepaid runs).
const QString kNextOrder = QStringLiteral("300:hint:F_MENU#2");

// The NICE client's answers in call order: the first is the customer's approval, the second a
// cancellation (answered as the network answers one: the same items), the rest answer whatever
// comes after; each has an approval number of its own, and the stand-in answers the amount asked
// unless the script says another ("=<amount>"). In an answer run the path's own turn is spoilt;
// `before` names the path's answers ahead of its own, in turn (the run's setup).
QByteArray niceScript(int spoiltTurn, const QString &pathFault, const QString &before = {})
{
    QByteArray script;
    for (int turn = 1; turn <= 8; ++turn) {
        const QByteArray good = niceApprovalLine(700).replace("77001234", "7700123" + QByteArray::number(turn));
        const QString set = turn < spoiltTurn ? before.split(QLatin1Char(',')).value(turn - 1) : QString();
        const QString fault = turn == spoiltTurn ? pathFault : (set == QLatin1String("ok") ? QString() : set);
        if (fault.isEmpty()) {
            script += good;
            continue;
        }
        // "1|700|<items>\n": the items are what the fault spoils
        const QByteArray items = good.mid(good.indexOf('|', 2) + 1).chopped(1);
        if (fault == QLatin1String("garbled"))
            script += "1|700|0210\\x1c10\\x1c00?0\\x1c=8,5OO\\x1c\\xff\\xfe\\x1c\\x1c\n";
        else if (fault == QLatin1String("split")) // only the first half of the answer came
            script += "1|700|" + items.left(items.size() / 2) + '\n';
        else if (fault == QLatin1String("late")) // long after any wait of the kiosk's
            script += "1|20000|" + items + '\n';
        else if (fault == QLatin1String("missing")) // the client took it, its link to the terminal broke
            script += "-4|700|\n";
        else if (fault == QLatin1String("lost")) // approved at the network, the word lost on the way back
            script += "-4|700|" + items + '\n';
        else if (fault == QLatin1String("absurd")) // an approval of 999,999,999 won, number 40 digits long
            script += "1|700|"
                      + QByteArray(items)
                            .replace("\\x1C8500\\x1C", "\\x1C=999999999\\x1C")
                            .replace("7700123" + QByteArray::number(turn), QByteArray(40, '7'))
                      + '\n';
        else if (fault == QLatin1String("doubled")) // the answer twice over in one reply
            script += "1|700|" + items + "\\x1C" + items + '\n';
        else if (fault == QLatin1String("amount")) // approved (or cancelled) for 8,500 won, whatever was asked
            script += "1|700|" + QByteArray(items).replace("\\x1C8500\\x1C", "\\x1C=8500\\x1C") + '\n';
        else
            script += good;
    }
    return script;
}

// The virtual meal card: its ATR is its id at the prepaid server.
const std::vector<uint8_t> kMealCardAtr = {0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00,
                                           0x03, 0x06, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x6A};

// How long one start may take to reach what it is waited for; only a run gone wrong comes near.
constexpr int kRunLimitMs = 180000;
// How long a step outside the kiosk may take on a machine at any load (a read of the store, a
// stand-in coming up, the store made): only a stuck one comes near, and it is reported.
constexpr int kStepLimitMs = 600000;

// The maker's membership service: a member with 5,000 points, whose sale and use succeed.
const struct
{
    const char *path;
    const char *answer;
} kMemberAnswers[] = {
    {"hgmz_ccode.asp", "{\"RESULT\":\"1\",\"COMPNO\":\"77\",\"C_CODE\":\"C1\"}"},
    {"mem_json/m_ggno_hp_list.asp", "{\"RESULT\":\"1\",\"GGNO\":\"G0042\",\"SAVEAMT\":\"5000\"}"},
    {"mem_json/m_msales_in.asp", "{\"RESULT\":\"1\",\"SEQ_NO\":\"981\"}"},
    {"mem_json/m_msales_in_c.asp", "{\"RESULT\":\"1\"}"},
    {"mem_json/m_saves_io.asp", "{\"RESULT\":\"1\",\"SEQ_NO\":\"TX20261214000000055\",\"MJDT\":\"2026-12-14\","
                                "\"MJTM\":\"12:35:10\",\"GAYONGPT\":\"3,500\"}"},
    {"mem_json/m_saves_io_c.asp", "{\"RESULT\":\"1\",\"MJDT\":\"2026-12-14\",\"MJTM\":\"12:36:10\","
                                  "\"GAYONGPT\":\"5,000\"}"},
};

struct Outcome
{
    QStringList breaks;
    QString facts;
};

// One run of a path: a fresh store, the stand-ins, the sale the path acts on made first where it
// needs one, the kiosk killed at `delayMs` after the path's swept touch (and again `secondMs` into
// its resume when that is not negative), then the customer's or staff's retry. An answer run
// (`fault` not empty) kills nothing: the path's outside answer comes spoilt that way.
class Run
{
public:
    Run(const Path &path, const sweepnet::Network &network, const QString &templateDir, const QString &fault = {})
        : m_path(path)
        , m_network(network)
        , m_fault(fault)
        , m_setting(path.sale.isEmpty() ? path.name : path.sale)
    {
        // KILL_SWEEP_KEEP=1 keeps each run's store, logs and records for a look afterwards
        if (qEnvironmentVariableIsSet("KILL_SWEEP_KEEP"))
            m_dir.setAutoRemove(false);
        QDir().mkpath(m_dir.path() + QStringLiteral("/database"));
        for (const QString &name : QDir(templateDir).entryList(QDir::Files))
            QFile::copy(templateDir + QLatin1Char('/') + name, file(name));
        QFile::copy(templateDir + QStringLiteral("/database/POS"), file(QStringLiteral("database/POS")));
        if (path.away.at != moneypaths::Moment::None) {
            // the store on a private server, which the run stops and starts again
            m_server = std::make_unique<FirebirdServer>();
            if (!m_server->start()) {
                m_setupBreak = QStringLiteral("the store's server did not start: ") + m_server->error();
                m_server.reset();
                return;
            }
            set(QStringLiteral("Servers.ini"), QStringLiteral("POS"), QStringLiteral("Address"),
                m_server->address().toUtf8().constData());
            set(QStringLiteral("Servers.ini"), QStringLiteral("POS"), QStringLiteral("DBPATH"),
                file(QStringLiteral("database")).toUtf8().constData());
            set(QStringLiteral("Servers.ini"), QStringLiteral("KIOSK"), QStringLiteral("DBPassword"),
                m_server->password().toUtf8().constData());
        }
        QDir(m_dir.path()).mkpath(QStringLiteral("log"));
        // the card network's client stand-in under the client's name, and its script
        const QString client = QString::fromLatin1(network.base);
        QDir(m_dir.path()).mkpath(QFileInfo(file(client)).path());
        QFile::copy(kBin + QString::fromLatin1(network.standin), file(client + QStringLiteral(".so")));
        if (network.records == sweepnet::Records::Nice) {
            QByteArray script =
                niceScript(path.answer == moneypaths::Answer::Card ? path.answerTurn : 0, fault, path.cardAnswers);
            if (path.away.at == moneypaths::Moment::CardRequest) {
                // the path's own answer held until the run lets it go
                QList<QByteArray> lines = script.split('\n');
                lines[path.answerTurn - 1].replace("|700|", "|-1|");
                script = lines.join('\n');
            }
            write(client + QStringLiteral(".script"), script);
        }
        // DAOU's card reads find a card on the reader
        if (network.id == VanNetwork::DAOU)
            write(client + QStringLiteral(".card"), {});
        set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("VanGB"),
            QByteArray::number(sweepnet::settingOf(network)).constData());
        QFile::copy(kBin + QStringLiteral(VORLA_STANDIN), file(QStringLiteral("libVorlaNfc.so")));
        write(QStringLiteral("vorla.script"), kVorlaApproval);
        set(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("useVORLA"),
            m_setting == QLatin1String("vorla") ? "1" : "0");
        // the cash receipt question is asked after a cash payment only where it is not switched off
        set(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("dspCashR"),
            m_setting == QLatin1String("cashreceipt") ? "0" : "1");
        if (path.answer == moneypaths::Answer::Points || m_setting == QLatin1String("points")) {
            for (const auto &a : kMemberAnswers) {
                QDir(m_dir.path()).mkpath(QStringLiteral("answers/mem_json"));
                write(QStringLiteral("answers/") + QString::fromLatin1(a.path), a.answer);
            }
            // the use's answer held until the run lets it go
            if (path.away.at == moneypaths::Moment::PointsUse)
                write(kPointsUseHold, {});
            const quint16 webPort = unusedPort();
            m_web.setStandardOutputFile(file(QStringLiteral("web.record")));
            m_web.start(kBin + QStringLiteral("kiosk-webserver"),
                        {QStringLiteral("--port"), QString::number(webPort), QStringLiteral("--answers"),
                         file(QStringLiteral("answers"))});
            m_web.waitForStarted(kStepLimitMs);
            if (!waitFor([&] { return read(QStringLiteral("web.record")).contains("listening"); }, kStepLimitMs))
                m_setupBreak = QStringLiteral("the membership service stand-in never listened");
            set(QStringLiteral("Servers.ini"), QStringLiteral("KIOSK"), QStringLiteral("WEBSVCURL"),
                QStringLiteral("http://127.0.0.1:%1").arg(webPort).toUtf8().constData());
            set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("PointGB"), "14");
            set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("GMZNO"), "1234");
        }
        if (m_setting == kPrepaid) {
            // the first tile's item is of the meal-card class: its cart is paid by the card
            rows(QStringLiteral("UPDATE HSTOCK SET QTY = 2 WHERE STOCKCODE = 'K101'; COMMIT"));
            const quint16 prepaidPort = unusedPort();
            m_prepaid.setStandardOutputFile(file(QStringLiteral("prepaid.record")));
            m_prepaid.start(kBin + QStringLiteral("prepaidserver"),
                            {QStringLiteral("--port"), QString::number(prepaidPort), QStringLiteral("--chunk"),
                             QStringLiteral("40"), QStringLiteral("--pause"), QStringLiteral("100")});
            m_prepaid.waitForStarted(kStepLimitMs);
            if (!waitFor([&] { return read(QStringLiteral("prepaid.record")).contains("listening"); }, kStepLimitMs))
                m_setupBreak = QStringLiteral("the prepaid server stand-in never listened");
            set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("PREPHIS_IP"), "127.0.0.1");
            set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("PREPHIS_PORT"),
                QByteArray::number(prepaidPort).constData());
            set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("PREPHIS_Store"), "ST0001");
            // the receipt printer, which prints the meal tickets, on a pseudo-terminal
            m_printer = std::make_unique<Pty>();
            set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("port1"), "1");
            set(QStringLiteral("Servers.ini"), QStringLiteral("PORTS"), QStringLiteral("COM1"),
                m_printer->slavePath().toUtf8().constData());
            // the customer's card lies on the reader all along
            m_card = std::make_unique<VirtualCard>(quint16(qEnvironmentVariableIntValue("KIOSK_VPCD_PORT")));
            m_card->lay(kMealCardAtr);
        }
        if (path.refusedSales > 0)
            // counted by a sequence, which a refused (rolled back) save still moves on
            rows(QStringLiteral("CREATE EXCEPTION E_SALE_REFUSED 'the store refuses the sale'; "
                                "CREATE SEQUENCE G_SALE_REFUSALS; COMMIT; SET TERM ^ ; "
                                "CREATE TRIGGER T_SALE_REFUSED FOR HSALETOTAL BEFORE INSERT AS BEGIN "
                                "IF (GEN_ID(G_SALE_REFUSALS, 1) <= %1) THEN EXCEPTION E_SALE_REFUSED; END ^ "
                                "SET TERM ; ^ COMMIT")
                     .arg(path.refusedSales));
        m_cashPort = unusedPort();
        m_machine.setProcessChannelMode(QProcess::MergedChannels);
        m_machine.start(kBin + QStringLiteral("localserver"),
                        {QStringLiteral("--port"), QString::number(m_cashPort), QStringLiteral("--notes"),
                         QStringLiteral("450:5000,450:5000"), QStringLiteral("--hopper-ms"), QStringLiteral("1500"),
                         QStringLiteral("--ledger"), file(QStringLiteral("ledger.txt")), QStringLiteral("--record"),
                         file(QStringLiteral("record.txt")), QStringLiteral("--payout-answers"),
                         answersInTurn(m_path.payouts, moneypaths::Answer::CashPayout),
                         QStringLiteral("--accept-answers"), answersInTurn({}, moneypaths::Answer::CashAccept)});
        m_machine.waitForStarted(kStepLimitMs);
        if (!waitFor([&] { return m_machine.waitForReadyRead(50) && m_machine.readAll().contains("listening"); },
                     kStepLimitMs))
            m_setupBreak = QStringLiteral("the cash machine stand-in never listened");
    }
    ~Run()
    {
        m_machine.kill();
        m_machine.waitForFinished(3000);
        for (QProcess *p : {&m_web, &m_prepaid}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
    }

    int kills = 0;

    // The run; a step of it that did not come about (a stand-in, the store's server, a read of the
    // store stuck past its bound) is a break of its own, reported as it happened.
    Outcome run(int delayMs, int secondMs)
    {
        if (!m_setupBreak.isEmpty())
            return {{m_setupBreak}, {}};
        Outcome o = runSteps(delayMs, secondMs);
        if (!m_stuck.isEmpty())
            o.breaks.prepend(m_stuck);
        if (m_stopMs >= 0)
            o.facts += QStringLiteral("; the store's server took %1 ms to stop").arg(m_stopMs);
        return o;
    }
    QString folder() const { return m_dir.path(); }

private:
    Outcome runSteps(int delayMs, int secondMs)
    {
        // the sale the path acts on, made and ended the normal way first
        if (!m_path.sale.isEmpty()) {
            const Path *sale = moneypaths::find(m_path.sale);
            startKiosk(sale->touches);
            QString ending;
            waitFor(
                [&] {
                    ending = endOf(log(), true);
                    return !ending.isEmpty();
                },
                kRunLimitMs);
            quit();
            waitFor([&] { return payoutsAsked() == payoutsMade(); }, kStepLimitMs);
            if (ending != QLatin1String("sold"))
                return {{QStringLiteral("the sale to act on was not made (%1): %2").arg(ending, log().right(600))}, {}};
            m_ledgerAfterSale = ledger().size();
        }
        const QString touches = withVoucher(m_path.touches);
        const bool checkout = m_path.sale.isEmpty() && m_path.end.isEmpty();
        qsizetype before = log().size();
        m_holdCard = m_path.away.at == moneypaths::Moment::CardRequest;
        startKiosk(touches);
        m_holdCard = false;
        const QString sweptLine = QStringLiteral("KIOSK_TEST_TOUCHES: touch ") + m_path.swept;
        const bool touched = waitFor([&] { return log().mid(before).contains(sweptLine); }, kRunLimitMs);
        if (!touched) {
            kill();
            return {{QStringLiteral("the path was never touched: ") + log().right(600)}, {}};
        }
        if (m_path.away.at != moneypaths::Moment::None) {
            // the store away at the path's moment, the kiosk killed `delayMs` into the outage
            // (not at all when negative)
            if (const QString stopped = storeAway(delayMs); !stopped.isEmpty()) {
                kill();
                return {{stopped}, {}};
            }
            if (delayMs < 0) {
                const QString ending = waitForEnd(before, true, sweptLine);
                quit();
                return finish(ending.isEmpty() ? QStringLiteral("unsettled") : ending,
                              ending.isEmpty() || ending.startsWith(QLatin1String("touch")));
            }
        } else if (m_fault.isEmpty()) {
            // killed `delayMs` after the swept touch
            sleepMs(delayMs);
            kill();
        } else {
            // an answer run: the path ends as it does with that answer, then staff look again
            const QString ending = waitForEnd(before, !touches.isEmpty(), sweptLine);
            quit();
            if (ending.isEmpty())
                return finish(QStringLiteral("unsettled"), true);
        }
        if (secondMs >= 0 && m_fault.isEmpty()) {
            // killed again while it resumes
            before = log().size();
            startKiosk({});
            waitFor([&] { return log().mid(before).contains(QStringLiteral("FormShow")); }, kRunLimitMs);
            sleepMs(secondMs);
            kill();
        }
        const QString retry = checkout ? checkoutRetry() : staffRetry();
        before = log().size();
        startKiosk(retry);
        // the last start ends the normal way once its log shows where the path went
        const QString ending =
            waitForEnd(before, !retry.isEmpty(), retry.isEmpty() || checkout ? QString() : sweptLine);
        quit();
        return finish(ending.isEmpty() ? QStringLiteral("unsettled") : ending,
                      ending.isEmpty() || ending.startsWith(QLatin1String("touch")));
    }

    // The store's server stopped at the path's moment (the first after the swept touch) and
    // started again once the outage is over; the kiosk killed `killMs` into it when not negative.
    // Empty, or what did not come about.
    QString storeAway(int killMs)
    {
        const moneypaths::StoreAway &away = m_path.away;
        auto count = [&](const char *prefix) {
            int n = 0;
            for (const QString &l : ledger())
                n += l.startsWith(QLatin1String(prefix)) ? 1 : 0;
            return n;
        };
        const int notes = count("IN "), payouts = count("CMD $04");
        const qsizetype calls = sweepnet::calls(m_network, m_dir.path()).size();
        auto pointsUses = [&] { return read(QStringLiteral("web.record")).count(" /mem_json/m_saves_io.asp?"); };
        const qsizetype uses = pointsUses();
        const bool came = waitFor(
            [&] {
                switch (away.at) {
                case moneypaths::Moment::CardRequest: return sweepnet::calls(m_network, m_dir.path()).size() > calls;
                case moneypaths::Moment::NoteCounted: return count("IN ") > notes;
                case moneypaths::Moment::PayoutAsked: return count("CMD $04") > payouts;
                case moneypaths::Moment::PointsUse: return pointsUses() > uses;
                default: return true;
                }
            },
            kRunLimitMs);
        if (!came)
            return QStringLiteral("the moment the store was to go away never came: ") + log().right(600);
        sleepMs(away.afterMs);
        // gone at once, as a server whose machine fails (asked to end, a server with clients
        // attached takes seconds, and the moment would be past)
        QElapsedTimer gone;
        gone.start();
        ::kill(pid_t(m_server->processId()), SIGKILL);
        m_server->stop();
        m_stopMs = gone.elapsed();
        // the times of the outage count from the store gone
        gone.restart();
        bool answered = away.at != moneypaths::Moment::CardRequest && away.at != moneypaths::Moment::PointsUse;
        auto answer = [&] {
            answered = true;
            if (away.at == moneypaths::Moment::PointsUse) {
                // the membership service's held answer let go
                QFile::remove(file(kPointsUseHold));
                return;
            }
            // the held card answer let go: the network's newest request
            const QString client = QString::fromLatin1(m_network.base);
            int last = 0;
            while (QFile::exists(file(client + QStringLiteral(".request.%1").arg(last + 1))))
                ++last;
            write(client + QStringLiteral(".go.%1").arg(last), {});
            answered = true;
        };
        const bool killFirst = killMs >= 0 && killMs < away.answerMs;
        m_killedBeforeAnswer = killMs >= 0 && killMs <= away.answerMs;
        if (!answered && !killFirst) {
            sleepMs(away.answerMs - int(gone.elapsed()));
            answer();
        }
        if (killMs >= 0) {
            sleepMs(killMs - int(gone.elapsed()));
            kill();
        }
        if (!answered) {
            sleepMs(away.answerMs - int(gone.elapsed()));
            answer();
        }
        sleepMs(away.forMs - int(gone.elapsed()));
        if (!m_server->start())
            return QStringLiteral("the store's server did not start again: ") + m_server->error();
        return {};
    }

    // The card network's answers of the run in turn, as the path sets them up (cardAnswers) and
    // its own spoilt in an answer run: a fault's name, empty for an approval.
    QStringList cardFaults() const
    {
        QStringList faults = m_path.cardAnswers.split(QLatin1Char(','));
        faults.replaceInStrings(QRegularExpression(QStringLiteral("^ok$")), QString());
        if (!m_fault.isEmpty() && m_path.answer == moneypaths::Answer::Card) {
            while (faults.size() < m_path.answerTurn)
                faults << QString();
            faults[m_path.answerTurn - 1] = m_fault;
        }
        return faults;
    }

    // The stand-in machine's answers of one kind in turn: the path's own, and its answer spoilt
    // in an answer run when the path reads that kind.
    QString answersInTurn(const QString &own, moneypaths::Answer kind) const
    {
        QStringList modes = own.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (!m_fault.isEmpty() && m_path.answer == kind) {
            while (modes.size() < m_path.answerTurn)
                modes << QStringLiteral("ok");
            modes[m_path.answerTurn - 1] = m_fault;
        }
        return modes.isEmpty() ? QStringLiteral("ok") : modes.join(QLatin1Char(','));
    }

    // "{voucher}": the keypad touches of the number of the voucher the first start issued.
    QString withVoucher(const QString &touches) const
    {
        if (!touches.contains(QLatin1String("{voucher}")))
            return touches;
        const QString number =
            rows(QStringLiteral("SELECT FIRST 1 BARCODENO FROM KIOSK_CASH WHERE SALEGB IN ('0', '1') "
                                "AND BARCODENO IS NOT NULL ORDER BY CRT_DATE DESC"))
                .value(0);
        QStringList keys;
        for (const QChar c : number)
            if (c.isDigit())
                keys << QStringLiteral("150:fmMNG06/SpeedButton%1").arg(c == QLatin1Char('0') ? 11 : c.digitValue());
        return QString(touches).replace(QLatin1String("{voucher}"), keys.join(QLatin1Char(';')));
    }

    // Where a start went, from its log after `before` (and after `afterLine` where given): the
    // checkout's own ending, or the path's end text; empty while it is under way.
    QString waitForEnd(qsizetype before, bool touches, const QString &afterLine)
    {
        QString ending;
        waitFor(
            [&] {
                QString text = log().mid(before);
                // a resumed order whose payment waits for staff offers no pay key: the
                // customer's touch of it finds nothing, which is its refusal
                if (text.contains(kNoPayKey)) {
                    ending = QStringLiteral("payment refused, waits for staff");
                    return true;
                }
                if (text.contains(QStringLiteral("KIOSK_TEST_TOUCHES: FAILED"))) {
                    // a cash payment that did not end paid asks no cash receipt: the path is over
                    ending = text.contains(QStringLiteral("FAILED: fmCASH_02/Image4 not found"))
                                 ? QStringLiteral("done, not paid")
                                 : QStringLiteral("touch failed");
                    return true;
                }
                if (!afterLine.isEmpty()) {
                    const qsizetype at = text.indexOf(afterLine);
                    if (at < 0)
                        return false;
                    text = text.mid(at + afterLine.size());
                }
                if (!m_path.end.isEmpty() && touches) {
                    if (text.contains(m_path.end))
                        ending = QStringLiteral("done");
                } else {
                    ending = endOf(text, touches);
                }
                return !ending.isEmpty();
            },
            kRunLimitMs);
        return ending;
    }

    // The checkout's customer pays again when the order is still offered, and orders again when
    // the kill came before it was stored; a sold order is left alone.
    QString checkoutRetry() const
    {
        const QString touches = m_path.retry.isEmpty() ? m_path.touches : m_path.retry;
        const QString pay = touches.mid(moneypaths::kOrder.size() + 1);
        const QStringList stored = rows(QStringLiteral("SELECT (SELECT COUNT(*) FROM HSALETOTAL) || ' ' || "
                                                       "(SELECT COUNT(*) FROM HTABLE_SUB) FROM RDB$DATABASE"))
                                       .value(0)
                                       .split(QLatin1Char(' '));
        QString retry;
        if (stored.value(0).toInt() == 0)
            retry = stored.value(1).toInt() > 0 ? pay : touches;
        // An open order that already holds its points use is offered no second one, nor one whose
        // use waits for staff (a kill before the service's answer): the customer pays the rest by
        // card (refused while that use waits: the order offers no pay key).
        if (m_path.answer == moneypaths::Answer::Points && stored.value(0).toInt() == 0 && stored.value(1).toInt() > 0
            && number(QStringLiteral("SELECT (SELECT COUNT(*) FROM HPTAPPR WHERE APPRGB = '02') - "
                                     "(SELECT COUNT(*) FROM HPTAPPR WHERE APPRGB = '04') + (SELECT COUNT(*) FROM "
                                     "PAY_INTENT WHERE EFFECT = 'POINTS' AND STATE IN ('OPEN', 'STAFF')) FROM "
                                     "RDB$DATABASE"))
                   > 0)
            retry = QStringLiteral("300:imPAYMENT;300:fmPAYMENT_02/Image3") + moneypaths::kComplete;
        return retry;
    }

    // Staff press again while the screen still offers what they asked for: the sale still
    // listed as not cancelled, the voucher still owed, no pay-out of the amount on the journal,
    // the pre-order still waiting.
    QString staffRetry() const
    {
        QString open;
        if (m_path.touches.contains(QLatin1String("fmMNG03/BitBtn16")))
            open = QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL WHERE TOTALAMT >= 0 AND COALESCE(CANGB, '') <> '1'");
        else if (m_path.touches.contains(QLatin1String("{voucher}")))
            open =
                QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH WHERE SALEGB IN ('0', '1') AND BARCODENO IS NOT NULL "
                               "AND RES_AMT - COALESCE(OUTAMT, 0) > 0");
        else if (m_path.touches.contains(QLatin1String("fmMNG06/bAmount")))
            open = QStringLiteral("SELECT 1 - COUNT(*) FROM KIOSK_CASH WHERE SALEGB = '2'");
        else if (m_path.touches.contains(QLatin1String("fmUnsettledPayments/")))
            // the approval with no sale still standing, no cancellation of it of unknown outcome
            open = kNoSaleStanding
                   + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM PAY_INTENT P WHERE P.EFFECT = "
                                    "'CARDCANCEL' AND P.REF = TRIM(V.PASSNO) AND P.STATE IN ('OPEN', "
                                    "'WORKING', 'STAFF'))");
        else
            open = QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE TABLENO > 1");
        if (number(open) <= 0)
            return {};
        QString touches = m_path.retry.isEmpty() ? m_path.touches : m_path.retry;
        if (touches.contains(moneypaths::kReceiptIdentityConfirm)
            && number(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE EFFECT = 'CASHRCPTCANCEL' AND STATE <> "
                                     "'REFUSED'"))
                   > 0)
            touches.remove(moneypaths::kReceiptIdentityConfirm);
        return withVoucher(touches);
    }

    Outcome finish(const QString &ending, bool broken)
    {
        // the machine finishes what it was asked
        waitFor([&] { return payoutsAsked() == payoutsMade(); }, kStepLimitMs);
        Outcome o = balance();
        if (broken)
            o.breaks << QStringLiteral("the last start %1: %2").arg(ending, log().right(600));
        o.facts += QStringLiteral("; last start: ") + ending;
        nextCustomer(o);
        return o;
    }

    // Whatever the run left waiting for staff blocks only its own thing: the next customer on
    // the same kiosk clears what the screen still holds ("전체취소"), orders the second tile
    // and pays for it by cash, then another one by card, and the money balances again. Every
    // step is a touch of the hook, which lands only on what is on top: a cover left up by a
    // refusal fails it.
    void nextCustomer(Outcome &o)
    {
        // A pay-out of unknown outcome may still be paying: the cash machine takes no cash
        // until staff settle it. The next customer touches cash all the same, is refused, and
        // pays that order by card at once, on the screen the refusal left.
        const bool cashHeld = number(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE KIND = 'PAYOUT' AND "
                                                    "STATE IN ('OPEN', 'STAFF', 'WORKING')"))
                              > 0;
        if (cashHeld)
            o.facts += QStringLiteral("; cash machine held by a pay-out of unknown outcome");
        m_ledgerBeforeNext = ledger().size();
        for (const QString &tile : {QStringLiteral("Image2"), QStringLiteral("Image3")}) {
            const bool cash = tile == QLatin1String("Image2") && !cashHeld;
            QString touches;
            if (number(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB WHERE TABLENO <= 1")) > 0)
                touches = QStringLiteral("500:fmMain/Image10;");
            touches += kNextOrder + QStringLiteral(";300:imPAYMENT;300:fmPAYMENT_02/") + tile;
            if (cashHeld && tile == QLatin1String("Image2"))
                touches += QStringLiteral(";300:fmMain/imPAYMENT;300:fmPAYMENT_02/Image3");
            // where the store asks for a cash receipt after the notes, the customer wants none
            if (cash && m_setting == QLatin1String("cashreceipt"))
                touches += moneypaths::kNoCashReceipt;
            touches += moneypaths::kComplete;
            const qint64 salesBefore = number(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL"));
            const qsizetype before = log().size();
            startKiosk(touches);
            // the order's own end: sold, refused, or a touch that found nothing (a cleared
            // cart's own "given up" is not the end)
            QString ending;
            waitFor(
                [&] {
                    const QString text = log().mid(before);
                    if (text.contains(QStringLiteral("KIOSK_TEST_TOUCHES: FAILED")))
                        ending = QStringLiteral("touch failed");
                    else if (text.contains(QStringLiteral("payment refused")))
                        ending = QStringLiteral("payment refused");
                    else if (text.contains(QStringLiteral("sale outputs done, order")))
                        ending = QStringLiteral("sold");
                    return !ending.isEmpty();
                },
                kRunLimitMs);
            quit();
            waitFor([&] { return payoutsAsked() == payoutsMade(); }, kStepLimitMs);
            m_nextCustomerCards += cash ? 0 : 1;
            const bool sold = ending == QLatin1String("sold")
                              && number(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")) == salesBefore + 1;
            o.facts += QStringLiteral("; next customer by %1: %2")
                           .arg(cash ? QStringLiteral("cash") : QStringLiteral("card"),
                                ending.isEmpty() ? QStringLiteral("no end") : ending);
            if (sold && cashHeld && tile == QLatin1String("Image2")
                && !log().mid(before).contains(QStringLiteral("cash refused: a pay-out of the machine"))) {
                o.breaks << QStringLiteral("the next customer's cash was not refused while the machine is held: ")
                                + log().mid(before).right(600);
                return;
            }
            if (!sold) {
                o.breaks << QStringLiteral("the next customer could not pay by %1 (%2): %3")
                                .arg(cash ? QStringLiteral("cash") : QStringLiteral("card"),
                                     ending.isEmpty() ? QStringLiteral("no end") : ending,
                                     log().mid(before).right(600));
                return;
            }
        }
        const Outcome after = balance();
        for (const QString &b : after.breaks)
            o.breaks << QStringLiteral("after the next customer: ") + b;
    }

    // Where the last start left the order, from its log; empty while it is under way. Without
    // touches of the customer the start itself is all there is to wait for.
    static QString endOf(const QString &log, bool customerTouches)
    {
        if (log.contains(kNoPayKey))
            return QStringLiteral("payment refused, waits for staff");
        if (log.contains(QStringLiteral("KIOSK_TEST_TOUCHES: FAILED")))
            return QStringLiteral("touch failed");
        if (log.contains(QStringLiteral("sale outputs done, order")))
            return QStringLiteral("sold");
        if (log.contains(QStringLiteral("payment refused: a payment of this order waits for staff")))
            return QStringLiteral("payment refused, waits for staff");
        if (log.contains(QStringLiteral("OrderDelete: open order")))
            return QStringLiteral("order given up");
        if (!customerTouches && log.contains(QStringLiteral("FormShow: start-up done")))
            return QStringLiteral("started");
        return {};
    }

    QString file(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    void write(const QString &relative, const QByteArray &bytes) const
    {
        QFile f(file(relative));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    void set(const QString &ini, const QString &section, const QString &key, const char *value) const
    {
        IniFile f(file(ini));
        f.writeString(section, key, QString::fromUtf8(value));
        f.save();
    }
    QString log() const
    {
        QString all;
        const QDir dir(file(QStringLiteral("log")));
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(f.readAll());
        }
        return all;
    }
    QByteArray read(const QString &relative) const
    {
        QFile f(file(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void startKiosk(const QString &touches)
    {
        // the card network's stand-in answers this start's calls from its next call on (as the
        // run's answers in turn have it, what the network does with each noted beside)
        if (m_network.records == sweepnet::Records::Requests) {
            const QString client = QString::fromLatin1(m_network.base);
            int next = 1;
            while (QFile::exists(file(client + QStringLiteral(".request.%1").arg(next))))
                ++next;
            write(client + QStringLiteral(".script"),
                  sweepnet::requestScript(m_network.id, next, m_holdCard, cardFaults()));
            QFile acts(file(client + QStringLiteral(".acts")));
            if (acts.open(QIODevice::Append))
                acts.write(sweepnet::requestActs(next, cardFaults()));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KIOSK_TEST_MSGBOX"), QStringLiteral("OK"));
        env.insert(QStringLiteral("KIOSK_PG_PATH"), m_dir.path() + QLatin1Char('/'));
        env.insert(QStringLiteral("KIOSK_RUNTIME_DIR"), m_dir.path());
        env.remove(QStringLiteral("KIOSK_EXIT_AFTER_MS"));
        env.insert(QStringLiteral("KIOSK_CASH_PORT"), QString::number(m_cashPort));
        env.insert(QStringLiteral("KIOSK_NOTICE_PORT"), QString::number(unusedPort()));
        env.insert(QStringLiteral("KIOSK_KITPRN_PORT"), QString::number(unusedPort()));
        env.insert(QStringLiteral("VORLA_SCRIPT"), file(QStringLiteral("vorla.script")));
        env.insert(QStringLiteral("VORLA_RECORD"), file(QStringLiteral("vorla.record")));
        env.remove(QStringLiteral("KIOSK_KILL_AT"));
        env.remove(QStringLiteral("KIOSK_TEST_TOUCHES"));
        if (!touches.isEmpty())
            env.insert(QStringLiteral("KIOSK_TEST_TOUCHES"), touches);
        m_kiosk.setProcessEnvironment(env);
        m_kiosk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_kiosk.setStandardOutputFile(QProcess::nullDevice());
        m_kiosk.start(kBin + QStringLiteral("kiosk"), {});
        m_kiosk.waitForStarted(kStepLimitMs);
    }
    void kill()
    {
        if (m_kiosk.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_kiosk.processId()), SIGKILL);
        // gone only once reaped: the next start must not find its store still held
        m_kiosk.waitForFinished(kStepLimitMs);
        ++kills;
        drainPrinter();
    }
    // The normal way out (SIGTERM), as staff or the system end it.
    void quit()
    {
        if (m_kiosk.state() != QProcess::NotRunning) {
            m_kiosk.terminate();
            if (!m_kiosk.waitForFinished(kRunLimitMs)) {
                ::kill(pid_t(m_kiosk.processId()), SIGKILL);
                m_kiosk.waitForFinished(kStepLimitMs);
            }
        }
        drainPrinter();
    }
    void drainPrinter()
    {
        if (m_printer)
            m_printed += m_printer->readAvailable(100);
    }
    QStringList ledger() const
    {
        return QString::fromUtf8(read(QStringLiteral("ledger.txt"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    int payoutsAsked() const
    {
        int n = 0;
        for (const QString &l : ledger())
            n += l.startsWith(QLatin1String("CMD $04")) ? 1 : 0;
        return n;
    }
    int payoutsMade() const
    {
        int n = 0;
        for (const QString &l : ledger())
            n += l.startsWith(QLatin1String("OUT ")) ? 1 : 0;
        return n;
    }
    // The first column of every row of a query, read by isql in a process of its own (an
    // embedded engine in this one would keep the file from the next kiosk).
    // A read that does not end within its bound is reported and ends the run's reads, rather than
    // each read after it waiting as long.
    QStringList rows(const QString &sql) const
    {
        if (m_noting || !m_stuck.isEmpty())
            return {};
        const QString database = file(QStringLiteral("database/POS"));
        QProcess isql;
        isql.start(QStringLiteral("isql-fb"),
                   {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"), QStringLiteral("-user"),
                    QStringLiteral("SYSDBA"), QStringLiteral("-password"),
                    m_server ? m_server->password() : QStringLiteral("masterkey"),
                    m_server ? m_server->databaseName(database) : database});
        if (!isql.waitForStarted(kStepLimitMs)) {
            m_stuck = QStringLiteral("isql did not start: ") + isql.errorString();
            return {};
        }
        isql.write(("SET HEADING OFF; " + sql + "; QUIT;\n").toUtf8());
        isql.closeWriteChannel();
        if (!isql.waitForFinished(kStepLimitMs)) {
            isql.kill();
            isql.waitForFinished(10000);
            m_stuck = QStringLiteral("a read of the store did not end within %1 s: %2")
                          .arg(kStepLimitMs / 1000)
                          .arg(sql.left(200));
            return {};
        }
        QStringList out;
        for (const QString &l : QString::fromUtf8(isql.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (!l.trimmed().isEmpty())
                out << l.trimmed();
        return out;
    }
    // One number, 0 for none. While the balance is worked out its numbers come from one isql
    // run (each start of isql costs about as much as a query): a first pass notes what it
    // asks, they are read together, and the second pass finds them.
    qint64 number(const QString &sql) const
    {
        if (m_noting) {
            m_wanted << sql;
            return 0;
        }
        if (const auto known = m_known.constFind(sql); known != m_known.constEnd())
            return *known;
        const QStringList r =
            rows(QStringLiteral("SELECT COALESCE((") + sql + QStringLiteral("), 0) FROM RDB$DATABASE"));
        return r.isEmpty() ? -1 : r.first().toLongLong();
    }
    void readWanted() const
    {
        m_known.clear();
        QString script;
        for (int i = 0; i < m_wanted.size(); ++i)
            script += QStringLiteral("SELECT 'n%1', COALESCE((%2), 0) FROM RDB$DATABASE; ").arg(i).arg(m_wanted[i]);
        script += QStringLiteral("SELECT 'end', 0 FROM RDB$DATABASE");
        for (const QString &line : rows(script)) {
            const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            bool ok = false;
            const int i = parts.size() == 2 && parts[0].startsWith(QLatin1Char('n')) ? parts[0].mid(1).toInt(&ok) : -1;
            if (ok && i >= 0 && i < m_wanted.size())
                m_known.insert(m_wanted[i], parts[1].toLongLong());
        }
        m_wanted.clear();
    }

    Outcome balance() const
    {
        m_noting = true;
        balanceOnce();
        m_noting = false;
        readWanted();
        const Outcome o = balanceOnce();
        m_known.clear();
        return o;
    }
    Outcome balanceOnce() const
    {
        Outcome o;
        // the machine's money
        qint64 in = 0, paid = 0;
        for (const QString &l : ledger()) {
            if (l.startsWith(QLatin1String("IN ")))
                in += l.mid(3).toLongLong();
            else if (l.startsWith(QLatin1String("OUT ")))
                paid += l.mid(4).toLongLong();
        }
        const qint64 cashSales = number(QStringLiteral("SELECT SUM(CASH) FROM HSALETOTAL"));
        // what vouchers still owe (less what staff paid out of them)
        const qint64 vouchers = number(
            QStringLiteral("SELECT SUM(RES_AMT - COALESCE(OUTAMT, 0)) FROM KIOSK_CASH WHERE SALEGB IN ('0', '1')"));
        // staff's cash in and out of the machine (an amount paid out is booked as notes and coins out)
        const qint64 staffCash = number(QStringLiteral(
            "SELECT SUM(10000 * COALESCE(INPUT_10000, 0) + 5000 * COALESCE(INPUT_5000, 0) + 1000 * COALESCE(INPUT_1000, 0) "
            "+ 5000 * COALESCE(RETURN_5000, 0) + 1000 * COALESCE(RETURN_1000, 0) + 500 * COALESCE(RETURN_500, 0) "
            "+ 100 * COALESCE(RETURN_100, 0)) FROM KIOSK_CASH WHERE SALEGB = '2'"));
        // the notes counted for every order still open (the kiosk's own and pre-orders): each
        // one's latest count
        const qint64 openNotes = number(QStringLiteral(
            "SELECT SUM(10000 * L.INPUT_10000 + 5000 * L.INPUT_5000 + 1000 * L.INPUT_1000) FROM KIOSK_CASH_LOG L "
            "JOIN HTABLE_SUB H ON H.DLNAME = L.ORDNO AND H.POSNO = L.POSNO WHERE L.SEQ_NO = (SELECT MAX(L2.SEQ_NO) "
            "FROM KIOSK_CASH_LOG L2 WHERE L2.ORDNO = L.ORDNO AND L2.POSNO = L.POSNO)"));
        const QStringList unknownPayouts = rows(QStringLiteral(
            "SELECT AMOUNT FROM PAY_INTENT WHERE KIND = 'PAYOUT' AND STATE IN ('OPEN', 'STAFF', 'WORKING')"));
        const qint64 held = in - paid;
        const qint64 claimed = cashSales + vouchers + openNotes + staffCash;
        // A pay-out of unknown outcome waits for staff: it explains the difference when the store
        // counts it paid and the machine did not make it, or the store does not count it and the
        // machine made it. The machine pays note by note and can stop short, so a pay-out cut off
        // by a kill may have been made in part: each explains up to its amount either way.
        qint64 unknownWon = 0;
        for (const QString &a : unknownPayouts)
            unknownWon += qAbs(a.toLongLong());
        const bool cashOk = qAbs(held - claimed) <= unknownWon;
        // what the machine paid out for the path after its sale was made: never beyond the path's
        // own amount, whatever waits for staff
        qint64 pathOut = 0;
        const QStringList lines = ledger();
        const qsizetype pathEnd = m_ledgerBeforeNext >= 0 ? m_ledgerBeforeNext : lines.size();
        for (qsizetype i = m_ledgerAfterSale; i < pathEnd && i < lines.size(); ++i)
            if (lines[i].startsWith(QLatin1String("OUT ")))
                pathOut += lines[i].mid(4).toLongLong();
        if (m_path.maxOutWon > 0 && pathOut > m_path.maxOutWon)
            o.breaks << QStringLiteral("cash: %1 paid out for the path, at most %2 is its own")
                            .arg(pathOut)
                            .arg(m_path.maxOutWon);
        if (!cashOk)
            o.breaks << QStringLiteral(
                            "cash: machine holds %1 (in %2, out %3), store says %4 (sales %5, vouchers owed %6, "
                            "open order %7, staff in/out %8), unknown pay-outs %9")
                            .arg(held)
                            .arg(in)
                            .arg(paid)
                            .arg(claimed)
                            .arg(cashSales)
                            .arg(vouchers)
                            .arg(openNotes)
                            .arg(staffCash)
                            .arg(unknownPayouts.join(QLatin1Char(',')));
        // (an acceptance whose probe a second kill cut off is probed again at the next start
        // while no pay-back of it was asked, so the machine's money above still balances)

        // approvals the networks gave against what the store holds: the card network's own
        // record of what it was asked (approvals, by number, and cancellations, by the approval
        // they name) and what it did (charged, cancelled)
        int networkAsked = 0;
        QHash<QByteArray, int> cancelsOf;
        QHash<QByteArray, qint64> charged;
        QHash<QByteArray, qint64> cancelledAt;
        for (const sweepnet::Call &c : sweepnet::calls(m_network, m_dir.path())) {
            // a reversal of an approval the kiosk never read stores nothing: the approval is undone
            if (c.reversal) {
                if (c.done && !c.names.isEmpty()) {
                    cancelledAt[c.names] += c.won;
                    --networkAsked;
                }
                continue;
            }
            if (c.cancel)
                cancelsOf[c.names] += 1;
            else
                ++networkAsked;
            // (an approval the network made whose word was lost on the way back is charged all the same)
            if (!c.card || !c.done)
                continue; // not a card request, or nothing done
            if (c.cancel)
                cancelledAt[c.names] += c.won;
            else if (!c.approvalNo.isEmpty())
                charged[c.approvalNo] += c.won;
        }
        qint64 chargedNet = 0;
        int chargedStanding = 0;
        for (auto c = charged.constBegin(); c != charged.constEnd(); ++c) {
            chargedNet += c.value() - cancelledAt.value(c.key());
            chargedStanding += cancelledAt.contains(c.key()) ? 0 : 1;
        }
        int cancelsAsked = 0;
        for (auto c = cancelsOf.constBegin(); c != cancelsOf.constEnd(); ++c) {
            cancelsAsked += c.value();
            if (c.value() > 1)
                o.breaks << QStringLiteral("cancellation of approval %1 sent %2 times")
                                .arg(QString::fromLatin1(c.key()))
                                .arg(c.value());
        }
        int vorlaAsked = 0;
        for (const QByteArray &l : read(QStringLiteral("vorla.record")).split('\n'))
            vorlaAsked += l.startsWith("NfcASyncRun") ? 1 : 0;
        // card and Vorla approvals in VAN, cash receipts in their own table, a cancellation's row
        // beside the approval it marks
        const qint64 stored = number(QStringLiteral("SELECT COUNT(*) FROM VAN WHERE TRS = 'CB'"))
                              + number(QStringLiteral("SELECT COUNT(*) FROM HCASHRECPAPPR WHERE APPRGB = '01'"));
        const qint64 cancelsStored = number(QStringLiteral("SELECT COUNT(*) FROM VAN WHERE TRS = 'CD'"))
                                     + number(QStringLiteral("SELECT COUNT(*) FROM HCASHRECPAPPR WHERE APPRGB = '02'"));
        const qint64 standing =
            number(QStringLiteral("SELECT COUNT(*) FROM VAN WHERE TRS = 'CB' AND COALESCE(STRS, '') <> '1'"))
            + number(QStringLiteral("SELECT COUNT(*) FROM HCASHRECPAPPR WHERE APPRGB = '01' AND "
                                    "COALESCE(CANGB, '') <> '1'"));
        // an approval staff booked with no sale (its order was cleared) is money in with no sale:
        // matched by its cancellation, or listed for staff on the payment check until then
        const qint64 noSaleListed = number(kNoSaleStanding);
        const qint64 forStaff = number(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE KIND IN ('CARD', 'VORLA', "
                                                      "'CASHRCPT') AND STATE IN ('OPEN', 'STAFF', 'WORKING')"))
                                + noSaleListed;
        // a cancellation the network was asked for is stored or waits for staff; none is stored
        // that it was not asked for
        if (cancelsStored > cancelsAsked || cancelsAsked > cancelsStored + forStaff)
            o.breaks << QStringLiteral("cancellations: %1 asked, %2 stored, %3 for staff")
                            .arg(cancelsAsked)
                            .arg(cancelsStored)
                            .arg(forStaff);
        // a sale cancelled in the store leaves no approval of it standing at the network
        const qint64 cancelledSales =
            number(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL WHERE TOTALAMT >= 0 AND CANGB = '1'"));
        if (cancelledSales > 0 && standing - m_nextCustomerCards > 0 && forStaff == 0)
            o.breaks << QStringLiteral("a sale cancelled in the store, %1 of its approvals still stand")
                            .arg(standing - m_nextCustomerCards);
        // an approval cancelled at the network leaves no sale of it standing in the store (an
        // approval that was never a sale's, cancelled again at once, is not one), unless the
        // sale's refund or cancellation waits for staff: whether its money went out is not
        // known, so the sale stands until staff settle it and cancel it again
        const qint64 cancelledApart =
            number(QStringLiteral(
                "SELECT COUNT(*) FROM VAN V WHERE V.TRS = 'CB' AND V.STRS = '1' AND NOT EXISTS (SELECT 1 FROM HSALETOTAL S "
                "WHERE S.REGSEQ = V.ISEQ) AND NOT EXISTS (SELECT 1 FROM HTABLE_SUB H WHERE H.CARDSEQ = V.ISEQ)"))
            // a cash receipt approved for another amount and cancelled at once: no sale names it
            + number(QStringLiteral("SELECT COUNT(*) FROM HCASHRECPAPPR R WHERE R.APPRGB = '01' AND R.CANGB = '1' "
                                    "AND NOT EXISTS (SELECT 1 FROM HSALETOTAL S WHERE S.ORDNO = R.REGNO)"));
        if (cancelsStored - cancelledApart > 0 && cancelledSales == 0 && forStaff == 0 && unknownPayouts.isEmpty()
            && number(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL WHERE TOTALAMT >= 0")) > 0)
            o.breaks << QStringLiteral("cancelled at the network, the sale still stands in the store");
        if (number(QStringLiteral(
                "SELECT COUNT(*) FROM HSALETOTAL S JOIN VAN V ON V.ISEQ = S.REGSEQ WHERE S.TOTALAMT >= 0 "
                "AND S.CREDIT > 0 AND COALESCE(S.CANGB, '') <> '1' AND V.STRS = '1'"))
            > 0)
            o.breaks << QStringLiteral("a sale stands on an approval cancelled at the network");
        const int asked = networkAsked + vorlaAsked;

        // the prepaid server approves every request: each is stored or waits for staff
        int prepaidAsked = 0;
        for (const QByteArray &l : read(QStringLiteral("prepaid.record")).split('\n'))
            prepaidAsked += l.startsWith("request:") ? 1 : 0;
        const qint64 prepaidStored = number(QStringLiteral("SELECT COUNT(*) FROM HPTAPPR WHERE APPRGB = '08'"));
        const qint64 prepaidForStaff = number(QStringLiteral(
            "SELECT COUNT(*) FROM PAY_INTENT WHERE KIND = 'PREPAID' AND STATE IN ('OPEN', 'STAFF', 'WORKING')"));
        if (prepaidStored > prepaidAsked || prepaidAsked > prepaidStored + prepaidForStaff)
            o.breaks << QStringLiteral("prepaid: %1 approved at the server, %2 stored, %3 for staff")
                            .arg(prepaidAsked)
                            .arg(prepaidStored)
                            .arg(prepaidForStaff);
        if (prepaidAsked > 1)
            o.breaks << QStringLiteral("prepaid: the order was asked for %1 times").arg(prepaidAsked);
        // a sale the card paid is paid whole by it and keeps its approval row
        if (number(
                QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL S WHERE S.ADVAMT > 0 AND (S.ADVAMT <> S.TOTALAMT OR "
                               "NOT EXISTS (SELECT 1 FROM HPTAPPR P WHERE P.REGNO = S.AREGSEQ AND P.APPRGB = '08'))"))
            != 0)
            o.breaks << QStringLiteral("prepaid: a sale not paid whole by its stored approval");
        if (stored > asked || asked > stored + forStaff)
            o.breaks
                << QStringLiteral("approvals: %1 asked, %2 stored, %3 for staff").arg(asked).arg(stored).arg(forStaff);
        // an approval the network cancelled again (another amount than asked) charged nothing
        const int cancelledAgain = charged.size() - chargedStanding;
        if (asked - cancelledAgain - m_nextCustomerCards > 1)
            o.breaks << QStringLiteral("approvals: the order was asked for %1 times (%2 cancelled again)")
                            .arg(asked)
                            .arg(cancelledAgain);
        // the card network's money: what it charged less what it cancelled is what the standing
        // card sales (Vorla's apart) and the open order hold, unless a card request waits for staff
        const qint64 cardHeld =
            number(QStringLiteral(
                "SELECT SUM(S.CREDIT) FROM HSALETOTAL S WHERE S.TOTALAMT >= 0 AND COALESCE(S.CANGB, '') <> "
                "'1' AND NOT EXISTS (SELECT 1 FROM VAN_VORLA W WHERE W.ISEQ = S.REGSEQ)"))
            + number(QStringLiteral("SELECT SUM(CAST(V.TOTAMOUNT AS BIGINT)) FROM HTABLE_SUB H JOIN VAN V ON V.ISEQ = "
                                    "H.CARDSEQ WHERE H.CARDSEQ > 0 AND COALESCE(V.STRS, '') <> '1' AND NOT EXISTS "
                                    "(SELECT 1 FROM VAN_VORLA W WHERE W.ISEQ = V.ISEQ)"));
        if (forStaff == 0 && chargedNet != cardHeld)
            o.breaks << QStringLiteral(
                            "card: the network charged %1 net (%2 approvals, %3 cancelled again), the store holds %4")
                            .arg(chargedNet)
                            .arg(charged.size())
                            .arg(cancelledAgain)
                            .arg(cardHeld);
        const qint64 creditSales = number(QStringLiteral("SELECT SUM(CREDIT) FROM HSALETOTAL"));
        if (creditSales > 0
            && number(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL S JOIN VAN V ON V.ISEQ = S.REGSEQ "
                                     "WHERE S.CREDIT > 0"))
                   != number(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL WHERE CREDIT > 0")))
            o.breaks << QStringLiteral("approvals: a card sale without its approval row");

        // points: what the service took less what it gave back = the uses the store keeps (a
        // use whose answer is not on record waits for staff)
        int uses = 0, cancels = 0;
        for (const QByteArray &l : read(QStringLiteral("web.record")).split('\n')) {
            uses += l.contains(" /mem_json/m_saves_io.asp") ? 1 : 0;
            cancels += l.contains(" /mem_json/m_saves_io_c.asp") ? 1 : 0;
        }
        const qint64 storedUses = number(QStringLiteral("SELECT COUNT(*) FROM HPTAPPR WHERE APPRGB = '02'"))
                                  - number(QStringLiteral("SELECT COUNT(*) FROM HPTAPPR WHERE APPRGB = '04'"));
        const qint64 pointsForStaff = number(QStringLiteral(
            "SELECT COUNT(*) FROM PAY_INTENT WHERE KIND = 'POINTS' AND STATE IN ('OPEN', 'STAFF', 'WORKING')"));
        const qint64 serviceUses = uses - cancels;
        if (serviceUses < storedUses || serviceUses > storedUses + pointsForStaff)
            o.breaks << QStringLiteral("points: the service took %1 uses (%2 less %3 given back), the store keeps %4, "
                                       "%5 for staff")
                            .arg(serviceUses)
                            .arg(uses)
                            .arg(cancels)
                            .arg(storedUses)
                            .arg(pointsForStaff);
        // the points a sale or the open order counts are the uses the service kept
        const qint64 pointsCounted = number(QStringLiteral("SELECT SUM(POINTAMT) FROM HSALETOTAL"))
                                     + number(QStringLiteral("SELECT SUM(POINTAMT) FROM HTABLE_SUB"));
        if (pointsForStaff == 0 && pointsCounted != 1500 * serviceUses)
            o.breaks << QStringLiteral("points: %1 used at the service, %2 counted by sales and the open order")
                            .arg(1500 * serviceUses)
                            .arg(pointsCounted);

        // a use whose answer never came (a kill while the service had it) may have paid part of
        // its order: that order takes no other money until staff settle the use
        if (number(QStringLiteral(
                "SELECT COUNT(*) FROM PAY_INTENT P WHERE P.EFFECT = 'POINTS' AND P.STATE = 'STAFF' AND P.RESULT "
                "STARTING WITH 'why=no answer' AND EXISTS (SELECT 1 FROM PAY_INTENT C WHERE C.ORDSTAMP = P.ORDSTAMP "
                "AND C.ID > P.ID AND C.EFFECT IN ('CARD', 'VORLA', 'PREPAID', 'ACCEPT') AND C.STATE <> 'REFUSED')"))
            > 0)
            o.breaks << QStringLiteral("points: the order was paid again while its unanswered use waited for staff");

        // the order ends sold unless a payment of it waits for staff
        const qint64 sales = number(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL"));
        const qint64 waiting = number(QStringLiteral("SELECT COUNT(*) FROM PAY_INTENT WHERE STATE IN ('OPEN', 'STAFF', "
                                                     "'WORKING') AND KIND <> 'OUTPUTS'"));
        // an order given up is fine when nothing of its money stays taken
        const qint64 openOrder = number(QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB"));
        if (m_path.sale.isEmpty() && m_path.end.isEmpty() && sales == 0 && waiting == 0 && openOrder == 0
            && (held != 0 || standing > 0 || serviceUses > 0 || prepaidAsked > 0))
            o.breaks << QStringLiteral("the order was never sold, nothing waits for staff, its money stays taken");
        // the store's outage needs nobody: the order is sold once by the kiosk itself (killed or
        // not), and nothing of it stays open or with staff; only the request the kiosk was killed
        // in before its answer came waits for staff, as at any kill (sold or not, once at most)
        if (m_path.away.at != moneypaths::Moment::None && m_ledgerBeforeNext < 0
            && (m_killedBeforeAnswer ? sales > 1 || waiting > 1 : sales != 1 || waiting > 0))
            o.breaks << QStringLiteral("the store away: the order ends with %1 sales and %2 records open or with staff")
                            .arg(sales)
                            .arg(waiting);

        // one sale and one change pay-out per order; each sale's kitchen ticket printed
        if (number(QStringLiteral(
                "SELECT MAX(C) FROM (SELECT COUNT(*) C FROM HSALETOTAL WHERE TOTALAMT >= 0 GROUP BY TABLENO)"))
            > 1)
            o.breaks << QStringLiteral("an order sold twice");
        if (number(QStringLiteral("SELECT MAX(C) FROM (SELECT COUNT(*) C FROM PAY_INTENT WHERE EFFECT = 'CHANGE' "
                                  "GROUP BY ORDSTAMP)"))
            > 1)
            o.breaks << QStringLiteral("change paid out twice for an order");
        // the server's record: "LINE <command>" or "FRAME <header>" and the frame's text on the
        // lines after it
        QStringList kitchenFrames;
        for (const QString &l : QString::fromUtf8(read(QStringLiteral("record.txt"))).split(QLatin1Char('\n'))) {
            if (l.startsWith(QLatin1String("LINE ")) || l.startsWith(QLatin1String("FRAME ")))
                kitchenFrames << (l.contains(QLatin1String(";befKitPrn;")) ? l : QString());
            else if (!kitchenFrames.isEmpty() && !kitchenFrames.last().isEmpty())
                kitchenFrames.last() += QLatin1Char('\n') + l;
        }
        for (const QString &ordNo :
             rows(QStringLiteral("SELECT TABLENO FROM HSALETOTAL WHERE COALESCE(ADVAMT, 0) = 0 AND TOTALAMT >= 0"))) {
            const QRegularExpression number(QStringLiteral("주문번호 : %1(\\D|$)").arg(ordNo),
                                            QRegularExpression::MultilineOption);
            bool printed = false;
            for (const QString &f : kitchenFrames)
                printed = printed || number.match(f).hasMatch();
            if (!printed)
                o.breaks << QStringLiteral("order %1 sold, its kitchen ticket never printed").arg(ordNo);
        }
        // a sale the meal card paid prints its tickets (no kitchen ticket) on the receipt printer
        const qint64 prepaidSales = number(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL WHERE ADVAMT > 0"));
        const qsizetype tickets = m_printed.count(cp949::encode(QStringLiteral("< 식  권 >")));
        if (tickets < prepaidSales)
            o.breaks << QStringLiteral("prepaid: %1 sales, %2 meal tickets printed").arg(prepaidSales).arg(tickets);
        o.facts =
            QStringLiteral("machine in %1 out %2; sales %3 (cash %4, card %5); vouchers %6; open order %7; "
                           "asked %8, stored %9, for staff %10; card charged net %11")
                .arg(in)
                .arg(paid)
                .arg(number(QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")))
                .arg(cashSales)
                .arg(creditSales)
                .arg(vouchers)
                .arg(openNotes)
                .arg(asked)
                .arg(stored)
                .arg(forStaff + unknownPayouts.size())
                .arg(chargedNet)
            + QStringLiteral("; cancellations asked %1, stored %2; staff in/out %3; approvals with no sale listed %4")
                  .arg(cancelsAsked)
                  .arg(cancelsStored)
                  .arg(staffCash)
                  .arg(noSaleListed);
        if (m_setting == kPrepaid)
            o.facts += QStringLiteral("; prepaid asked %1, stored %2, for staff %3, tickets %4")
                           .arg(prepaidAsked)
                           .arg(prepaidStored)
                           .arg(prepaidForStaff)
                           .arg(tickets);
        return o;
    }

    const Path &m_path;
    const sweepnet::Network &m_network;
    bool m_holdCard = false; // the card network holds its answers of this start until let go
    qint64 m_stopMs = -1;    // how long the store's server took to stop
    QString m_fault;
    QString m_setting;               // the path whose settings the store takes: its own, or its sale's
    qsizetype m_ledgerAfterSale = 0; // the machine's ledger lines once the path's sale was made
    QTemporaryDir m_dir;
    std::unique_ptr<FirebirdServer> m_server; // the store's server, for a path whose store goes away
    QString m_setupBreak;                     // a step of the set-up that did not come about
    mutable QString m_stuck;                  // a read of the store that did not end
    QProcess m_machine;
    QProcess m_web;
    QProcess m_prepaid;
    QProcess m_kiosk;
    std::unique_ptr<Pty> m_printer;
    QByteArray m_printed;
    std::unique_ptr<VirtualCard> m_card;
    mutable bool m_noting = false;
    mutable QStringList m_wanted;
    mutable QHash<QString, qint64> m_known;
    quint16 m_cashPort = 0;
    int m_nextCustomerCards = 0;       // the next customer's card approvals, apart from the path's order
    qsizetype m_ledgerBeforeNext = -1; // the machine's ledger lines before the next customer
    bool m_killedBeforeAnswer = false; // killed in the outage before the path's outside answer came
};

// The demo store with a cash machine that pays change, the NICE network, no questions
// between the payment and the sale; made once and copied for every run.
bool makeTemplate(const QString &dir, QString *why)
{
    const QDir demo(kioskSourceDir() + QStringLiteral("/demo"));
    for (const QString &name : demo.entryList(QStringList{QStringLiteral("*.ini")}, QDir::Files))
        QFile::copy(demo.filePath(name), dir + QLatin1Char('/') + name);
    QProcess make;
    make.setProcessChannelMode(QProcess::MergedChannels);
    make.start(kioskSourceDir() + QStringLiteral("/scripts/demo-store"), {dir});
    if (!make.waitForFinished(kStepLimitMs)) {
        make.kill();
        make.waitForFinished(10000);
        *why = QStringLiteral("scripts/demo-store did not end within %1 s").arg(kStepLimitMs / 1000);
        return false;
    }
    if (make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0) {
        *why = QStringLiteral("scripts/demo-store failed (exit %1): %2")
                   .arg(make.exitCode())
                   .arg(QString::fromLocal8Bit(make.readAll()).trimmed());
        return false;
    }
    auto set = [&](const QString &ini, const QString &section, const QString &key, const char *value) {
        IniFile f(dir + QLatin1Char('/') + ini);
        f.writeString(section, key, QString::fromUtf8(value));
        f.save();
    };
    set(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("CASH_MACHINE_TYPE"), "1");
    set(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("TAKEOUT_OPTION"), "1");
    set(QStringLiteral("KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("dspCashR"), "1");
    set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("VanGB"), "3");
    set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("GMZNO"), "");
    // kitchen jobs through the cash and print server, whose record shows them
    set(QStringLiteral("Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("NotCommSvr"), "0");
    set(QStringLiteral("Servers.ini"), QStringLiteral("KIOSK"), QStringLiteral("CashReplyWaitMs"), "5000");
    return true;
}

} // namespace

// The prepaid runs go to a second sweep inside run-with-pcscd.sh (pcscd and its virtual reader
// live in namespaces of their own); its lines are passed on and its counts added. False when
// this machine cannot run pcscd there: the wrapper said why.
bool sweepPrepaidInside(const QStringList &args, int &kills, int &breaks)
{
    QProcess inner;
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start(QStringLiteral("bash"),
                QStringList{kioskSourceDir() + QStringLiteral("/tests/payment/prepaid/run-with-pcscd.sh"),
                            QCoreApplication::applicationFilePath()}
                    + args);
    QString last;
    const QRegularExpression counts(QStringLiteral("^(\\d+) kills, (\\d+) balance breaks$"));
    auto pass = [&] {
        while (inner.canReadLine()) {
            const QString line = QString::fromUtf8(inner.readLine()).trimmed();
            if (counts.match(line).hasMatch())
                last = line;
            else
                out() << line << Qt::endl;
        }
    };
    while (!inner.waitForFinished(200))
        pass();
    pass();
    if (!inner.atEnd())
        out() << QString::fromUtf8(inner.readAll()).trimmed() << Qt::endl;
    if (inner.exitStatus() == QProcess::NormalExit && inner.exitCode() == 77) {
        out() << "prepaid: SKIPPED, pcscd cannot run on this machine (the reason is above)" << Qt::endl;
        return false;
    }
    const QRegularExpressionMatch m = counts.match(last);
    if (!m.hasMatch()) {
        out() << "prepaid: BREAK the sweep inside pcscd ended without its counts (exit " << inner.exitCode() << ")"
              << Qt::endl;
        ++breaks;
        return true;
    }
    kills += m.captured(1).toInt();
    breaks += m.captured(2).toInt();
    return true;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int delays = 24;
    int secondEvery = 4;
    int runs = 0;
    bool shortSweep = false;
    bool answers = false;
    bool list = false;
    QStringList answersOn;
    QString givenTemplate;
    QStringList names;
    QStringList faults = moneypaths::kFaults;
    const sweepnet::Network *network = sweepnet::find(QStringLiteral("NICE"));
    int part = 1, parts = 1;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--short")) {
            delays = 1;
            secondEvery = 2;
            shortSweep = true;
        } else if (args[i] == QLatin1String("--delays") && i + 1 < args.size()) {
            delays = qMax(0, args[++i].toInt()); // 0: the answer runs alone
        } else if ((args[i] == QLatin1String("--paths") || args[i] == QLatin1String("--kinds"))
                   && i + 1 < args.size()) {
            names = args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (args[i] == QLatin1String("--answers")) {
            answers = true;
        } else if (args[i] == QLatin1String("--faults") && i + 1 < args.size()) {
            faults = args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts);
            answers = true;
        } else if (args[i] == QLatin1String("--part") && i + 1 < args.size()) {
            // "K/N": the K-th of N shares of the paths (every N-th from the K-th), so that CTest
            // runs the short sweep as N tests side by side
            const QStringList kn = args[++i].split(QLatin1Char('/'));
            part = kn.value(0).toInt();
            parts = kn.value(1).toInt();
            if (parts < 1 || part < 1 || part > parts) {
                std::fprintf(stderr, "kill_sweep: --part wants K/N with 1 <= K <= N\n");
                return 2;
            }
        } else if (args[i] == QLatin1String("--network") && i + 1 < args.size()) {
            network = sweepnet::find(args[++i]);
            if (!network) {
                std::fprintf(stderr, "kill_sweep: no card network %s (--list shows them)\n", qPrintable(args[i]));
                return 2;
            }
        } else if (args[i] == QLatin1String("--list")) {
            list = true;
        } else if (args[i] == QLatin1String("--answers-on") && i + 1 < args.size()) {
            // with --list: the networks whose answer runs CTest runs
            answersOn = args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (args[i] == QLatin1String("--second-every") && i + 1 < args.size()) {
            secondEvery = qMax(1, args[++i].toInt()); // for the sweep inside pcscd
        } else if (args[i] == QLatin1String("--runs-before") && i + 1 < args.size()) {
            runs = qMax(0, args[++i].toInt()); // for the sweep inside pcscd
        } else if (args[i] == QLatin1String("--store") && i + 1 < args.size()) {
            givenTemplate = args[++i]; // for the sweep inside pcscd: the store made outside
        } else {
            std::fprintf(stderr, "usage: kill_sweep [--short] [--delays N] [--paths a,b] [--network NAME] [--part K/N] "
                                 "[--answers] [--faults a,b] [--list [--answers-on NAME,NAME]]\n");
            return 2;
        }
    }
    if (list) {
        for (const Path &p : moneypaths::paths())
            out() << p.name << (p.shortSweep ? " (short sweep)" : "") << ": " << p.what << Qt::endl;
        out() << "card networks (--network; NICE unless named):";
        for (const sweepnet::Network &n : sweepnet::networks())
            out() << ' ' << sweepnet::nameOf(n);
        out() << Qt::endl;
        // every network of the kiosk has its stand-in here, and (where the networks whose answer
        // runs are run are given) its answer runs
        int missing = 0;
        for (const VanNetworkRow &row : vanNetworks()) {
            bool found = false;
            for (const sweepnet::Network &n : sweepnet::networks())
                found = found || n.id == row.id;
            if (!found) {
                out() << "card network " << row.name << " has no stand-in in the sweep" << Qt::endl;
                ++missing;
            }
            if (!answersOn.isEmpty() && !answersOn.contains(QString::fromLatin1(row.name), Qt::CaseInsensitive)) {
                out() << "card network " << row.name << " has no answer runs" << Qt::endl;
                ++missing;
            }
        }
        return missing == 0 ? 0 : 1;
    }
    // Another network than NICE runs the paths that pay or cancel by card, where its stand-in
    // answers what they ask (card approvals and cancellations; NICE's also cash receipts and an
    // approval whose word is lost).
    const bool nice = network->records == sweepnet::Records::Nice;
    auto onNetwork = [&](const Path &p) {
        const Path *sale = p.sale.isEmpty() ? nullptr : moneypaths::find(p.sale);
        const bool card = p.answer == moneypaths::Answer::Card || p.touches.contains(moneypaths::kPointsTouches)
                          || (sale && sale->answer == moneypaths::Answer::Card);
        return card;
    };
    // Why a path does not run on the network (empty: it does).
    auto notOn = [&](const Path &p) -> QString {
        // JTNet reverses a charge of no word by itself (its time-out cancellation) and keeps the
        // record until the reversal is answered: no approval whose word is lost is left for staff
        if (network->id == VanNetwork::JTNet && p.cardAnswers.contains(QLatin1String("lost")))
            return QStringLiteral("a charge whose word is lost is reversed by the kiosk, never booked by staff");
        return {};
    };
    // no paths named: every path (the short sweep: those marked for it); on another network
    // than NICE its card paths
    if (names.isEmpty())
        for (const Path &p : moneypaths::paths())
            if ((!shortSweep || p.shortSweep) && (nice || onNetwork(p)))
                names << p.name;
    for (const QString &n : names) {
        if (!moneypaths::find(n)) {
            std::fprintf(stderr, "kill_sweep: no money path %s (--list shows them)\n", qPrintable(n));
            return 2;
        }
    }
    // The chosen paths in the table's order; a part runs its share of them, each path with the
    // delays and answer it has in the whole sweep, whatever the number of parts.
    QStringList chosen;
    for (const Path &p : moneypaths::paths())
        if (names.contains(p.name))
            chosen << p.name;
    names.clear();
    for (int i = part - 1; i < chosen.size(); i += parts)
        names << chosen[i];
    const int runsBefore = runs;
    for (const QString &f : faults) {
        if (!moneypaths::kFaults.contains(f)) {
            std::fprintf(stderr, "kill_sweep: no fault %s\n", qPrintable(f));
            return 2;
        }
    }
    QTemporaryDir madeTemplate;
    const QString templateDir = givenTemplate.isEmpty() ? madeTemplate.path() : givenTemplate;
    QString notMade;
    if (givenTemplate.isEmpty() && !makeTemplate(templateDir, &notMade)) {
        std::fprintf(stderr, "kill_sweep: the demo store could not be made: %s\n", qPrintable(notMade));
        return 2;
    }
    if (answers && faults.contains(QStringLiteral("amount"))
        && !sweepnet::canSpoil(network->id, QStringLiteral("amount")))
        out() << "answer amount: not on " << sweepnet::nameOf(*network) << ", its stand-in's answers name no amount"
              << Qt::endl;
    const bool insidePcscd = qEnvironmentVariableIsSet("KIOSK_VPCD_PORT");
    const int networkIndex = int(network - sweepnet::networks().constData());
    int kills = 0, breaks = 0;
    QStringList summary;
    for (const Path &path : moneypaths::paths()) {
        if (!names.contains(path.name))
            continue;
        const int pathIndex = int(chosen.indexOf(path.name)) + 1;
        runs = runsBefore + (pathIndex - 1) * delays;
        if (path.name == kPrepaid && !insidePcscd) {
            QStringList inner = {QStringLiteral("--paths"),        kPrepaid,
                                 QStringLiteral("--delays"),       QString::number(delays),
                                 QStringLiteral("--second-every"), QString::number(secondEvery),
                                 QStringLiteral("--runs-before"),  QString::number(runs),
                                 QStringLiteral("--store"),        templateDir,
                                 QStringLiteral("--network"),      sweepnet::nameOf(*network)};
            if (answers)
                inner << QStringLiteral("--faults") << faults.join(QLatin1Char(','));
            sweepPrepaidInside(inner, kills, breaks);
            continue;
        }
        if (const QString why = notOn(path); !why.isEmpty()) {
            out() << path.name << ": not on " << sweepnet::nameOf(*network) << ", " << why << Qt::endl;
            continue;
        }
        if (path.away.at != moneypaths::Moment::None) {
            // a machine that cannot run a private Firebird server cannot stop one
            FirebirdServer probe;
            if (!probe.start()) {
                out() << path.name << ": SKIPPED, no private Firebird server here: " << probe.error() << Qt::endl;
                continue;
            }
        }
        int pathRuns = 0, pathKills = 0, pathBreaks = 0;
        auto one = [&](const QString &fault, int delay, int second) {
            QElapsedTimer took;
            took.start();
            Run run(path, *network, templateDir, fault);
            const Outcome o = run.run(delay, second);
            ++pathRuns;
            pathKills += run.kills;
            pathBreaks += o.breaks.isEmpty() ? 0 : 1;
            kills += run.kills;
            breaks += o.breaks.isEmpty() ? 0 : 1;
            const bool away = path.away.at != moneypaths::Moment::None;
            out() << path.name << ' '
                  << (!fault.isEmpty() ? QStringLiteral("answer ") + fault
                      : !away          ? QStringLiteral("%1 ms").arg(delay)
                      : delay < 0      ? QStringLiteral("store away")
                                       : QStringLiteral("store away, killed at %1 ms").arg(delay))
                  << (second >= 0 ? QStringLiteral(" + %1 ms").arg(second) : QString()) << ": "
                  << (o.breaks.isEmpty() ? QStringLiteral("balanced")
                                         : QStringLiteral("BREAK ") + o.breaks.join(QStringLiteral("; ")))
                  << " (" << o.facts << "; " << took.elapsed() / 1000 << " s)"
                  << (qEnvironmentVariableIsSet("KILL_SWEEP_KEEP") ? QStringLiteral(" in ") + run.folder() : QString())
                  << Qt::endl;
        };
        if (path.away.at != moneypaths::Moment::None) {
            // the outage alone, then killed at delays spread inside it
            one({}, -1, -1);
            for (int i = 0; i < delays; ++i, ++runs)
                one({}, (i + 1) * path.away.forMs / (delays + 1), -1);
        }
        for (int i = 0; i < delays && path.away.at == moneypaths::Moment::None; ++i) {
            // spread over the path, the first at the touch; an odd offset keeps the steps
            // from falling on the same phase of every run. One run of a path lands at a point
            // of it that moves from path to path, and from network to network.
            const int delay = delays == 1 ? path.spanMs * (1 + 2 * ((runs + networkIndex) % 5)) / 10
                                          : i * path.spanMs / (delays - 1) + (i % 3) * 7;
            const int second = (++runs % secondEvery == 0) ? (runs * 173) % 1500 : -1;
            one({}, delay, second);
        }
        // the answer runs: every fault, or in the short sweep one that moves from path to path
        // and from network to network;
        // the Vorla, points and prepaid stand-ins cannot spoil their answers yet
        const bool spoilable =
            path.away.at == moneypaths::Moment::None
            && (path.answer == moneypaths::Answer::CashPayout || path.answer == moneypaths::Answer::CashAccept
                || path.answer == moneypaths::Answer::Card);
        if (answers && !spoilable)
            out() << path.name
                  << (path.away.at != moneypaths::Moment::None
                          ? ": no answer runs, its runs are the store's outage"
                          : ": no answer runs, its stand-in cannot spoil its answer")
                  << Qt::endl;
        if (answers && spoilable) {
            // another amount is the card network's fault; the cash machine's answers have their own
            // absurd amounts
            QStringList own;
            for (const QString &f : faults)
                if (path.answer == moneypaths::Answer::Card ? sweepnet::canSpoil(network->id, f)
                                                            : f != QLatin1String("amount"))
                    own << f;
            for (int f = 0; f < own.size(); ++f)
                if (!shortSweep || f == (pathIndex + networkIndex) % own.size())
                    one(own[f], 0, -1);
        }
        summary << QStringLiteral("%1: %2 runs, %3 kills, %4 balance breaks")
                       .arg(path.name)
                       .arg(pathRuns)
                       .arg(pathKills)
                       .arg(pathBreaks);
    }
    if (!nice)
        out() << "card network " << sweepnet::nameOf(*network) << Qt::endl;
    for (const QString &line : summary)
        out() << line << Qt::endl;
    out() << kills << " kills, " << breaks << " balance breaks" << Qt::endl;
    return breaks == 0 ? 0 : 1;
}
