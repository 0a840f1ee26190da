// What a screen reader reads of the kiosk over AT-SPI. The test starts a D-Bus session bus of
// its own, the accessibility bus and its registry (at-spi2-core) on it, an X server (Xvfb) and
// the built kiosk on a copy of the demo store with Qt's AT-SPI bridge on, and reads the tree
// over D-Bus as Orca would: every control shown on the first screen, and on the payment chooser
// reached by pressing controls through AT-SPI's own actions, has a name and a control's role.
// The program exits with 77 (a skip for CTest), saying why, where those programs are missing.
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"

#include "core/settings/IniFile.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

}

QT_BEGIN_NAMESPACE
// A list of texts in a failure message, one a line.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << "\n" << l.join(QLatin1Char('\n')).toStdString();
}
QT_END_NAMESPACE

namespace {

// An accessible object: the bus name of its application and its object path.
struct Ref
{
    QString service;
    QDBusObjectPath path;
};

} // namespace

Q_DECLARE_METATYPE(Ref)

QDBusArgument &operator<<(QDBusArgument &a, const Ref &r)
{
    a.beginStructure();
    a << r.service << r.path;
    a.endStructure();
    return a;
}

const QDBusArgument &operator>>(const QDBusArgument &a, Ref &r)
{
    a.beginStructure();
    a >> r.service >> r.path;
    a.endStructure();
    return a;
}

