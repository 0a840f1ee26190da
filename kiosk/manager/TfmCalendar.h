#pragma once

#include <QDialog>

class QCalendarWidget;
class QComboBox;
class QLabel;
class QLineEdit;

// Date picker: the caller may set DT1 ("YYYYMMDD") to open on that date; a touched day
// closes it with mrOk and the date is read from Cal.
class TfmCalendar : public QDialog
{
    Q_OBJECT
public:
    static constexpr int mrOk = 1;

    explicit TfmCalendar(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;
    QCalendarWidget *Cal = nullptr;
    QComboBox *ComboBox1 = nullptr; // year
    QComboBox *ComboBox2 = nullptr; // month "1".."12"
    QLineEdit *DT1 = nullptr;

    void FormCreate();
    void FormActivate(bool asForm);
    void ComboBox1Change();
    void CalClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showPage(int year, int month);
};
