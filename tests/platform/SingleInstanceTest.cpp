#include "platform/SingleInstance.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(SingleInstance, SecondHolderIsRefusedAndLockIsFreedWithTheProcess)
{
    QTemporaryDir dir;
    qputenv("KIOSK_RUNTIME_DIR", dir.path().toLocal8Bit());

    // A child process holds the lock, as a running kiosk would, and waits until told to end.
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        SingleInstance first;
        const char ok = first.acquire() ? '1' : '0';
        (void)!write(fromChild[1], &ok, 1);
        char c;
        (void)!read(toChild[0], &c, 1);
        _exit(0);
    }
    char childOk = 0;
    ASSERT_EQ(read(fromChild[0], &childOk, 1), 1);
    EXPECT_EQ(childOk, '1');

    SingleInstance second;
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(second.heldByAnother());
    EXPECT_TRUE(second.refusal().contains(QStringLiteral("another kiosk"))) << second.refusal().toStdString();

    (void)!write(toChild[1], "x", 1);
    int status = 0;
    waitpid(pid, &status, 0);

    SingleInstance third;
    EXPECT_TRUE(third.acquire());
    qunsetenv("KIOSK_RUNTIME_DIR");
}

TEST(SingleInstance, LockFileOfAnotherUserIsRefused)
{
    if (getuid() != 0)
        GTEST_SKIP() << "making a file of another user needs root";
    QTemporaryDir dir;
    qputenv("KIOSK_RUNTIME_DIR", dir.path().toLocal8Bit());
    SingleInstance probe;
    const QByteArray path = probe.lockPath().toLocal8Bit();
    // Another user made the lock file first, open to everyone.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::chmod(path.constData(), 0666), 0);
    ASSERT_EQ(::chown(path.constData(), 4242, 4242), 0);
    SingleInstance mine;
    EXPECT_FALSE(mine.acquire());
    EXPECT_FALSE(mine.heldByAnother());
    EXPECT_TRUE(mine.refusal().contains(QStringLiteral("not owned by this user"))) << mine.refusal().toStdString();
    // Its own file is taken as before.
    ASSERT_EQ(::chown(path.constData(), getuid(), getgid()), 0);
    EXPECT_TRUE(mine.acquire());
    qunsetenv("KIOSK_RUNTIME_DIR");
}

