// kiosk.service as installed, run under cage on a headless output: grim sees the kiosk's first
// screen; a supervisor standing in for systemd starts the session again after each end by the
// unit's restart rule; the kiosk killed (SIGKILL) right after it stored an order, and killed
// again from outside, comes back and the order is paid once; the unit's stop command ends the
// kiosk through its own shutdown. The program exits with 77 (a skip for CTest) where cage
// cannot run.
#include "core/widgets/ScreenServices.h"
#include "InstalledLayout.h"

#include "core/settings/IniFile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <memory>
#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TestPaths.h"
#include "support/WaitUntil.h"

namespace {

// Every wait on the session: a start of cage and the kiosk takes seconds, far longer on a busy machine.
constexpr std::chrono::minutes kSessionWait{2};

const QString kLocalServer = kioskBinaryDir() + QStringLiteral("/bin/localserver");

quint16 unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The user the session runs as: cage refuses to run as root, so root runs it as nobody.
struct SessionUser
{
    QStringList prefix; // runs a command as that user
    uint uid = 0;
    uint gid = 0;
    QString problem;

    SessionUser()
    {
        uid = ::getuid();
        gid = ::getgid();
        if (::geteuid() != 0)
            return;
        const passwd *nobody = ::getpwnam("nobody");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (!nobody || setpriv.isEmpty()) {
            problem = QStringLiteral("running as root without the user nobody or setpriv to run cage as");
            return;
        }
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        prefix = {setpriv, QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid),
                  QStringLiteral("--clear-groups"), QStringLiteral("--")};
    }
    // Hands a folder (and what is in it) to the session user.
    bool own(const QString &path) const
    {
        if (::geteuid() != 0)
            return true;
        return runToEnd(QStringLiteral("chown"),
                        {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(uid).arg(gid), path},
                        QProcessEnvironment::systemEnvironment(), 60000)
               == 0;
    }
    int run(const QStringList &command, const QProcessEnvironment &env, int timeoutMs, QByteArray *out = nullptr) const
    {
        const QStringList all = prefix + command;
        return runToEnd(all.first(), all.mid(1), env, timeoutMs, out);
    }
};

// What cage needs on a headless output, with a runtime folder of the session user's own.
QProcessEnvironment headlessEnvironment(const QString &runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : env.keys())
        if (name.startsWith(QLatin1String("KIOSK_")) || name.startsWith(QLatin1String("WLR_")))
            env.remove(name);
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("HOME"), runtime);
    return env;
}

// The Wayland socket cage made in the runtime folder.
QString waylandSocket(const QString &runtime)
{
    const QStringList names = QDir(runtime).entryList({QStringLiteral("wayland-*")}, QDir::System);
    for (const QString &n : names)
        if (!n.endsWith(QLatin1String(".lock")))
            return n;
    return {};
}

// Empty when cage can show a picture to grim here, else why not.
QString cageCannotRun()
{
    for (const char *program : {"cage", "grim", "Xwayland"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            return QStringLiteral("%1 is not installed (packages cage, grim, xwayland)")
                .arg(QString::fromLatin1(program));
    const SessionUser user;
    if (!user.problem.isEmpty())
        return user.problem;
    QTemporaryDir runtime;
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    if (!runtime.isValid() || !user.own(runtime.path()))
        return QStringLiteral("no runtime folder for the session user");
    const QString picture = runtime.filePath(QStringLiteral("probe.png"));
    QByteArray out;
    const int rc = user.run({QStringLiteral("cage"), QStringLiteral("--"), QStringLiteral("grim"), picture},
                            headlessEnvironment(runtime.path()), 60000, &out);
    if (rc != 0 || QImage(picture).isNull())
        return QStringLiteral("cage cannot show a picture to grim here (exit %1): %2")
            .arg(rc)
            .arg(QString::fromLocal8Bit(out.right(800)).trimmed());
    return {};
}

// The kiosk among cage's children (0 when it does not run).
pid_t kioskOf(qint64 cage)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(cage));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &pid : children.readAll().split(' ')) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid.trimmed())));
        if (!pid.trimmed().isEmpty() && comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "kiosk")
            return pid_t(pid.trimmed().toLongLong());
    }
    return 0;
}

