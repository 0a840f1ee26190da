#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class ClickLabel;

// The full-screen frame of the login dialog and every manager screen: background, clock,
// title and close button. Modal result 1 (mrOk) is left to the derived forms; the close
// button gives 2.
class TfmMNG_STD : public QDialog
{
    Q_OBJECT
public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    explicit TfmMNG_STD(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;     // background
    ClickLabel *Image2 = nullptr; // close
    QLabel *Label1 = nullptr;     // time
    QLabel *Label2 = nullptr;     // date
    QLabel *Label3 = nullptr;     // screen title
    QTimer Timer1;

    virtual void FormCreate();
    virtual void Image2Click();
    virtual void Timer1Timer();
};
