#include "platform/SingleInstance.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    // Its own file is taken as before.
    ASSERT_EQ(::chown(path.constData(), getuid(), getgid()), 0);
    EXPECT_TRUE(mine.acquire());
    qunsetenv("KIOSK_RUNTIME_DIR");
}