// Restart=always with RestartSec=: starts the command again that long after each end, until
// stopped. Start n (from 1) gets the test hooks of hooks[n-1] in its environment.
class Supervisor
{
public:
    Supervisor(QStringList command, QProcessEnvironment env, int restartMs, QList<QStringList> hooks)
        : m_command(std::move(command))
        , m_env(std::move(env))
        , m_restartMs(restartMs)
        , m_hooks(std::move(hooks))
    {
    }
    ~Supervisor()
    {
        m_stopping = true;
        if (m_process && m_process->state() != QProcess::NotRunning) {
            if (const pid_t kiosk = kioskOf(m_process->processId()))
                ::kill(kiosk, SIGKILL);
            m_process->kill();
            m_process->waitForFinished(10000);
        }
    }
    void start()
    {
        QProcessEnvironment env = m_env;
        if (m_starts < m_hooks.size())
            for (const QString &hook : m_hooks[m_starts])
                env.insert(hook.section(QLatin1Char('='), 0, 0), hook.section(QLatin1Char('='), 1));
        ++m_starts;
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(env);
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(m_process.get(), &QProcess::finished, &m_guard, [this](int code, QProcess::ExitStatus status) {
            m_lastExit = status == QProcess::NormalExit ? code : -1;
            if (!m_stopping)
                QTimer::singleShot(m_restartMs, &m_guard, [this] {
                    if (!m_stopping)
                        start();
                });
        });
        // without the headless output's complaint at each frame
        QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, &m_guard, [this] {
            for (const QByteArray &line : m_process->readAll().split('\n'))
                if (!line.isEmpty() && !line.contains("Basic output test failed"))
                    m_output += line + '\n';
        });
        m_process->start(m_command.first(), m_command.mid(1));
    }
    // No start after the current one ends (systemctl stop).
    void stop() { m_stopping = true; }
    int starts() const { return m_starts; }
    bool running() const { return m_process && m_process->state() == QProcess::Running; }
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    int lastExit() const { return m_lastExit; }
    // The end of what the sessions printed.
    std::string output() const { return QString::fromLocal8Bit(m_output.right(3000)).toStdString(); }

private:
    QStringList m_command;
    QProcessEnvironment m_env;
    int m_restartMs;
    QList<QStringList> m_hooks;
    std::unique_ptr<QProcess> m_process;
    int m_starts = 0;
    bool m_stopping = false;
    int m_lastExit = -2;
    QByteArray m_output;
    QObject m_guard; // the restart timers go with the supervisor
};

// The share of pixels of the picture grim took that match the kiosk's own picture of its
// window, placed at the output's top left; 0 when they do not overlap.
double matchingShare(const QImage &screen, const QImage &window)
{
    const int w = qMin(screen.width(), window.width());
    const int h = qMin(screen.height(), window.height());
    if (w <= 0 || h <= 0)
        return 0;
    const QImage a = screen.convertToFormat(QImage::Format_RGB32);
    const QImage b = window.convertToFormat(QImage::Format_RGB32);
    qint64 same = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            same += qAbs(qRed(p) - qRed(q)) <= 8 && qAbs(qGreen(p) - qGreen(q)) <= 8 && qAbs(qBlue(p) - qBlue(q)) <= 8;
        }
    return double(same) / (double(w) * h);
}

int distinctColours(const QImage &picture)
{
    QSet<QRgb> colours;
    const QImage p = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < p.height(); y += 4)
        for (int x = 0; x < p.width(); x += 4)
            colours.insert(p.pixel(x, y));
    return int(colours.size());
}

// Read through isql-fb in a process of its own, once no kiosk has the file open.
int count(const QString &database, const QString &lockFolder, const QString &sql)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD_LOCK"), lockFolder);
    QProcess isql;
    isql.setProcessEnvironment(env);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                           QStringLiteral("-password"), QStringLiteral("masterkey"), database});
    if (!isql.waitForStarted(int(kWaitLimit.count())))
        return -1;
    isql.write(("SET HEADING OFF; " + sql + "; QUIT;\n").toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(int(kWaitLimit.count()));
    bool ok = false;
    const int n = QString::fromUtf8(isql.readAllStandardOutput()).trimmed().toInt(&ok);
    return ok ? n : -1;
}

void set(const QString &file, const QString &section, const QString &key, const QString &value)
{
    IniFile ini(file);
    ini.writeString(section, key, value);
    ASSERT_TRUE(ini.save()) << file.toStdString();
}

