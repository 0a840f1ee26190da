#pragma once

#include "core/widgets/ScreenWidgets.h"

// The first screen's control that starts the barrier-free mode: its own picture (a figure and
// an ear on a dark blue key) with the caption of the language on view.
class AccessStartButton final : public ClickLabel
{
    Q_OBJECT
public:
    explicit AccessStartButton(QWidget *parent);
    // Draws the picture again in the language on view (after a language switch).
    void retranslate();
    static QString caption(bool english);
};
