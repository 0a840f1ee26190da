/*
 * Turns SIGTERM and SIGINT into a normal exit. The handler sets a flag and writes the signal
 * number to a pipe. A socket notifier on the pipe's read end then logs the signal and calls
 * QCoreApplication::exit(0) from the event loop.
 */
#include "platform/TerminationSignals.h"

#include "core/runtime/Log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_requested{false};

void onSignal(int signo)
{
    g_requested = true;
    const unsigned char b = static_cast<unsigned char>(signo);
    // Only async-signal-safe calls here; a full pipe just drops a repeat.
    (void)!::write(g_pipe[1], &b, 1);
}
} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    // Made only once. Non-blocking, so the handler's write never stalls and logUnread's loop ends
    // when the pipe is empty.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        SetErrorLog(QStringLiteral("termination signals not watched: no pipe"));
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction sa
    {
    };
    sa.sa_handler = &onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART resumes system calls the signal interrupted, instead of failing them with EINTR.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
}

bool TerminationSignals::requested()
{
    return g_requested;
}

void TerminationSignals::logUnread()
{
    unsigned char b = 0;
    while (g_pipe[0] >= 0 && ::read(g_pipe[0], &b, 1) == 1)
        SetErrorLog(QStringLiteral("signal %1: ending").arg(int(b)));
}

void TerminationSignals::readSignal()
{
    logUnread();
    QCoreApplication::exit(0);
}