TEST(CageSession, FirstScreenUnderCageAndAKilledKioskComesBackWithItsOrder)
{
    InstalledLayout layout;
    QString error;
    ASSERT_TRUE(layout.install(&error)) << error.toStdString();
    const SessionUser user;
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    ::chmod(QFile::encodeName(work.path()).constData(), 0755);
    const QString store = work.filePath(QStringLiteral("store"));
    const QString runtime = work.filePath(QStringLiteral("run"));
    const QString lock = work.filePath(QStringLiteral("lock"));
    for (const QString &folder : {store, runtime, lock})
        ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(runtime).constData(), 0700);

    // The program folder as the package makes it, as the session's user. The engine's common
    // lock folder may belong to another user here: the session's processes share one of their own.
    QProcessEnvironment base = headlessEnvironment(runtime);
    base.insert(QStringLiteral("FIREBIRD_LOCK"), lock);
    ASSERT_TRUE(user.own(work.path()));
    QByteArray out;
    ASSERT_EQ(user.run({layout.path(QStringLiteral("/usr/lib/kiosk/make-store")), store}, base, 300000, &out), 0)
        << out.toStdString();
    // A cash machine that takes one 10,000-won note for the 9,000-won order and pays out 1,000.
    set(store + QStringLiteral("/KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("CASH_MACHINE_TYPE"),
        QStringLiteral("1"));
    set(store + QStringLiteral("/KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("TAKEOUT_OPTION"),
        QStringLiteral("1"));
    set(store + QStringLiteral("/KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("dspCashR"),
        QStringLiteral("1"));
    set(store + QStringLiteral("/KIOSK.ini"), QStringLiteral("기타설정"), QStringLiteral("useVORLA"),
        QStringLiteral("0"));
    set(store + QStringLiteral("/Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("VanGB"),
        QStringLiteral("3"));
    set(store + QStringLiteral("/Morvent.ini"), QStringLiteral("Morvent"), QStringLiteral("GMZNO"), QString());
    set(store + QStringLiteral("/Servers.ini"), QStringLiteral("KIOSK"), QStringLiteral("CashReplyWaitMs"),
        QStringLiteral("5000"));
    ASSERT_TRUE(user.own(store));
    const QString script = work.filePath(QStringLiteral("cash.txt"));
    const QString record = work.filePath(QStringLiteral("cash-record.txt"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("$01\t$01,1,0,\\r\\n\n$02\t$02,9,0,0,0,0,0,0,0,1,\\r\\n\n$04\t$04,8,0,1000,1000,0,0,1,\\r\\n\n"
                "$05\t$05,1,0,\\r\\n\n");
    }
    const quint16 cashPort = unusedPort();
    QProcess cash;
    cash.setProcessChannelMode(QProcess::MergedChannels);
    cash.start(kLocalServer, {QStringLiteral("--port"), QString::number(cashPort), QStringLiteral("--script"), script,
                              QStringLiteral("--record"), record});
    ASSERT_TRUE(cash.waitForStarted(int(kWaitLimit.count())));
    ASSERT_TRUE(waitUntil([&] { return cash.readAll().contains("listening"); }));

    // The unit as installed: its command, environment, restart rule and stop command.
    UnitFile unit;
    ASSERT_TRUE(unit.read(layout.path(QStringLiteral("/usr/lib/systemd/system/kiosk.service"))));
    ASSERT_EQ(unit.value(QStringLiteral("Restart")), QStringLiteral("always"));
    bool ok = false;
    const int restartMs = int(unit.value(QStringLiteral("RestartSec")).toDouble(&ok) * 1000);
    ASSERT_TRUE(ok) << "RestartSec is not in plain seconds";
    QStringList command;
    for (const QString &word : unit.words(QStringLiteral("ExecStart")))
        command << layout.resolve(word);
    QProcessEnvironment env = base;
    for (const QString &assignment : unit.environment())
        env.insert(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));
    // the unit's lock folder is its run-time folder under /run, which systemd makes: the test's
    // own stands in for it
    ASSERT_TRUE(env.value(QStringLiteral("FIREBIRD_LOCK")).startsWith(QStringLiteral("/run/")));
    env.insert(QStringLiteral("FIREBIRD_LOCK"), lock);
    env.insert(QStringLiteral("KIOSK_PG_PATH"), store);
    env.insert(QStringLiteral("KIOSK_TEST_MSGBOX"), QStringLiteral("OK"));
    env.insert(QStringLiteral("KIOSK_CASH_PORT"), QString::number(cashPort));
    env.insert(QStringLiteral("KIOSK_NOTICE_PORT"), QString::number(unusedPort()));
    env.insert(QStringLiteral("KIOSK_KITPRN_PORT"), QString::number(unusedPort()));

    const QString kioskPicture = runtime + QStringLiteral("/kiosk.png");
    Supervisor session(user.prefix + command, env, restartMs,
                       {// the first item, the pay button, cash; killed once the order is stored
                        {QStringLiteral("KIOSK_TEST_TOUCHES=1500:hint:F_MENU#1;500:imPAYMENT;1200:Image2"),
                         QStringLiteral("KIOSK_KILL_AT=order.commit")},
                        // the kiosk's own picture of the window it has in front
                        {QStringLiteral("KIOSK_TEST_TOUCHES=2000:shot:") + kioskPicture},
                        // the resumed order paid in cash
                        {QStringLiteral("KIOSK_TEST_TOUCHES=2500:imPAYMENT;1200:Image2")}});
    const auto log = [&] { return kioskLog(store); };
    session.start();

    // 1. killed by itself (SIGKILL) right after the order was stored
    ASSERT_TRUE(waitUntil([&] { return log().contains(QStringLiteral("killed after order.commit")); }, kSessionWait))
        << log().right(3000).toStdString() << session.output();

    // 2. back by itself; grim sees what the kiosk drew
    ASSERT_TRUE(waitUntil(
        [&] { return session.starts() == 2 && log().contains(QStringLiteral("shot %1 saved").arg(kioskPicture)); },
        kSessionWait))
        << log().right(3000).toStdString() << session.output();
    QProcessEnvironment grimEnv = base;
    grimEnv.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandSocket(runtime));
    const QString screenPicture = runtime + QStringLiteral("/screen.png");
    ASSERT_EQ(user.run({QStringLiteral("grim"), screenPicture}, grimEnv, 60000, &out), 0) << out.toStdString();
    const QImage screen(screenPicture), window(kioskPicture);
    ASSERT_FALSE(screen.isNull());
    ASSERT_EQ(window.size(), QSize(1080, 1920));
    EXPECT_GT(distinctColours(window), 50) << "the kiosk's first screen is nearly blank";
    const double share = matchingShare(screen, window);
    EXPECT_GT(share, 0.98) << "grim does not see the kiosk's first screen: " << share << " of the pixels match";

    // 3. killed from outside, back by itself, the order paid
    const qint64 cage = session.pid();
    const pid_t kiosk = kioskOf(cage);
    ASSERT_GT(kiosk, 0);
    ASSERT_EQ(::kill(kiosk, SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return session.starts() == 3 && session.running(); }, kSessionWait))
        << session.output();
    // paid: the sale saved and the screen cleared for the next customer
    const auto paid = [&] {
        const QString l = log();
        const qsizetype sale = l.indexOf(QStringLiteral("saleSave"), l.lastIndexOf(QStringLiteral("kiosk started")));
        return sale >= 0 && l.indexOf(QStringLiteral("FormClear-END"), sale) > sale;
    };
    ASSERT_TRUE(waitUntil(paid, kSessionWait)) << log().right(3000).toStdString() << session.output();

    // The unit's stop: SIGTERM to the kiosk, cage ends with it; no start after it.
    session.stop();
    QStringList stop;
    for (const QString &word : unit.words(QStringLiteral("ExecStop")))
        stop << (word == QLatin1String("$MAINPID") ? QString::number(session.pid()) : layout.resolve(word));
    // run beside the event loop, which reaps cage when it ends
    QProcess stopping;
    stopping.setProcessEnvironment(base);
    stopping.setProcessChannelMode(QProcess::MergedChannels);
    stopping.start((user.prefix + stop).first(), (user.prefix + stop).mid(1));
    ASSERT_TRUE(waitUntil([&] { return stopping.state() == QProcess::NotRunning && !session.running(); }, kSessionWait))
        << stopping.readAll().toStdString() << session.output();
    EXPECT_EQ(stopping.exitCode(), 0) << stopping.readAll().toStdString();
    EXPECT_EQ(session.lastExit(), 0);
    EXPECT_TRUE(log().trimmed().endsWith(QStringLiteral("kiosk ended"))) << log().right(1000).toStdString();
    EXPECT_EQ(session.starts(), 3);
    EXPECT_EQ(log().count(QStringLiteral("kiosk started")), 3);

    const QString database = store + QStringLiteral("/database/POS");
    EXPECT_EQ(count(database, lock, QStringLiteral("SELECT COUNT(*) FROM HSALETOTAL")), 1)
        << log().right(3000).toStdString();
    EXPECT_EQ(count(database, lock, QStringLiteral("SELECT COUNT(*) FROM HTABLE_SUB")), 0);
    EXPECT_EQ(count(database, lock, QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH_LOG")), 1);
    cash.kill();
    cash.waitForFinished(5000);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installScreenServices();
    const QString why = cageCannotRun();
    if (!why.isEmpty()) {
        std::printf("SKIPPED: %s\n", qPrintable(why));
        return 77;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