namespace {

constexpr int kCallMs = 10000; // one D-Bus call; a kiosk busy starting up may be slow to answer

// AT-SPI's state bits (AtspiStateType).
constexpr int kStateFocusable = 11, kStateSelected = 23, kStateSensitive = 24, kStateShowing = 25;

// The roles a customer acts on.
const QStringList kControlRoles = {
    QStringLiteral("push button"),  QStringLiteral("toggle button"), QStringLiteral("check box"),
    QStringLiteral("radio button"), QStringLiteral("page tab"),      QStringLiteral("menu item"),
    QStringLiteral("combo box"),    QStringLiteral("entry"),         QStringLiteral("spin button"),
    QStringLiteral("slider"),       QStringLiteral("list item"),     QStringLiteral("link")};

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

QString findProgram(const QString &name, const QStringList &folders = {})
{
    for (const QString &f : folders)
        if (QFileInfo(f + QLatin1Char('/') + name).isExecutable())
            return f + QLatin1Char('/') + name;
    return QStandardPaths::findExecutable(name);
}

// The folders at-spi2-core keeps its programs in on the distributions we know.
const QStringList kAtspiFolders = {QStringLiteral("/usr/libexec"), QStringLiteral("/usr/lib/at-spi2-core"),
                                   QStringLiteral("/usr/lib/at-spi2"), QStringLiteral("/usr/libexec/at-spi2")};

// Empty when everything the test starts is installed, else what is missing.
QString missingPrograms()
{
    QStringList missing;
    if (findProgram(QStringLiteral("dbus-daemon")).isEmpty())
        missing << QStringLiteral("dbus-daemon (package dbus-daemon)");
    if (findProgram(QStringLiteral("at-spi-bus-launcher"), kAtspiFolders).isEmpty()
        || findProgram(QStringLiteral("at-spi2-registryd"), kAtspiFolders).isEmpty())
        missing << QStringLiteral("at-spi-bus-launcher and at-spi2-registryd (package at-spi2-core)");
    if (findProgram(QStringLiteral("Xvfb")).isEmpty())
        missing << QStringLiteral("Xvfb (package xvfb)");
    if (!QFileInfo(kioskBinaryDir() + QStringLiteral("/bin/kiosk")).isExecutable())
        missing << QStringLiteral("the built kiosk");
    return missing.join(QStringLiteral(", "));
}

quint16 unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A program started in a process group of its own, so that what it starts in turn (the
// accessibility bus, the registry) ends with it: the group is sent SIGTERM, then SIGKILL.
class Group
{
public:
    Group()
    {
        m_process.setChildProcessModifier([] { ::setsid(); });
    }
    ~Group() { stop(); }
    QProcess &process() { return m_process; }
    bool start(const QString &program, const QStringList &args, const QProcessEnvironment &env)
    {
        m_process.setProcessEnvironment(env);
        m_process.start(program, args);
        return m_process.waitForStarted(10000);
    }
    // Waits until its standard output holds a full line; that line.
    QString firstLine(std::chrono::milliseconds limit)
    {
        waitUntil([&] { return m_out.contains('\n') || m_process.state() == QProcess::NotRunning; }, limit);
        return QString::fromUtf8(m_out.left(m_out.indexOf('\n'))).trimmed();
    }
    void collect() { m_out += m_process.readAllStandardOutput(); }
    void stop()
    {
        const qint64 pid = m_process.processId();
        if (pid <= 0 || m_process.state() == QProcess::NotRunning) {
            m_process.waitForFinished(0);
            return;
        }
        ::kill(-pid_t(pid), SIGTERM);
        if (!m_process.waitForFinished(5000)) {
            ::kill(-pid_t(pid), SIGKILL);
            m_process.waitForFinished(5000);
        }
        ::kill(-pid_t(pid), SIGKILL); // what the leader left behind
    }

private:
    QProcess m_process;
    QByteArray m_out;
};

QDBusMessage call(QDBusConnection &bus, const Ref &r, const QString &interface, const QString &method,
                  const QVariantList &args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(r.service, r.path.path(), interface, method);
    m.setArguments(args);
    return bus.call(m, QDBus::Block, kCallMs);
}

template <typename T> T first(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return T();
    return qdbus_cast<T>(reply.arguments().first());
}

// One accessible as a screen reader gets it.
struct Node
{
    Ref ref;
    QString name, role, window;
    QList<uint> state;
    QStringList actions;
    int depth = 0;
    bool has(int bit) const
    {
        const int word = bit / 32;
        return word < state.size() && (state[word] >> (bit % 32)) & 1u;
    }
    QString line() const
    {
        return QStringLiteral("%1%2 \"%3\"%4%5")
            .arg(QString(depth * 2, QLatin1Char(' ')), role, name,
                 has(kStateShowing) ? (has(kStateSelected) ? QStringLiteral(" (selected)") : QString())
                                    : QStringLiteral(" (hidden)"),
                 actions.isEmpty() ? QString()
                                   : QStringLiteral(" [") + actions.join(QLatin1Char(',')) + QLatin1Char(']'));
    }
};

Node readNode(QDBusConnection &bus, const Ref &r, int depth)
{
    Node n;
    n.ref = r;
    n.depth = depth;
    const QDBusMessage name = call(bus, r, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                   {kAccessible, QStringLiteral("Name")});
    if (name.type() == QDBusMessage::ReplyMessage && !name.arguments().isEmpty())
        n.name = name.arguments().first().value<QDBusVariant>().variant().toString();
    n.role = first<QString>(call(bus, r, kAccessible, QStringLiteral("GetRoleName")));
    n.state = first<QList<uint>>(call(bus, r, kAccessible, QStringLiteral("GetState")));
    const QStringList interfaces = first<QStringList>(call(bus, r, kAccessible, QStringLiteral("GetInterfaces")));
    if (interfaces.contains(QStringLiteral("org.a11y.atspi.Action"))) {
        const QDBusMessage count =
            call(bus, r, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                 {QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("NActions")});
        const int actions =
            count.arguments().isEmpty() ? 0 : count.arguments().first().value<QDBusVariant>().variant().toInt();
        for (int i = 0; i < actions; ++i)
            n.actions << first<QString>(
                call(bus, r, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetName"), {i}));
    }
    return n;
}

QList<Ref> childrenOf(QDBusConnection &bus, const Ref &r)
{
    return first<QList<Ref>>(call(bus, r, kAccessible, QStringLiteral("GetChildren")));
}

// The tree under r, depth first; what is not shown is listed without what lies under it (a
// screen reader does not go there).
void walk(QDBusConnection &bus, const Ref &r, int depth, const QString &window, QList<Node> &out)
{
    Node n = readNode(bus, r, depth);
    n.window = window.isEmpty() && depth == 1 ? n.name : window;
    const bool showing = n.has(kStateShowing);
    const QString w = n.window;
    out.append(std::move(n));
    if (!showing && depth > 0)
        return;
    for (const Ref &c : childrenOf(bus, r))
        walk(bus, c, depth + 1, w, out);
}

QString dump(const QList<Node> &nodes)
{
    QString text;
    for (const Node &n : nodes)
        text += n.line() + QLatin1Char('\n');
    return text;
}

class AtspiTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qDBusRegisterMetaType<Ref>();
        qDBusRegisterMetaType<QList<Ref>>();
        ASSERT_TRUE(runtime.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("HOME"), runtime.path());
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));

        // the session bus, on an address of its own (never the machine's bus)
        const QString address = QStringLiteral("unix:path=") + runtime.filePath(QStringLiteral("bus"));
        ASSERT_TRUE(
            sessionBus.start(findProgram(QStringLiteral("dbus-daemon")),
                             {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                              QStringLiteral("--address=") + address, QStringLiteral("--print-address=1")},
                             env));
        QObject::connect(&sessionBus.process(), &QProcess::readyReadStandardOutput, [this] { sessionBus.collect(); });
        ASSERT_FALSE(sessionBus.firstLine(kWaitLimit).isEmpty()) << "the session bus did not start";
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);

