#pragma once

#include <QDialog>
#include <QSqlDatabase>
#include <QTimer>

class QLabel;
class QProgressBar;
class TMasterLink;

// The start-up loader: modal while it brings the master data up to date, or a splash screen
// (SplashMode) with a status line that the data module writes.
class TfmLoad : public QDialog
{
    Q_OBJECT
public:
    explicit TfmLoad(QSqlDatabase db, QWidget *parent = nullptr);
    ~TfmLoad() override;

    bool SplashMode = false;
    int useAutoDown = 0;
    QString WEBPOSIP, WEBPOSIP1, WEBPOSIP2;

    QLabel *Image1 = nullptr;
    QLabel *lmsg = nullptr;
    QProgressBar *PB = nullptr;
    QTimer Timer1; // closes the form
    QTimer Timer2; // starts the work

    // Time limits of the link (tests shorten them).
    int connectTimeoutMs = 5000;
    int silenceTimeoutMs = 7000;

    TMasterLink *link() const { return m_link; }

    // Keeps the company code the central server sends (in memory and in Morvent.ini).
    static void storeNewCCode(const QString &code);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void iniDownload();
    void MasterRecv();
    void afterMaster();
    void DownLoad_KIOSK_IMG();
    void setStatus(const QString &text);
    static void letEventsRun();

    QSqlDatabase m_db;
    TMasterLink *m_link = nullptr;
    bool m_shown = false;
};
