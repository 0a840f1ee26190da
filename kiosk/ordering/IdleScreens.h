#pragma once

#include "ordering/IdleRules.h"

#include <QDialog>
#include <QStringList>
#include <QTimer>

class ClickLabel;
class QMediaPlayer;
class QVideoWidget;
class QWidget;

// Idle slideshow of the pictures in "K_DownLoad"; any touch closes it.
class TfmPIC_PLAY : public QDialog
{
    Q_OBJECT
public:
    explicit TfmPIC_PLAY(QWidget *owner = nullptr);

    ClickLabel *Image1 = nullptr; // the slide
    ClickLabel *Image2 = nullptr; // touch hint, blinking
    QTimer Timer1;
    QStringList sl_img_List;
    int img_Count = 0;
    int shownIndex = -1; // picture on the slide now

    void FormShow();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    idle::SlideClock m_clock{0};
};

// Idle movie in a loop over its background picture; any touch closes it.
class TfmMOVIE_PLAY : public QDialog
{
    Q_OBJECT
public:
    explicit TfmMOVIE_PLAY(QWidget *owner = nullptr);

    QWidget *Panel1 = nullptr;
    ClickLabel *Image1 = nullptr; // background picture
    QVideoWidget *Ole = nullptr;  // the movie area
    QMediaPlayer *MP = nullptr;
    QTimer Timer1; // start, once
    QTimer Timer2; // loop

    void FormShow();
    void Timer1Timer();
    void Timer2Timer();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void touched();
};
