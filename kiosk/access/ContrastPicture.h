#pragma once

#include <QPixmap>

// A control's picture in the contrast theme's two colours: its commonest colour (the face behind
// its words and signs) turns black, what stands apart from it white, the edges between in grey;
// clear parts stay clear. What a picture says, it says at 21:1.
QPixmap contrastPicture(const QPixmap &picture);
