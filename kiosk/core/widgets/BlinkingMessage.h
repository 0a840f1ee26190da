#pragma once

#include <QLabel>
#include <QObject>
#include <QTimer>

// The message line of the ordering screens: a label that blinks once a second while its timer runs.

inline void setUpBlinking(QTimer &timer, QLabel *label, QObject *context)
{
    timer.setInterval(1000);
    QObject::connect(&timer, &QTimer::timeout, context, [label] { label->setVisible(!label->isVisible()); });
}

inline void showMessage(QLabel *label, QTimer &timer, const QString &text, bool blink)
{
    label->setText(text);
    if (blink) {
        timer.start();
    } else {
        timer.stop();
        label->setVisible(true);
    }
}
