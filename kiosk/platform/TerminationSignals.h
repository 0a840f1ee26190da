#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM (a service stop, a log-off) and SIGINT end the kiosk through its normal shutdown:
// the handler only writes to a pipe; the event loop reads it, logs the signal and leaves
// every running event loop with exit code 0. One instance, made in main().
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // True once a signal has arrived; start-up checks it before it enters the main loop.
    static bool requested();
    // Logs a signal the handler wrote that no event loop has read yet (one that came after the
    // last loop of start-up, before the main loop, which is then not entered).
    void logUnread();

private:
    void readSignal();
    QSocketNotifier *m_notifier = nullptr;
};
