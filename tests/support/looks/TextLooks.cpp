/*
 * Measures the text that widgets show on a window and reports each problem as one line that names
 * the widget. shownText reduces each kind of widget to plain text, and describe builds the object
 * path used in every message. captionCut and cellsCut compare that text, in the widget's or cell's
 * own font, with the room it has. largeTextFaults walks a window's children and gathers both kinds
 * of cut, plus fonts below a minimum. Each check polishes the widget first and then measures the
 * geometry as it stands when called.
 */
#include "support/looks/TextLooks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>
#include <QTreeView>
#include <QWidget>

namespace textlooks {

QString shownText(const QWidget *w)
{
    QString text;
    // Rich text, whether declared or guessed by Qt for AutoText, is parsed so that tags and
    // entities do not count as shown characters.
    if (auto *l = qobject_cast<const QLabel *>(w)) {
        text = l->text();
        if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument doc;
            doc.setHtml(text);
            text = doc.toPlainText();
        }
    } else if (auto *b = qobject_cast<const QAbstractButton *>(w)) {
        text = b->text();
        // Mnemonic markers are not drawn, so they are dropped before anything is measured.
        text.remove(QLatin1Char('&'));
    } else if (auto *e = qobject_cast<const QLineEdit *>(w)) {
        // An empty edit shows its placeholder; otherwise displayText is used, which is what the
        // echo mode draws, masked in password mode.
        text = e->text().isEmpty() ? e->placeholderText() : e->displayText();
    } else if (auto *c = qobject_cast<const QComboBox *>(w)) {
        text = c->currentText();
    }
    return text.trimmed();
}

namespace {

QString quoted(const QString &s)
{
    QString t = s;
    t.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    // Long texts are cut to 37 characters plus "...", so the quoted text stays at 40 characters.
    if (t.size() > 40)
        t = t.left(37) + QLatin1String("...");
    return QLatin1Char('"') + t + QLatin1Char('"');
}

double pointsOf(const QFont &f, const QWidget *w)
{
    // A font set in pixels reports a pointSizeF of -1, so only a positive value is taken as it is.
    if (f.pointSizeF() > 0)
        return f.pointSizeF();
    const double dpi = w->logicalDpiY() > 0 ? w->logicalDpiY() : 96.0;
    // Pixels are converted to points: for example, a 16 px font at 96 dpi is 16 × 72 / 96 = 12 pt.
    // A widget that reports no DPI is treated as 96.
    return f.pixelSize() * 72.0 / dpi;
}

} // namespace

QRect globalRect(const QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

bool inView(const QWidget *w)
{
    if (!w->isVisible())
        return false;
    // Only an ancestor that is a scroll area's viewport can clip w out of sight. For each such
    // ancestor, w must lie wholly inside it in global coordinates, so a row that is half scrolled
    // off counts as not in view.
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget()); area && area->viewport() == p)
            if (!globalRect(p).contains(globalRect(w)))
                return false;
    return true;
}

double fontPoints(const QWidget *w)
{
    // Polishing first puts style sheet fonts into effect, which would otherwise be missed.
    w->ensurePolished();
    return pointsOf(w->font(), w);
}

QString describe(const QWidget *w)
{
    if (!w)
        return QStringLiteral("(null widget)");
    QStringList path;
    // Climbs the parents up to and including the window, using the class name where an object has
    // no name; the names are then joined with '/'.
    for (const QWidget *x = w; x; x = x->parentWidget()) {
        QString name = x->objectName();
        if (name.isEmpty())
            name = QString::fromLatin1(x->metaObject()->className());
        path.prepend(name);
        if (x->isWindow())
            break;
    }
    QString text =
        path.join(QLatin1Char('/')) + QStringLiteral(" (") + QString::fromLatin1(w->metaObject()->className());
    const QString shown = shownText(w);
    if (!shown.isEmpty())
        text += QLatin1Char(' ') + quoted(shown);
    return text + QLatin1Char(')');
}

