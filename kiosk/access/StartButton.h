#pragma once

#include "core/widgets/ScreenWidgets.h"

#include <QFont>
#include <QRectF>

// The first screen's control that starts the barrier-free mode: its own picture (a figure on a
// dark blue key) with the caption of the language on view, as large as the key's height allows.
// The key is as wide as its picture and caption need; its right edge stays where it was put.
class AccessStartButton final : public ClickLabel
{
    Q_OBJECT
public:
    explicit AccessStartButton(QWidget *parent);
    // Sizes the key for the caption of the language on view and draws its picture again (after
    // a language switch).
    void retranslate();
    static QString caption(bool english);
    // The caption's font and where it is drawn, in the key's coordinates.
    QFont captionFont() const;
    QRectF captionRect() const;

private:
    int widthFor(bool english) const;
};
