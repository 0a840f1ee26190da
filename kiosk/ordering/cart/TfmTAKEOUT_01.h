#pragma once

#include <QDialog>
#include <QTimer>

class ClickLabel;
class QLabel;
class QWidget;

// Eat here, take out or cancel: modal results 1, 6 and 2.
class TfmTAKEOUT_01 : public QDialog
{
    Q_OBJECT
public:
    explicit TfmTAKEOUT_01(QWidget *parent = nullptr);

    ClickLabel *Image1, *Image2, *Image3, *Image4;
    QWidget *Shape1;
    QLabel *Label1;
    QTimer Timer1;

protected:
    void showEvent(QShowEvent *e) override;
};
