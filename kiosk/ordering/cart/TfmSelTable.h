#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QLineEdit;
class QPushButton;

// Full-screen keypad for the table number. Result 1 when a number 1 to 99 was confirmed;
// the caller reads edID.
class TfmSelTable : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSelTable(QWidget *parent = nullptr);

    QLabel *Label3, *Label4, *Panel3;
    QLineEdit *edID;
    QPushButton *BitBtn2;      // OK
    QList<QPushButton *> keys; // SpeedButton1..12
    QPushButton *Image2;       // close without a number
    QTimer Timer1;

    void BitBtn3Click(QPushButton *key);
    void BitBtn2Click();
    QPushButton *digit(int n) const;
    QPushButton *keyWithHint(const QString &hint) const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    QWidget *FocusControl = nullptr;
};