namespace {
// The environment a start by hand has (no session's runtime folder, no test folder), put back
// at the end.
struct HandStartEnvironment
{
    HandStartEnvironment()
    {
        for (const char *var : kVars) {
            saved.push_back({var, qgetenv(var), qEnvironmentVariableIsSet(var)});
            qunsetenv(var);
        }
    }
    ~HandStartEnvironment()
    {
        for (const auto &[var, value, set] : saved)
            if (set)
                qputenv(var, value);
            else
                qunsetenv(var);
    }
    static constexpr const char *kVars[] = {"KIOSK_RUNTIME_DIR", "XDG_RUNTIME_DIR", "HOME", "TMPDIR"};
    std::vector<std::tuple<const char *, QByteArray, bool>> saved;
};

bool ownedPrivately(const QString &folder)
{
    struct stat st
    {
    };
    return ::lstat(folder.toLocal8Bit().constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
           && (st.st_mode & 077) == 0;
}

const QString kUserRuntime = QStringLiteral("/run/user/") + QString::number(getuid());
} // namespace

// Another local user made the lock file first, in the shared /tmp where the kiosk once kept
// it: a start by hand (no runtime folder) starts all the same, in a folder of its own.
TEST(SingleInstance, APlantedLockFileOfAnotherUserInTmpDoesNotStopAStartByHand)
{
    if (getuid() != 0)
        GTEST_SKIP() << "making a file of another user needs root";
    HandStartEnvironment hand;
    // a name of this test's own, so that no kiosk on this machine is disturbed
    const QString name = QStringLiteral("KioskLockTest%1").arg(getpid());
    const QByteArray planted = QStringLiteral("/tmp/%1.%2.lock").arg(name).arg(getuid()).toLocal8Bit();
    const int fd = ::open(planted.constData(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::chown(planted.constData(), 4242, 4242), 0);
    {
        SingleInstance kiosk(name);
        EXPECT_TRUE(kiosk.acquire()) << kiosk.refusal().toStdString();
        EXPECT_NE(kiosk.lockPath().toLocal8Bit(), planted);
        EXPECT_TRUE(ownedPrivately(QFileInfo(kiosk.lockPath()).path())) << kiosk.lockPath().toStdString();
        // and it still keeps a second one out
        SingleInstance second(name);
        EXPECT_FALSE(second.acquire());
        EXPECT_TRUE(second.heldByAnother());
        if (!kiosk.lockPath().isEmpty()) {
            QFile::remove(kiosk.lockPath());
            if (!QFileInfo(kiosk.lockPath()).path().startsWith(kUserRuntime))
                QDir().rmdir(QFileInfo(kiosk.lockPath()).path());
        }
    }
    ::unlink(planted.constData());
}

// A folder is taken for the lock only when it is this user's and no one else's: a runtime
// folder of another user (runuser keeps the caller's), one open to others or a link is
// passed over for the next; with none left the start stops and says what each one was.
TEST(SingleInstance, OnlyAFolderOfTheUsersOwnHoldsTheLock)
{
    if (getuid() != 0)
        GTEST_SKIP() << "making a folder of another user needs root";
    if (QFileInfo::exists(kUserRuntime))
        GTEST_SKIP() << kUserRuntime.toStdString() << " exists here and would be taken first";
    HandStartEnvironment hand;
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(shared.toLocal8Bit().constData(), 01777), 0); // as /tmp is
    qputenv("TMPDIR", shared.toLocal8Bit());
    const QString fallback = shared + QStringLiteral("/Briola_K-") + QString::number(getuid());
    struct Case
    {
        const char *what;
        uid_t owner;
        mode_t mode;
        bool link;
        bool taken;
    } cases[] = {
        {"its own, 0700", getuid(), 0700, false, true},
        {"another user's", 4242, 0700, false, false},
        {"open to others", getuid(), 0777, false, false},
        {"writable by its group", getuid(), 0770, false, false},
        {"its own, 0755: others may only read", getuid(), 0755, false, true},
        {"a link to a folder of its own", getuid(), 0700, true, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString runtime = dir.filePath(QStringLiteral("runtime%1").arg(++n));
        const QString target = runtime + QStringLiteral("-target");
        ASSERT_TRUE(QDir().mkpath(c.link ? target : runtime));
        if (c.link)
            ASSERT_EQ(::symlink(target.toLocal8Bit().constData(), runtime.toLocal8Bit().constData()), 0);
        const QByteArray real = (c.link ? target : runtime).toLocal8Bit();
        ASSERT_EQ(::chmod(real.constData(), c.mode), 0);
        ASSERT_EQ(::chown(real.constData(), c.owner, 0), 0);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        SingleInstance kiosk;
        EXPECT_TRUE(kiosk.acquire()) << c.what << ": " << kiosk.refusal().toStdString();
        EXPECT_EQ(QFileInfo(kiosk.lockPath()).path(), c.taken ? runtime : fallback) << c.what;
    }

    // The last folder, in the shared temporary folder, made first by another user: no folder
    // is left, and the refusal names each one passed over.
    ASSERT_TRUE(QDir(fallback).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(fallback));
    ASSERT_EQ(::chown(fallback.toLocal8Bit().constData(), 4242, 4242), 0);
    qputenv("XDG_RUNTIME_DIR", dir.filePath(QStringLiteral("runtime2")).toLocal8Bit());
    SingleInstance kiosk;
    EXPECT_FALSE(kiosk.acquire());
    EXPECT_FALSE(kiosk.heldByAnother());
    const QString why = kiosk.refusal();
    EXPECT_TRUE(why.contains(QStringLiteral("no folder of this user's own"))) << why.toStdString();
    EXPECT_TRUE(why.contains(fallback + QStringLiteral(": owned by uid 4242"))) << why.toStdString();
    EXPECT_TRUE(why.contains(dir.filePath(QStringLiteral("runtime2")) + QStringLiteral(": owned by uid 4242")))
        << why.toStdString();
}

// Two kiosks of one user, each given a folder of its own that others may read but not write in,
// hold a lock each: neither falls back to a shared place and refuses the other.
TEST(SingleInstance, KiosksWithFoldersOfTheirOwnOpenForReadingDoNotRefuseEachOther)
{
    HandStartEnvironment hand;
    QTemporaryDir a, b;
    ASSERT_EQ(::chmod(a.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::chmod(b.path().toLocal8Bit().constData(), 0755), 0);
    qputenv("KIOSK_RUNTIME_DIR", a.path().toLocal8Bit());
    SingleInstance first;
    ASSERT_TRUE(first.acquire()) << first.refusal().toStdString();
    EXPECT_EQ(QFileInfo(first.lockPath()).path().toStdString(), a.path().toStdString());
    qputenv("KIOSK_RUNTIME_DIR", b.path().toLocal8Bit());
    SingleInstance second;
    EXPECT_TRUE(second.acquire()) << second.refusal().toStdString();
    EXPECT_EQ(QFileInfo(second.lockPath()).path().toStdString(), b.path().toStdString());
    // each lock still keeps a second kiosk of its own folder out
    SingleInstance third;
    EXPECT_FALSE(third.acquire());
    EXPECT_TRUE(third.heldByAnother());
}

// A runtime folder given by a variable and passed over is logged with the reason, even when a
// later folder holds the lock.
TEST(SingleInstance, AGivenRuntimeFolderPassedOverIsLoggedWithItsReason)
{
    TestProgramFolder program;
    HandStartEnvironment hand;
    QTemporaryDir dir;
    const QString open = dir.filePath(QStringLiteral("open"));
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_EQ(::chmod(open.toLocal8Bit().constData(), 0777), 0);
    ASSERT_EQ(::chmod(home.toLocal8Bit().constData(), 0700), 0);
    qputenv("KIOSK_RUNTIME_DIR", open.toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", missing.toLocal8Bit());
    qputenv("HOME", home.toLocal8Bit());
    const QString name = QStringLiteral("KioskLockTest%1").arg(getpid());
    SingleInstance kiosk(name);
    EXPECT_TRUE(kiosk.acquire()) << kiosk.refusal().toStdString();
    const QString folder = QFileInfo(kiosk.lockPath()).path();
    EXPECT_NE(folder.toStdString(), open.toStdString());
    EXPECT_NE(folder.toStdString(), missing.toStdString());
    const QString log = program.todaysLog();
    EXPECT_TRUE(
        log.contains(QStringLiteral("KIOSK_RUNTIME_DIR %1 passed over: mode 0777, others may write in it").arg(open)))
        << log.toStdString();
    EXPECT_TRUE(log.contains(
        QStringLiteral("XDG_RUNTIME_DIR %1 passed over: %2").arg(missing, QString::fromLocal8Bit(strerror(ENOENT)))))
        << log.toStdString();
    if (!folder.startsWith(kUserRuntime))
        QDir(folder).removeRecursively();
}

// With no folder left, the refusal names every place tried, HOME included, each with the error
// of the call that failed there: a folder that could not be made says why it was not made.
TEST(SingleInstance, ARefusalNamesEveryPlaceTriedWithItsOwnReason)
{
    if (getuid() != 0)
        GTEST_SKIP() << "a home and a temporary folder of another user need root";
    const uid_t other = 4242;
    if (QFileInfo::exists(QStringLiteral("/run/user/%1").arg(other)))
        GTEST_SKIP() << "/run/user/" << other << " exists here and would be taken";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
    const QString open = dir.filePath(QStringLiteral("open"));
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    for (const QString &f : {open, home, tmp})
        ASSERT_TRUE(QDir().mkpath(f));
    // its own runtime folder, open to all; a home and a temporary folder it may not write in
    ASSERT_EQ(::chown(open.toLocal8Bit().constData(), other, other), 0);
    ASSERT_EQ(::chmod(open.toLocal8Bit().constData(), 0777), 0);
    ASSERT_EQ(::chmod(home.toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::chmod(tmp.toLocal8Bit().constData(), 0755), 0);

    // The kiosk runs as that other user, in a child.
    int fromChild[2];
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fromChild[0]);
        if (::setgid(other) != 0 || ::setuid(other) != 0)
            _exit(3);
        ::setenv("KIOSK_RUNTIME_DIR", open.toLocal8Bit().constData(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("HOME", home.toLocal8Bit().constData(), 1);
        ::setenv("TMPDIR", tmp.toLocal8Bit().constData(), 1);
        SingleInstance kiosk;
        const QByteArray why = (kiosk.acquire() ? QStringLiteral("acquired") : kiosk.refusal()).toUtf8();
        (void)!write(fromChild[1], why.constData(), why.size());
        _exit(0);
    }
    ::close(fromChild[1]);
    QByteArray got;
    char buf[512];
    for (ssize_t n; (n = read(fromChild[0], buf, sizeof buf)) > 0;)
        got.append(buf, n);
    ::close(fromChild[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const QString why = QString::fromUtf8(got);
    const QString strings[] = {
        QStringLiteral("KIOSK_RUNTIME_DIR %1: mode 0777, others may write in it").arg(open),
        QStringLiteral("/run/user/%1: %2").arg(other).arg(QString::fromLocal8Bit(strerror(ENOENT))),
        QStringLiteral("HOME %1: owned by uid 0").arg(home),
        QStringLiteral("%1/Briola_K-%2: not made: %3")
            .arg(tmp)
            .arg(other)
            .arg(QString::fromLocal8Bit(strerror(EACCES))),
    };
    for (const QString &s : strings)
        EXPECT_TRUE(why.contains(s)) << "wanted: " << s.toStdString() << "\n got: " << why.toStdString();
}
