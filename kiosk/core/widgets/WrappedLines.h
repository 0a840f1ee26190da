#pragma once

#include <QStyledItemDelegate>

// Draws a list's lines as the view's own delegate does and gives a row the height of its words
// on as many lines as its column's width needs, for a view that wraps its words (a tree view
// alone keeps one line's height and cuts the rest).
class WrappedLines : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
