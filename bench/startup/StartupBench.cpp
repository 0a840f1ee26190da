// Start-up of the built kiosk, RUNS times per scenario, on a copy of the demo store made the way
// scripts/run makes it. Prints the median time from exec to the first screen painted and to
// the ordering screen painted, and the median time of each step of the start-up sequence, from
// the marks the kiosk writes to KIOSK_STARTUP_TRACE. Asserts nothing.
//
//   bench_startup [RUNS]
//
// Scenarios: the demo store as scripts/run starts it, and the demo store with every peer
// answering on loopback (cash and print server, order-notice receiver, network kitchen
// printer, central master-data server with automatic download, web services).
#include "support/TestPaths.h"

#include "core/settings/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

namespace {

// Shared stdout stream for all progress, failure and report lines, so output from every function
// stays in one order.
QTextStream out(stdout);

// Reads CLOCK_MONOTONIC and returns milliseconds. runOnce subtracts this value from the numbers in
// the trace, so a mark reads as ms since exec only when the trace is written on the same clock.
double monotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Takes a copy so that sorting leaves the caller's vector alone. Empty input gives -1, which ms
// prints as "-". Example: {3,1,2} sorts to 1,2,3 and gives v[1]=2; {4,1,3,2} gives (2+3)/2 = 2.5.
double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Whole milliseconds with no decimals, so 1234.6 prints as "1235". Any negative value, the "no
// data" result of median, markAt and firstPaint, prints as "-".
QString ms(double v)
{
    return v < 0 ? QStringLiteral("-") : QString::number(v, 'f', 0);
}

// Port 0 lets the system pick an unused loopback port. The probe closes when it goes out of scope,
// which leaves that number for a peer to bind.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Recursive copy that includes hidden entries and keeps the layout through relativeFilePath. It
// stops at the first directory that cannot be made or file that cannot be copied. QFile::copy does
// not overwrite, so the target tree must not already hold those files.
bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

// Runs scripts/<script> with bash and the store path as its one argument, and points BUILD_DIR at
// the built kiosk. It fails on a non-zero exit or when the script runs past 300000 ms (5 minutes),
// and then prints the script's merged output.
bool runScript(const QString &script, const QString &store)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BUILD_DIR"), kioskBinaryDir());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), {kioskSourceDir() + QStringLiteral("/scripts/") + script, store});
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        out << script << " failed: " << p.readAll() << Qt::endl;
        return false;
    }
    return true;
}

// Each call loads the file, changes one key and saves it, so a run of calls on the same file
// builds up the changes one by one.
void setIni(const QString &file, const QString &section, const QString &key, const QString &value)
{
    IniFile ini(file);
    ini.writeString(section, key, value);
    ini.save();
}

// A peer process that says it listens before it is used.
class Peer
{
public:
    // The program is taken from the bench's own directory. Output is gathered over up to 100 waits
    // of 100 ms (about 10 s) because the ready text can arrive split across reads. The result is
    // false if the process never starts or never prints `ready`.
    bool start(const QString &program, const QStringList &args, const QByteArray &ready,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        m_name = program;
        m_p = std::make_unique<QProcess>();
        m_p->setProcessEnvironment(env);
        m_p->setProcessChannelMode(QProcess::MergedChannels);
        m_p->start(QCoreApplication::applicationDirPath() + QLatin1Char('/') + program, args);
        if (!m_p->waitForStarted(10000))
            return false;
        QByteArray said;
        for (int i = 0; i < 100 && !said.contains(ready); ++i) {
            m_p->waitForReadyRead(100);
            said += m_p->readAll();
        }
        if (!said.contains(ready))
            out << program << " did not start: " << said << Qt::endl;
        return said.contains(ready);
    }
    // Kills the peer and waits up to 5 s. The peers in main live until main returns, so they keep
    // answering through every run of both scenarios.
    ~Peer()
    {
        if (m_p) {
            m_p->kill();
            m_p->waitForFinished(5000);
        }
    }

private:
    QString m_name;
    std::unique_ptr<QProcess> m_p;
};

// One start-up setting: a label for the report, the store directory given to the kiosk, and extra
// environment entries.
struct Scenario
{
    QString title;
    QString store;
    QStringList env; // NAME=value
};

