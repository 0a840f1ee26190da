#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QTreeWidget;
class ClickLabel;

// Pick list: the caller adds rows (caption, code), may start Timer1 for the automatic
// cancel, and shows it modally. Result 1 = a row was touched (sName, sCode), 2 = cancel.
class TfmLIST : public QDialog
{
    Q_OBJECT
public:
    explicit TfmLIST(QWidget *owner);

    void addItem(const QString &caption, const QString &code);

    QTreeWidget *LV = nullptr;
    QLabel *Label3 = nullptr;
    ClickLabel *Image2 = nullptr;
    QTimer Timer1;
    int timerTag = 0;                                      // ticks counted by Timer1
    int timerSeconds = 20;                                 // Timer1 closes the list after these
    QString timerCaption = QStringLiteral("Message선택 "); // before the seconds left, while Timer1 runs
    // The seconds left in a mark of their own beside the close key, the title left as it is.
    QLabel *lCountdown = nullptr;
    bool countdownApart = false;

    QString sName;
    QString sCode;

    static constexpr int mrOK = 1;
    static constexpr int mrCancel = 2;

    void Timer1Timer();

private:
    void LVSelectItem();
    void Image2Click();
};
