/*
 * Makes each item of a word-wrapping tree view as tall as its text wrapped to its column's width.
 * It keeps the base delegate's width, and keeps its size as is when the view does not wrap or the
 * text fits on one line.
 */
#include "core/widgets/WrappedLines.h"

#include <QFontMetrics>
#include <QTreeView>

QSize WrappedLines::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize one = QStyledItemDelegate::sizeHint(option, index);
    const auto *view = qobject_cast<const QTreeView *>(option.widget);
    if (!view || !view->wordWrap())
        return one;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QFontMetrics fm(opt.font);
    // what the line takes besides its words: margins, padding, a frame
    const int besideX = std::max(0, one.width() - fm.horizontalAdvance(opt.text));
    const int besideY = std::max(0, one.height() - fm.height());
    const int room = view->columnWidth(index.column()) - besideX;
    if (room <= 0 || fm.horizontalAdvance(opt.text) <= room)
        return one;
    // The 1 << 20 height leaves the bounding rect free to grow, so it reports the full wrapped
    // height for the width `room`.
    const QRect words = fm.boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, opt.text);
    // The height never drops below the base delegate's own height.
    return QSize(one.width(), std::max(one.height(), words.height() + besideY));
}
