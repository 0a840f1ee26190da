#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Small numeric keypad. With a limit in Label1's Tag, one digit up to the limit is the whole
// answer; otherwise digits are collected until "ENTER". Result 1 with sNumber, 2 cancelled.
class TfmNumbering : public QDialog
{
    Q_OBJECT
public:
    explicit TfmNumbering(QWidget *parent = nullptr);

    QString sNumber;
    QLabel *Image1, *Label1;
    QLineEdit *Edit1;
    QList<QPushButton *> keys; // Hint "1".."9", "BACK", "0", "ENTER"

    void setLimit(int limit); // Label1's Tag
    void SpeedButton12Click(const QString &key);
    QPushButton *key(const QString &hint) const;

protected:
    void showEvent(QShowEvent *e) override;
};
