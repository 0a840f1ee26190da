#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class ClickLabel;
struct TSettings;

// The session commands of the exit dialog, from Servers.ini section "KIOSK"
// ("LogoffCommand", "PoweroffCommand", "RestartCommand", read at start); run without a shell.
struct TSessionCommands
{
    QString logoff = QStringLiteral("loginctl terminate-session self");
    QString poweroff = QStringLiteral("systemctl poweroff");
    QString restart = QStringLiteral("systemctl reboot");
    static TSessionCommands fromSettings(const TSettings &s);
};

// Companion programs closed, in this order, before the session ends.
inline const char *const kCompanionPrograms[] = {"MorventTrain", "MORVENTSERVER", "Patchwick"};
// Asks each companion to end and waits up to `timeoutMs` for each.
void closeCompanionPrograms(int timeoutMs = 5000);

// Exit dialog: log off, power off, restart, quit the kiosk, close.
class Tfrexit : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrexit(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr; // background
    ClickLabel *Image2 = nullptr, *Image3 = nullptr, *Image4 = nullptr, *Image5 = nullptr, *Image6 = nullptr;

    TSessionCommands commands;
    // Ends the kiosk program (the main loop and every dialog loop over it).
    std::function<void()> quitKiosk = [] { QCoreApplicationExit(); };
    int companionTimeoutMs = 5000;

    void FormCreate();
    void SpeedButton2Click(bool powerOff); // images 2 (log off) and 3 (power off)
    void SpeedButton3Click();              // image 4, restart
    void SpeedButton4Click();              // image 5, quit
    void SpeedButton5Click();              // image 6, close

private:
    static void QCoreApplicationExit();
    void endSession(const QString &question, const QString &command);
};