// One run: the marks of the kiosk's trace, as ms since exec, in the order written.
struct Run
{
    std::vector<std::pair<QString, double>> marks;
    // Set only when the kiosk exits normally with code 0. Marks are still parsed for failed runs,
    // but main drops those runs.
    bool ok = false;
};

// Removes the trace before each run so that marks from an earlier run cannot be read as this
// run's. Without a display or a chosen platform, the kiosk runs offscreen. KIOSK_EXIT_AFTER_MS is
// what lets each run end by itself.
Run runOnce(const Scenario &s, const QString &trace, const QString &runtime)
{
    QFile::remove(trace);
    QProcess kiosk;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) && !env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KIOSK_TEST_MSGBOX"), QStringLiteral("OK"));
    env.insert(QStringLiteral("KIOSK_PG_PATH"), s.store);
    env.insert(QStringLiteral("KIOSK_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("KIOSK_STARTUP_TRACE"), trace);
    env.insert(QStringLiteral("KIOSK_EXIT_AFTER_MS"), QStringLiteral("300"));
    // Splits at the first '=' only, so "A=b=c" sets A to "b=c". Scenario entries come after the
    // defaults and can override them.
    for (const QString &kv : s.env)
        env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    kiosk.setProcessEnvironment(env);
    kiosk.setProcessChannelMode(QProcess::MergedChannels);
    // t0 is taken just before start, so each mark includes the process launch.
    const double t0 = monotonicMs();
    kiosk.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kiosk"), {});
    Run run;
    if (!kiosk.waitForFinished(120000)) {
        kiosk.kill();
        kiosk.waitForFinished(5000);
        out << "  a run did not end within 120 s" << Qt::endl;
        return run;
    }
    QFile f(trace);
    if (!f.open(QIODevice::ReadOnly))
        return run;
    // Each trace line is "<monotonic ms> <label>". Lines with no space, or with a space as their
    // first character, are skipped. Example: "5230.5 painted fmMain" with t0 = 5000 gives
    // ("painted fmMain", 230.5).
    for (const QByteArray &line : f.readAll().split('\n')) {
        const int space = line.indexOf(' ');
        if (space > 0)
            run.marks.emplace_back(QString::fromUtf8(line.mid(space + 1)), line.left(space).toDouble() - t0);
    }
    run.ok = kiosk.exitStatus() == QProcess::NormalExit && kiosk.exitCode() == 0;
    if (!run.ok)
        out << "  a run ended with " << kiosk.exitCode() << ": " << kiosk.readAll().right(400) << Qt::endl;
    return run;
}

// Time of the first mark with exactly this label, or -1 when the run has none.
double markAt(const Run &r, const QString &label)
{
    for (const auto &[name, at] : r.marks)
        if (name == label)
            return at;
    return -1;
}

// Time of the earliest mark whose label begins "painted ", whichever screen that was.
double firstPaint(const Run &r)
{
    for (const auto &[name, at] : r.marks)
        if (name.startsWith(QLatin1String("painted ")))
            return at;
    return -1;
}

void report(const Scenario &s, const std::vector<Run> &runs)
{
    out << "\n" << s.title << ": " << runs.size() << " runs" << Qt::endl;
    // A run without the mark adds -1 to these vectors, and that -1 takes part in the median and
    // the min.
    std::vector<double> first, main;
    QString firstName;
    for (const Run &r : runs) {
        first.push_back(firstPaint(r));
        main.push_back(markAt(r, QStringLiteral("painted fmMain")));
        for (const auto &[name, at] : r.marks)
            if (firstName.isEmpty() && name.startsWith(QLatin1String("painted ")))
                firstName = name.mid(8);
    }
    // minmax_element needs a non-empty vector. main calls report only with at least one run, and
    // each run adds one value.
    auto line = [](const QString &what, std::vector<double> v) {
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        out << "  " << what.leftJustified(44) << " median " << ms(median(v)).rightJustified(6) << " ms  (min "
            << ms(*lo) << ", max " << ms(*hi) << ")" << Qt::endl;
    };
    line(QStringLiteral("exec -> first screen painted (%1)").arg(firstName), first);
    line(QStringLiteral("exec -> ordering screen painted (fmMain)"), main);
    // A median of -1 means no paint mark, so it counts as not met.
    const double firstMedian = median(first);
    out << "  target, first screen under 1500 ms median: "
        << (firstMedian >= 0 && firstMedian < 1500 ? "met" : "not met") << Qt::endl;

    // Steps in the order of the first run; each is the time since the mark before it.
    out << "  marks in order: median ms since exec, median ms since the mark before" << Qt::endl;
    // Rows follow the first run's marks. Labels found only in other runs are not listed. Within a
    // run only the first mark of a label counts, because of the break. A step is the time since
    // the mark just before it in that run, and since exec for its first mark. Example: marks at
    // 100 and 250 give a step of 150 for the second.
    const Run &order = runs.front();
    for (size_t i = 0; i < order.marks.size(); ++i) {
        const QString &name = order.marks[i].first;
        std::vector<double> at, step;
        for (const Run &r : runs) {
            for (size_t j = 0; j < r.marks.size(); ++j) {
                if (r.marks[j].first != name)
                    continue;
                at.push_back(r.marks[j].second);
                step.push_back(r.marks[j].second - (j ? r.marks[j - 1].second : 0.0));
                break;
            }
        }
        out << "    " << name.leftJustified(36) << ms(median(at)).rightJustified(7)
            << ms(median(step)).rightJustified(7) << Qt::endl;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A non-numeric or zero argument gives 0 from atoi and then 1 from max. With no argument there
    // are 9 runs.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

    // Everything built here, both stores included, is under this directory and is removed when
    // main returns.
    QTemporaryDir work;
    const QString demo = work.filePath(QStringLiteral("demo-store"));
    // The demo is copied first and then the three scripts run on it in this order. The first
    // failure ends the bench with exit code 1.
    if (!copyTree(kioskSourceDir() + QStringLiteral("/demo"), demo) || !runScript(QStringLiteral("demo-store"), demo)
        || !runScript(QStringLiteral("make-pictures"), demo) || !runScript(QStringLiteral("make-voices"), demo))
        return 1;
    QDir(demo).mkpath(QStringLiteral("log"));

    // The same store with every peer it can talk to at start-up.
    const QString peered = work.filePath(QStringLiteral("peered-store"));
    // Copied after the scripts, so the peered store starts with the same generated content as the
    // demo store.
    if (!copyTree(demo, peered))
        return 1;
    // One port per peer. The kiosk finds the cash, notice and printer ports through the
    // environment and the central and web ports through Servers.ini.
    const quint16 cashPort = freePort(), noticePort = freePort(), printerPort = freePort(), centralPort = freePort(),
                  webPort = freePort();
    const QString morvent = peered + QStringLiteral("/Morvent.ini"), servers = peered + QStringLiteral("/Servers.ini"),
                  kioskIni = peered + QStringLiteral("/KIOSK.ini");
    // These INI changes go only into the peered copy, so the first scenario still matches the
    // store as the scripts leave it.
    setIni(kioskIni, QStringLiteral("기타설정"), QStringLiteral("CASH_MACHINE_TYPE"), QStringLiteral("1"));
    setIni(morvent, QStringLiteral("Morvent"), QStringLiteral("NotCommSvr"), QStringLiteral("0"));
    setIni(morvent, QStringLiteral("Morvent"), QStringLiteral("useKitComm"), QStringLiteral("1"));
    setIni(morvent, QStringLiteral("Morvent"), QStringLiteral("kitCommIP1"), QStringLiteral("127.0.0.1"));
    setIni(morvent, QStringLiteral("Morvent"), QStringLiteral("GMZNO"), QStringLiteral("1234"));
    setIni(morvent, QStringLiteral("Morvent"), QStringLiteral("useAutoDown"), QStringLiteral("1"));
    setIni(morvent, QStringLiteral("Morvent"), QStringLiteral("PointGB"), QStringLiteral("14"));
    setIni(servers, QStringLiteral("KIOSK"), QStringLiteral("WEBPOSPORT"), QString::number(centralPort));
    setIni(servers, QStringLiteral("KIOSK"), QStringLiteral("WEBSVCURL"),
           QStringLiteral("http://127.0.0.1:%1").arg(webPort));

    // Answers: the master data is up to date, no item has a new picture, the points service
    // knows the store.
    const QString answers = work.filePath(QStringLiteral("answers"));
    QDir().mkpath(answers + QStringLiteral("/mem_json"));
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    // Files served by the web peer from `answers`, named after the request paths.
    write(answers + QStringLiteral("/hstock_img_url.asp"), R"({"RESULT":"1","IMG":""})");
    write(answers + QStringLiteral("/mem_json/m_gb_saves_info.asp"),
          R"({"RESULT":"1","SAVEGB":"1","CASHAMT":"0","CARDAMT":"5","MINAMT":"1000"})");
    const QString reply = work.filePath(QStringLiteral("master-reply"));
    // The central server's fixed reply, used for the automatic download at start-up.
    write(reply, "ApplyOK;RCT;END;");

    // Every peer must report "listening" before any run. If one fails, main returns 1, and the
    // peers already started are killed by their destructors.
    Peer cash, notice, printer, central, web;
    const QString cashScript = kioskSourceDir() + QStringLiteral("/peers/devices/example-cash-script.txt");
    if (!cash.start(QStringLiteral("localserver"),
                    {QStringLiteral("--port"), QString::number(cashPort), QStringLiteral("--script"), cashScript},
                    "listening")
        || !notice.start(QStringLiteral("noticereceiver"),
                         {QStringLiteral("--port"), QString::number(noticePort), QStringLiteral("--record"),
                          work.filePath(QStringLiteral("notices"))},
                         "listening")
        || !printer.start(QStringLiteral("netprinter"),
                          {QStringLiteral("--port"), QString::number(printerPort), QStringLiteral("--record"),
                           work.filePath(QStringLiteral("printed"))},
                          "listening")
        || !central.start(QStringLiteral("centralserver"),
                          {QStringLiteral("--port"), QString::number(centralPort), QStringLiteral("--reply"), reply},
                          "listening")
        || !web.start(QStringLiteral("kiosk-webserver"),
                      {QStringLiteral("--port"), QString::number(webPort), QStringLiteral("--answers"), answers},
                      "listening"))
        return 1;

    // Both scenarios get the same port variables. Only the peered store's settings make the kiosk
    // talk to the peers.
    const QStringList ports = {QStringLiteral("KIOSK_CASH_PORT=%1").arg(cashPort),
                               QStringLiteral("KIOSK_NOTICE_PORT=%1").arg(noticePort),
                               QStringLiteral("KIOSK_KITPRN_PORT=%1").arg(printerPort)};
    // clang-format off
    const std::vector<Scenario> scenarios = {
        {QStringLiteral("demo store as scripts/run makes it"), demo, ports},
        {QStringLiteral("demo store with every peer answering on loopback"), peered, ports},
    };
    // clang-format on

    QFile loadavg(QStringLiteral("/proc/loadavg"));
    // If /proc/loadavg cannot be opened, readAll returns nothing and the load average prints
    // empty.
    loadavg.open(QIODevice::ReadOnly);
    // Mirrors the platform choice in runOnce: the one set in QT_QPA_PLATFORM, else offscreen when
    // there is no DISPLAY.
    out << "bench_startup: the built kiosk, " << runs << " runs per scenario, platform "
        << (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !qEnvironmentVariableIsSet("DISPLAY")
                ? qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen"))
                : QStringLiteral("the display"))
        << "; load average at the start: " << loadavg.readAll().trimmed() << Qt::endl;

    for (const Scenario &s : scenarios) {
        std::vector<Run> results;
        // A fresh runtime directory for each scenario, shared by that scenario's runs.
        QTemporaryDir runtime;
        for (int i = 0; i < runs; ++i) {
            // Every run uses the same trace path, which runOnce clears first.
            Run r = runOnce(s, work.filePath(QStringLiteral("trace.txt")), runtime.path());
            // Only runs that ended cleanly and left marks are kept, which is what lets report use
            // runs.front().
            if (r.ok && !r.marks.empty())
                results.push_back(std::move(r));
        }
        if (results.empty()) {
            out << "\n" << s.title << ": no run reached the ordering screen" << Qt::endl;
            continue;
        }
        report(s, results);
    }
    return 0;
}