        // the accessibility bus; its registry is started by that bus when first asked
        ASSERT_TRUE(launcher.start(findProgram(QStringLiteral("at-spi-bus-launcher"), kAtspiFolders),
                                   {QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1")}, env));
        QDBusConnection session = QDBusConnection::connectToBus(address, QStringLiteral("session"));
        ASSERT_TRUE(session.isConnected()) << qPrintable(session.lastError().message());
        QString a11yAddress;
        ASSERT_TRUE(waitUntil([&] {
            const QDBusMessage reply = session.call(
                QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                               QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
                QDBus::Block, kCallMs);
            a11yAddress = first<QString>(reply);
            return !a11yAddress.isEmpty();
        })) << "no accessibility bus";
        a11y = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(a11yAddress, QStringLiteral("a11y")));
        ASSERT_TRUE(a11y->isConnected()) << qPrintable(a11y->lastError().message());

        // an X server of the kiosk's screen size: Qt's AT-SPI bridge comes with its X platform
        ASSERT_TRUE(xserver.start(findProgram(QStringLiteral("Xvfb")),
                                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                   QStringLiteral("0"), QStringLiteral("1080x1920x24"), QStringLiteral("-nolisten"),
                                   QStringLiteral("tcp")},
                                  env));
        QObject::connect(&xserver.process(), &QProcess::readyReadStandardOutput, [this] { xserver.collect(); });
        const QString display = xserver.firstLine(kWaitLimit);
        ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
        env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + display);
        kioskEnv = env;
    }

    void TearDown() override
    {
        kiosk.stop();
        a11y.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("a11y"));
        QDBusConnection::disconnectFromBus(QStringLiteral("session"));
        xserver.stop();
        launcher.stop();
        sessionBus.stop();
    }

    // A copy of the demo store, as scripts/run makes it, with no device, download or idle movie.
    void makeStore()
    {
        const QDir demo(kioskSourceDir() + QStringLiteral("/demo"));
        for (const QString &name : demo.entryList(QStringList{QStringLiteral("*.ini")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(demo.filePath(name), folder.file(name)));
        for (const QString &script : {QStringLiteral("demo-store"), QStringLiteral("make-pictures")}) {
            QProcess make;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("BUILD_DIR"), kioskBinaryDir());
            make.setProcessEnvironment(env);
            make.setProcessChannelMode(QProcess::MergedChannels);
            make.start(kioskSourceDir() + QStringLiteral("/scripts/") + script, {folder.path()});
            ASSERT_TRUE(make.waitForFinished(120000)) << qPrintable(script);
            ASSERT_EQ(make.exitCode(), 0) << qPrintable(script) << ": " << make.readAll().toStdString();
        }
        const struct
        {
            const char *file, *section, *key, *value;
        } settings[] = {{"Morvent.ini", "Morvent", "GMZNO", ""},
                        {"KIOSK.ini", "대기화면설정", "WaitDisplayType", "0"},
                        {"KIOSK.ini", "기타설정", "useVORLA", "0"},
                        {"KIOSK.ini", "기타설정", "CASH_MACHINE_TYPE", "1"}};
        for (const auto &s : settings) {
            IniFile ini(folder.file(QString::fromLatin1(s.file)));
            ini.writeString(QString::fromUtf8(s.section), QString::fromUtf8(s.key), QString::fromUtf8(s.value));
            ASSERT_TRUE(ini.save());
        }
    }

    void startKiosk()
    {
        QProcessEnvironment env = kioskEnv;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.insert(QStringLiteral("KIOSK_PG_PATH"), folder.path());
        env.insert(QStringLiteral("KIOSK_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("KIOSK_TEST_MSGBOX"), QStringLiteral("OK"));
        // it never outlives a test that went wrong
        env.insert(QStringLiteral("KIOSK_EXIT_AFTER_MS"), QStringLiteral("240000"));
        env.insert(QStringLiteral("KIOSK_CASH_PORT"), QString::number(unusedPort()));
        env.insert(QStringLiteral("KIOSK_NOTICE_PORT"), QString::number(unusedPort()));
        env.insert(QStringLiteral("KIOSK_KITPRN_PORT"), QString::number(unusedPort()));
        for (const char *name : {"KIOSK_TEST_TOUCHES", "KIOSK_KILL_AT", "KIOSK_SCREENSHOT"})
            env.remove(QString::fromLatin1(name));
        kiosk.process().setProcessChannelMode(QProcess::MergedChannels);
        ASSERT_TRUE(kiosk.start(kioskBinaryDir() + QStringLiteral("/bin/kiosk"), {}, env));
        ASSERT_TRUE(waitUntil([&] { return folder.todaysLog().contains(QStringLiteral("main window shown")); }, 120s))
            << folder.todaysLog().right(2000).toStdString();
    }

    // The kiosk's application on the accessibility bus (its process's), once the registry lists it.
    Ref application()
    {
        const Ref registry{QStringLiteral("org.a11y.atspi.Registry"),
                           QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
        Ref app;
        waitUntil([&] {
            seen.clear();
            for (const Ref &r : childrenOf(*a11y, registry)) {
                seen << readNode(*a11y, r, 0).name;
                const QDBusMessage pid =
                    a11y->call(QDBusMessage::createMethodCall(
                                   QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                   QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"))
                                   << r.service,
                               QDBus::Block, kCallMs);
                if (first<uint>(pid) == uint(kiosk.process().processId()))
                    app = r;
            }
            return !app.service.isEmpty();
        });
        return app;
    }

    // The tree of the shown window whose name is `window` (any shown window when empty).
    QList<Node> windowTree(const Ref &app, const std::function<bool(const Node &)> &which)
    {
        for (const Ref &w : childrenOf(*a11y, app)) {
            const Node top = readNode(*a11y, w, 1);
            if (top.has(kStateShowing) && which(top)) {
                QList<Node> nodes;
                walk(*a11y, w, 1, QString(), nodes);
                return nodes;
            }
        }
        return {};
    }

    // Presses a control through AT-SPI's action, as a screen reader does. Not waited for: the
    // press may open a modal window, whose loop answers the call only when it closes.
    void press(const Node &n)
    {
        const int index = int(n.actions.indexOf(QStringLiteral("Press")));
        ASSERT_GE(index, 0) << qPrintable(n.line());
        QDBusMessage m = QDBusMessage::createMethodCall(
            n.ref.service, n.ref.path.path(), QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"));
        m << index;
        a11y->asyncCall(m, kCallMs);
    }

    QTemporaryDir runtime;
    TestProgramFolder folder;
    Group sessionBus, launcher, xserver, kiosk;
    std::unique_ptr<QDBusConnection> a11y;
    QProcessEnvironment kioskEnv;
    QStringList seen; // the applications the registry listed
};

// Controls shown without a name, or without a control's role though they can be pressed.
QStringList faults(const QList<Node> &nodes)
{
    QStringList out;
    for (const Node &n : nodes) {
        if (!n.has(kStateShowing) || n.depth <= 1)
            continue;
        const bool control = kControlRoles.contains(n.role);
        // (every widget that takes the focus offers "SetFocus", a list's rows "Toggle" (their
        // selection): neither is a control the customer presses)
        const bool pressable = n.actions.contains(QStringLiteral("Press"));
        if ((control || pressable) && n.name.trimmed().isEmpty())
            out << QStringLiteral("no name: ") + n.line().trimmed();
        if (pressable && !control)
            out << QStringLiteral("pressable without a control's role: ") + n.line().trimmed();
        if (control && n.state.isEmpty())
            out << QStringLiteral("no state: ") + n.line().trimmed();
        // a screen reader lands on whatever takes the focus, and has nothing to say of it
        // unnamed (a list's empty cell excepted: it is read with its row)
        const bool cell = n.role == QLatin1String("tree item") || n.role == QLatin1String("table cell");
        if (!control && !cell && n.has(kStateFocusable) && n.name.trimmed().isEmpty())
            out << QStringLiteral("focusable without a name: ") + n.line().trimmed();
    }
    return out;
}

// Controls a screen reader still finds though they are not shown (a tile drawn over again).
QStringList hiddenControls(const QList<Node> &nodes, const QStringList &names)
{
    QStringList out;
    for (const Node &n : nodes)
        if (!n.has(kStateShowing) && kControlRoles.contains(n.role) && names.contains(n.name))
            out << n.line().trimmed();
    return out;
}

const Node *named(const QList<Node> &nodes, const QString &role, const QString &name)
{
    for (const Node &n : nodes)
        if (n.role == role && n.name.startsWith(name) && n.has(kStateShowing))
            return &n;
    return nullptr;
}

} // namespace

TEST_F(AtspiTree, TheFirstScreenAndThePaymentChooserNameEveryControlWithItsRole)
{
    makeStore();
    if (HasFatalFailure())
        return;
    startKiosk();
    if (HasFatalFailure())
        return;
    const Ref app = application();
    ASSERT_FALSE(app.service.isEmpty()) << "the kiosk never reached the registry; it lists: "
                                        << seen.join(QLatin1Char(',')).toStdString() << "\n"
                                        << kiosk.process().readAll().right(3000).toStdString();

    // the first screen: its controls named as the screen shows them, the group on view selected
    QList<Node> first;
    ASSERT_TRUE(waitUntil([&] {
        first = windowTree(app, [](const Node &) { return true; });
        return named(first, QStringLiteral("push button"), QStringLiteral("결제하기"));
    })) << qPrintable(dump(first));
    EXPECT_EQ(faults(first), QStringList()) << qPrintable(dump(first));
    for (const char *name : {"쉬운 주문", "김치찌개 9,000원", "직원호출", "English", "처음으로", "전체취소"})
        EXPECT_TRUE(named(first, QStringLiteral("push button"), QString::fromUtf8(name))) << name << "\n"
                                                                                          << qPrintable(dump(first));
    const Node *group = named(first, QStringLiteral("push button"), QStringLiteral("찌개·탕"));
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->has(kStateSelected)) << qPrintable(dump(first));
    EXPECT_TRUE(group->has(kStateSensitive));
    EXPECT_FALSE(named(first, QStringLiteral("push button"), QStringLiteral("면류"))->has(kStateSelected));

    // an item and the pay key pressed as a screen reader presses them; eat here, then the chooser
    press(*named(first, QStringLiteral("push button"), QStringLiteral("김치찌개 9,000원")));
    QList<Node> after;
    ASSERT_TRUE(waitUntil([&] {
        after = windowTree(app, [](const Node &) { return true; });
        return named(after, QStringLiteral("label"), QStringLiteral("9,000"));
    })) << qPrintable(dump(after));
    press(*named(after, QStringLiteral("push button"), QStringLiteral("결제하기")));
    auto windowWith = [&](const QString &button) {
        QList<Node> tree;
        waitUntil([&] {
            tree = windowTree(app, [&](const Node &w) { return w.name != QLatin1String("KIOSK"); });
            if (!named(tree, QStringLiteral("push button"), button))
                tree.clear();
            return !tree.isEmpty();
        });
        return tree;
    };
    const QList<Node> takeout = windowWith(QStringLiteral("매장"));
    ASSERT_FALSE(takeout.isEmpty()) << qPrintable(dump(windowTree(app, [](const Node &) { return true; })));
    EXPECT_EQ(faults(takeout), QStringList()) << qPrintable(dump(takeout));
    EXPECT_TRUE(named(takeout, QStringLiteral("push button"), QStringLiteral("포장"))) << qPrintable(dump(takeout));
    press(*named(takeout, QStringLiteral("push button"), QStringLiteral("매장")));

    const QList<Node> chooser = windowWith(QStringLiteral("이전"));
    ASSERT_FALSE(chooser.isEmpty()) << qPrintable(dump(windowTree(app, [](const Node &) { return true; })));
    EXPECT_EQ(faults(chooser), QStringList()) << qPrintable(dump(chooser));
    for (const char *name : {"현금", "카드"})
        EXPECT_TRUE(named(chooser, QStringLiteral("push button"), QString::fromUtf8(name)))
            << name << "\n"
            << qPrintable(dump(chooser));
    // the store has no points service: the key lies under a white cover, out of touch and
    // out of the keypad's reach, so a screen reader does not offer it either
    EXPECT_FALSE(named(chooser, QStringLiteral("push button"), QStringLiteral("포인트/쿠폰")))
        << qPrintable(dump(chooser));

    // back to the order, then the same in English
    press(*named(chooser, QStringLiteral("push button"), QStringLiteral("이전")));
    QList<Node> english;
    ASSERT_TRUE(waitUntil(
        [&] {
            english = windowTree(app, [](const Node &) { return true; });
            return windowWith(QStringLiteral("이전")).isEmpty()
                   && named(english, QStringLiteral("push button"), QStringLiteral("English"));
        },
        60s))
        << qPrintable(dump(english));
    QStringList korean; // the names of the Korean screen's controls
    for (const Node &n : english)
        if (n.has(kStateShowing) && kControlRoles.contains(n.role) && n.name != QLatin1String("English")
            && n.name != QLatin1String("한국어"))
            korean << n.name;
    press(*named(english, QStringLiteral("push button"), QStringLiteral("English")));
    ASSERT_TRUE(waitUntil([&] {
        english = windowTree(app, [](const Node &) { return true; });
        return named(english, QStringLiteral("push button"), QStringLiteral("Easy order"));
    })) << qPrintable(dump(english));
    EXPECT_EQ(faults(english), QStringList()) << qPrintable(dump(english));
    // the Korean tiles are gone from the tree, not left in it hidden
    EXPECT_EQ(hiddenControls(english, korean), QStringList()) << qPrintable(dump(english));
    // the screen built again in English: its group keys are keys still, the one on view selected
    const Node *soups = named(english, QStringLiteral("push button"), QStringLiteral("Stews & Soups"));
    ASSERT_TRUE(soups) << qPrintable(dump(english));
    EXPECT_TRUE(soups->has(kStateSelected));
    for (const char *name : {"Easy order", "Kimchi Stew 9,000 won", "Staff call", "한국어"})
        EXPECT_TRUE(named(english, QStringLiteral("push button"), QString::fromUtf8(name)))
            << name << "\n"
            << qPrintable(dump(english));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString missing = missingPrograms();
    if (!missing.isEmpty()) {
        std::printf("SKIPPED: the AT-SPI test needs %s\n", qPrintable(missing));
        return 77;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
