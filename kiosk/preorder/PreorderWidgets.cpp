/*
 * Builds the pre-order screen's touch areas and captions as children of the parent, at fixed
 * geometry. label scopes its style sheet with an id selector on the object name, so child widgets
 * don't pick it up.
 */
#include "preorder/PreorderWidgets.h"

namespace preorder {

ClickLabel *area(QWidget *parent, const char *name, const QRect &r)
{
    auto *l = new ClickLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(r);
    return l;
}

QLabel *label(QWidget *parent, const char *name, const QRect &r, const QString &text, const QString &style)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(r);
    l->setStyleSheet(QStringLiteral("#%1 { %2 }").arg(QLatin1String(name), style));
    return l;
}

} // namespace preorder
