#pragma once

#include "core/widgets/ScreenWidgets.h"

#include <QLabel>
#include <QRect>
#include <QString>

// Controls of the pre-order screens, placed on their fixed layout.
namespace preorder {

// A touchable area; its object name is what touches and tests find it by.
ClickLabel *area(QWidget *parent, const char *name, const QRect &r);
// A caption with its own style sheet, scoped to its object name.
QLabel *label(QWidget *parent, const char *name, const QRect &r, const QString &text, const QString &style);

} // namespace preorder
