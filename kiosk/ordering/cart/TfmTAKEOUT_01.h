#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>
#include <tuple>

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

    // Where the question is the customer's first screen, the barrier-free mode's keys reach
    // the language keys here too (a customer who does not read the question can change it):
    // given a way to show a language (0 Korean, 1 English), they are shown while the mode is
    // on, and the question is drawn again in the language chosen.
    std::function<void(int language)> onLanguage;
    ClickLabel *imKorean, *imEnglish;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void drawShown();
    void showLanguageKeys();
};