QString captionCut(const QWidget *w, bool wrappedToo)
{
    const QString text = shownText(w);
    if (text.isEmpty())
        return {};
    w->ensurePolished();
    // A word-wrapped label passes outright unless wrappedToo is set; otherwise its text is wrapped
    // into the room left inside its margins.
    if (auto *l = qobject_cast<const QLabel *>(w); l && l->wordWrap()) {
        if (!wrappedToo)
            return {};
        const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        const QRect need = QFontMetrics(l->font()).boundingRect(room, Qt::TextWordWrap | l->alignment(), text);
        // One pixel of slack absorbs rounding between these metrics and the label's own layout.
        if (need.height() > room.height() + 1 || need.width() > room.width() + 1)
            return QStringLiteral("%1: wrapped text needs %2x%3 px, it has %4x%5")
                .arg(describe(w))
                .arg(need.width())
                .arg(need.height())
                .arg(room.width())
                .arg(room.height());
        return {};
    }
    // Unwrapped text is measured line by line: the widest line's advance is compared with the
    // width, and the line height times the number of lines with the height. For example, two lines
    // at a 17 px height need 34 px.
    const QFontMetricsF fm(w->font());
    QRect room = w->contentsRect();
    if (auto *l = qobject_cast<const QLabel *>(w)) {
        const int m = l->margin();
        room.adjust(m, m, -m, -m);
    } else if (qobject_cast<const QAbstractButton *>(w)) {
        room.adjust(2, 2, -2, -2); // the button's frame
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    double widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, fm.horizontalAdvance(line));
    const double tall = fm.height() * lines.size();
    // Half a pixel of slack absorbs fractional advances.
    if (widest > room.width() + 0.5 || tall > room.height() + 0.5)
        return QStringLiteral("%1: text needs %2x%3 px, the widget has %4x%5")
            .arg(describe(w))
            .arg(qRound(widest))
            .arg(qRound(tall))
            .arg(room.width())
            .arg(room.height());
    return {};
}

QString cellsCut(QAbstractItemView *view, double leastPoints)
{
    QAbstractItemModel *m = view->model();
    if (!m)
        return {};
    view->ensurePolished();
    const auto *tree = qobject_cast<QTreeView *>(view);
    // Only a QTreeView reports word wrap here; cells of other views are measured as a single line.
    const bool wraps = tree && tree->wordWrap();
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
            const QModelIndex i = m->index(r, c);
            const QString text = i.data(Qt::DisplayRole).toString();
            const QRect cell = view->visualRect(i);
            if (text.isEmpty() || cell.isEmpty())
                continue;
            QFont f = view->font();
            // A font that the model supplies for the cell overrides the view's font.
            if (const QVariant own = i.data(Qt::FontRole); own.isValid())
                f = own.value<QFont>();
            // Half a point of slack: with a 9 pt minimum, an 8.6 pt cell passes and an 8.4 pt cell
            // fails.
            if (const double pt = pointsOf(f, view); pt < leastPoints - 0.5)
                return QStringLiteral("%1: line %2 \"%3\" at %4 pt").arg(describe(view)).arg(r).arg(text).arg(pt);
            // in a list that wraps its words, on as many lines as its row holds, no word broken;
            // the cell's margins take 6 px across
            const QFontMetrics fm(f);
            // The wrapped measure gets a very tall rectangle, so only the width forces line
            // breaks; the resulting height is then compared with the row's height.
            const QRect need = wraps ? fm.boundingRect(QRect(0, 0, cell.width() - 6, 100000), Qt::TextWordWrap, text)
                                     : QRect(0, 0, fm.horizontalAdvance(text), fm.height());
            // Example: a 100 px cell whose text needs 95 px fails, because 95 + 6 = 101. A cell
            // reaching past the viewport's right edge fails even when its text fits.
            if (need.width() + 6 > cell.width() || need.height() > cell.height()
                || cell.right() > view->viewport()->width())
                return QStringLiteral("%1: \"%2\" needs %3x%4 px, its cell has %5x%6 ending at %7 of %8")
                    .arg(describe(view), text)
                    .arg(need.width() + 6)
                    .arg(need.height())
                    .arg(cell.width())
                    .arg(cell.height())
                    .arg(cell.right())
                    .arg(view->viewport()->width());
        }
    return {};
}

QStringList largeTextFaults(QWidget *window, double leastPoints)
{
    QStringList out;
    for (QWidget *c : window->findChildren<QWidget *>()) {
        // Skips widgets that belong to another window, widgets that are hidden or scrolled out of
        // view, and widgets lying wholly outside the window's rectangle.
        if (c->window() != window || !inView(c)
            || !QRect(c->mapTo(window, QPoint(0, 0)), c->size()).intersects(window->rect()))
            continue;
        // Item views are judged cell by cell rather than as captions, and header views are left
        // out. The continue keeps the view's own font check from running.
        if (auto *view = qobject_cast<QAbstractItemView *>(c); view && !qobject_cast<QHeaderView *>(view)) {
            if (const QString cut = cellsCut(view, leastPoints); !cut.isEmpty())
                out << cut;
            continue;
        }
        // Widgets placed inside an item view are left to that view's cell check.
        if (shownText(c).isEmpty() || qobject_cast<const QAbstractItemView *>(c->parentWidget()))
            continue;
        if (const QString cut = captionCut(c, true); !cut.isEmpty())
            out << cut;
        if (const double pt = fontPoints(c); pt < leastPoints - 0.5)
            out << QStringLiteral("%1: text of %2 pt, less than %3").arg(describe(c)).arg(pt).arg(leastPoints);
    }
    // One entry per fault, so a widget that is both cut and too small appears twice.
    return out;
}

} // namespace textlooks
