#include "access/AccessLayout.h"

#include "access/AccessMode.h"
#include "access/ContrastPicture.h"
#include "access/TouchPart.h"
#include "core/runtime/Log.h"
#include "core/widgets/ScreenWidgets.h"
#include "core/widgets/WrappedLines.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QScrollArea>
#include <QScrollBar>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

const QRegularExpression &fontSizeRule()
{
    static const QRegularExpression re(QStringLiteral("font-size\\s*:\\s*(\\d+(?:\\.\\d+)?)\\s*(px|pt)"));
    return re;
}

// The font size a style sheet gives, in pixels, or 0.
double cssPixels(const QString &css)
{
    const QRegularExpressionMatch m = fontSizeRule().match(css);
    if (!m.hasMatch())
        return 0;
    const double v = m.captured(1).toDouble();
    return m.captured(2) == QLatin1String("pt") ? v * 96.0 / 72.0 : v;
}

QString withCssPixels(QString css, double px)
{
    return css.replace(fontSizeRule(), QStringLiteral("font-size:%1px").arg(qMax(1, qRound(px))));
}

// Every size a sheet names, times k.
QString scaledCss(const QString &css, double k)
{
    QString out;
    qsizetype at = 0;
    auto it = fontSizeRule().globalMatch(css);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += css.mid(at, m.capturedStart() - at);
        const double v = m.captured(1).toDouble() * (m.captured(2) == QLatin1String("pt") ? 96.0 / 72.0 : 1.0);
        out += QStringLiteral("font-size:%1px").arg(qMax(1, qRound(v * k)));
        at = m.capturedEnd();
    }
    return out + css.mid(at);
}

double fontPixels(const QFont &f)
{
    return f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * 96.0 / 72.0;
}

QRect inWindow(const QWidget *window, const QWidget *w)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

bool ours(const QWidget *w)
{
    return w->inherits("FocusFrame") || w->property("accessOwn").toBool();
}

// Shown text of a caption we may fit: plain text of a label or button.
QString captionOf(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w)) {
        if (!l->pixmap().isNull() || Qt::mightBeRichText(l->text()))
            return {};
        return l->text();
    }
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    return {};
}

QRect captionRoom(const QWidget *w)
{
    QRect room = w->contentsRect();
    if (auto *l = qobject_cast<const QLabel *>(w)) {
        const int m = l->margin();
        room.adjust(m, m, -m, -m);
    } else if (qobject_cast<const QAbstractButton *>(w)) {
        room.adjust(2, 2, -2, -2);
    }
    return room;
}

bool fits(const QWidget *w, const QFont &f, bool wrap)
{
    const QString text = captionOf(w);
    const QRect room = captionRoom(w);
    if (wrap) {
        const QRect need = QFontMetrics(f).boundingRect(room, Qt::TextWordWrap | Qt::AlignCenter, text);
        return need.width() <= room.width() && need.height() <= room.height();
    }
    const QFontMetricsF fm(f);
    const QStringList lines = text.split(QLatin1Char('\n'));
    double widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest <= room.width() + 0.5 && fm.height() * lines.size() <= room.height() + 0.5;
}

// A style sheet of an ancestor names a font size.
bool sizedAbove(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (cssPixels(p->styleSheet()) > 0)
            return true;
    return false;
}

bool hasControl(const QWidget *w)
{
    for (const QWidget *c : w->findChildren<QWidget *>())
        if (c->isVisibleTo(w) && AccessLayout::isKey(c))
            return true;
    return false;
}

bool hasShownChildren(const QWidget *w)
{
    for (const QObject *o : w->children())
        if (o->isWidgetType() && static_cast<const QWidget *>(o)->isVisibleTo(w)
            && !static_cast<const QWidget *>(o)->isWindow())
            return true;
    return false;
}

// A picture named by a caption shown beside it: the caption's words, at most with the unit of its
// price after them ("콜라 500" under the picture named "콜라 500원").
bool namedByCaption(const QString &name, const QString &caption)
{
    static const QRegularExpression unit(QStringLiteral("^\\s*(원|won)?$"));
    return name.startsWith(caption) && unit.match(name.mid(caption.size())).hasMatch();
}

// A picture or caption a finger touches in parts (a stepper's halves, a take-out count).
bool touchedInParts(const QWidget *w)
{
    return !w->findChildren<TouchPart *>(Qt::FindDirectChildrenOnly).isEmpty();
}

// A caption drawn over a picture of its parent's (a stepper's count, a take-out count).
bool onPicture(const QWidget *w)
{
    const QWidget *p = w->parentWidget();
    if (!p)
        return false;
    for (const QObject *o : p->children())
        if (auto *s = qobject_cast<const QWidget *>(o);
            s && s != w && !s->isHidden() && s->geometry().contains(w->geometry()) && AccessLayout::shownByPicture(s)
            && (AccessLayout::isKey(s) || touchedInParts(s)))
            return true;
    return false;
}

// A control in a scrolling list lies on the list, never on the window's picture.
bool inList(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    return false;
}

// A control without words of its own lies on the picture: the picture carries its words.
bool underNameless(QWidget *window, const QLabel *picture)
{
    const QRect area = inWindow(window, picture);
    for (QWidget *c : window->findChildren<QWidget *>())
        if (c != picture && c->isVisibleTo(window) && AccessMode::isControl(c) && !inList(c)
            && !c->property("accessOverlay").toBool() // a tile's touch area: its words are captions
            && AccessMode::nameOf(c).isEmpty()
            && !(qobject_cast<QLabel *>(c) && !static_cast<QLabel *>(c)->pixmap().isNull())
            && area.intersects(inWindow(window, c))) {
            return true;
        }
    return false;
}

// A key's name on the lines (split at a space) that show it largest, bold, in the key's room at
// most px pixels: "Samsung Pay" on two lines in a tile too narrow for it on one at the mode's size.
QString nameInLines(const QString &name, QFont font, const QRect &room, double px)
{
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2)
        return name;
    font.setBold(true);
    auto largest = [&](const QStringList &lines) {
        for (double size = px; size >= 6; size *= 0.94) {
            font.setPixelSize(qRound(size));
            const QFontMetricsF fm(font);
            double widest = 0;
            for (const QString &line : lines)
                widest = std::max(widest, fm.horizontalAdvance(line));
            if (widest <= room.width() && fm.height() * lines.size() <= room.height())
                return size;
        }
        return 0.0;
    };
    QString best = name;
    double bestPx = largest({name});
    for (int cut = 1; cut < words.size(); ++cut) {
        const QStringList lines{words.mid(0, cut).join(QLatin1Char(' ')), words.mid(cut).join(QLatin1Char(' '))};
        if (const double size = largest(lines); size > bestPx + 0.5) {
            best = lines.join(QLatin1Char('\n'));
            bestPx = size;
        }
    }
    return best;
}

} // namespace

bool AccessLayout::isKey(const QWidget *w)
{
    return AccessMode::isControl(w) || w->property("accessTouch").toBool();
}

double AccessLayout::usableBand(double fraction)
{
    return qBound(0.2, fraction, kMaxBand);
}

int AccessLayout::bandTopIn(const QWidget *window, double fraction) const
{
    const double f = usableBand(fraction);
    if (m_screen && window != m_screen.data()) {
        const QRect screen(m_screen->mapToGlobal(QPoint(0, 0)), m_screen->size());
        const int top = screen.top() + int(f * screen.height());
        return top - window->mapToGlobal(QPoint(0, 0)).y();
    }
    return int(f * window->height());
}

bool AccessLayout::applied(const QWidget *window) const
{
    return m_windows.contains(const_cast<QWidget *>(window));
}

AccessLayout::Saved &AccessLayout::saved(QWidget *w)
{
    auto it = m_current->saved.find(w);
    if (it == m_current->saved.end()) {
        it = m_current->saved.insert(w, Saved{});
        it->w = w;
        it->hint = hintOf(w);
        m_current->order << w;
    }
    return *it;
}

void AccessLayout::setGeometry(QWidget *w, const QRect &r)
{
    Saved &s = saved(w);
    if (!s.geo)
        s.geo = w->geometry();
    w->setGeometry(r);
    s.geoSet = w->geometry();
}

void AccessLayout::setVisible(QWidget *w, bool visible)
{
    Saved &s = saved(w);
    if (!s.shown)
        s.shown = !w->isHidden();
    w->setVisible(visible);
    s.shownSet = visible;
}

void AccessLayout::setPixmap(QWidget *label, const QPixmap &p)
{
    auto *l = qobject_cast<QLabel *>(label);
    if (!l)
        return;
    Saved &s = saved(l);
    if (!s.pix) {
        s.pix = l->pixmap();
        s.text = l->text();
    }
    l->setPixmap(p);
    s.pixSet = p.isNull() ? std::optional<qint64>() : std::optional<qint64>(l->pixmap().cacheKey());
}

void AccessLayout::setStyleSheet(QWidget *w, const QString &css)
{
    Saved &s = saved(w);
    if (!s.css) {
        s.css = w->styleSheet();
        s.hadPalette = w->testAttribute(Qt::WA_SetPalette);
    }
    if (auto *view = qobject_cast<QTreeView *>(w); view && !s.columns) {
        // a larger font widens the header's least column for good: the widths are put back
        s.columns = QList<int>();
        for (int c = 0; c < view->header()->count(); ++c)
            *s.columns << view->columnWidth(c);
        s.leastColumn = view->header()->minimumSectionSize();
    }
    w->setStyleSheet(css);
    s.cssSet = css;
    // its font follows the sheet now, so that a caption is measured in the font it shows
    w->style()->unpolish(w);
    w->style()->polish(w);
}

void AccessLayout::raise(QWidget *w)
{
    w->raise(); // stacking is put back by the window's own redraws
}

void AccessLayout::setFontPixels(QWidget *w, double px)
{
    if (cssPixels(w->styleSheet()) > 0) {
        setStyleSheet(w, withCssPixels(w->styleSheet(), px));
        return;
    }
    if (w->styleSheet().isEmpty() && sizedAbove(w)) {
        // a sheet above sets its size, which a font of its own would not beat
        setStyleSheet(w, QStringLiteral("font-size:%1px;").arg(qMax(1, qRound(px))));
        return;
    }
    Saved &s = saved(w);
    if (!s.font) {
        s.font = w->font();
        s.hadFont = w->testAttribute(Qt::WA_SetFont);
    }
    QFont f = w->font();
    f.setPixelSize(qMax(1, qRound(px)));
    w->setFont(f);
    s.fontSet = w->font();
}

void AccessLayout::putBack(WindowState &st)
{
    for (auto it = st.order.rbegin(); it != st.order.rend(); ++it) {
        Saved &s = st.saved[*it];
        QWidget *w = s.w.data();
        if (!w || hintOf(w) != s.hint)
            continue;
        // a value the window set again since keeps the window's
        if (s.css && w->styleSheet() == *s.cssSet) {
            w->setStyleSheet(*s.css);
            if (!s.hadPalette && !s.pal) {
                // the sheet's palette goes with it: the parent's is inherited again
                w->setPalette(QPalette());
                w->setAttribute(Qt::WA_SetPalette, false);
            }
        }
        if (s.font && qFuzzyCompare(fontPixels(w->font()), fontPixels(*s.fontSet))) {
            if (s.hadFont) {
                w->setFont(*s.font);
            } else {
                w->setFont(QFont());
                w->setAttribute(Qt::WA_SetFont, false);
            }
        }
        if (auto *l = qobject_cast<QLabel *>(w)) {
            if (s.words && l->text() == *s.wordsSet)
                l->setText(*s.words);
            if (s.wrap && l->wordWrap() == *s.wrapSet)
                l->setWordWrap(*s.wrap);
            if (s.align)
                l->setAlignment(*s.align);
            if (s.pix && (l->pixmap().isNull() || (s.pixSet && l->pixmap().cacheKey() == *s.pixSet))) {
                if (s.pix->isNull())
                    l->setText(*s.text);
                else
                    l->setPixmap(*s.pix);
            }
        }
        if (auto *view = qobject_cast<QTreeView *>(w); view && s.wrap && view->wordWrap() == *s.wrapSet)
            view->setWordWrap(*s.wrap);
        if (auto *view = qobject_cast<QTreeView *>(w); view && s.nameLines) {
            QAbstractItemDelegate *ours = view->itemDelegateForColumn(0);
            view->setItemDelegateForColumn(0, s.nameLines->data());
            if (qobject_cast<WrappedLines *>(ours))
                ours->deleteLater();
        }
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && s.buttonText)
            b->setText(*s.buttonText);
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && s.icon && b->icon().cacheKey() == *s.iconSet)
            b->setIcon(*s.icon);
        if (s.fill)
            w->setAutoFillBackground(*s.fill);
        if (s.pal)
            w->setPalette(*s.pal);
        if (s.geo && w->geometry() == *s.geoSet)
            w->setGeometry(*s.geo);
        if (s.pos && w->pos() == *s.posSet)
            w->move(*s.pos);
        if (s.shown && !w->isHidden() == *s.shownSet)
            w->setVisible(*s.shown);
        w->setProperty("accessOverlay", QVariant());
        if (w->property("accessPen").isValid()) {
            w->setProperty("accessPen", QVariant());
            w->update();
        }
    }
    // a sheet put back took its font from the parents' of that moment: now that every font is
    // back, it takes them again
    for (QWidget *k : st.order) {
        const Saved &s = st.saved[k];
        if (s.w && s.css && hintOf(s.w) == s.hint) {
            s.w->style()->unpolish(s.w);
            s.w->style()->polish(s.w);
            for (QWidget *c : s.w->findChildren<QWidget *>())
                if (!c->styleSheet().isEmpty() || c->testAttribute(Qt::WA_StyleSheet)) {
                    c->style()->unpolish(c);
                    c->style()->polish(c);
                }
        }
    }
    // a list's columns last: its sheet and font put back may have laid its header out again
    for (QWidget *k : st.order) {
        const Saved &s = st.saved[k];
        if (auto *view = qobject_cast<QTreeView *>(s.w.data()); view && s.columns && hintOf(view) == s.hint) {
            view->header()->setMinimumSectionSize(s.leastColumn);
            for (int c = 0; c < s.columns->size(); ++c)
                view->setColumnWidth(c, s.columns->at(c));
        }
    }
    st.saved.clear();
    st.order.clear();
}

QString AccessLayout::uncut(QWidget *window) const
{
    QString out;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (!ours(w) && w->window() == window && w->isVisible() && !captionOf(w).isEmpty()) {
            auto *l = qobject_cast<QLabel *>(w);
            if (!fits(w, w->font(), l && l->wordWrap()))
                out += captionOf(w) + QLatin1Char('\n');
        }
    // a key's picture the window put in since the look (its face for a new state) is themed anew
    const auto st = m_windows.constFind(window);
    if (st == m_windows.constEnd() || !st->contrast)
        return out;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->window() != window || !w->isVisible() || !isKey(w) || w->property("accessOverlay").toBool())
            continue;
        if (!shownByPicture(w)) {
            // a key's face in words the window drew again since (its look for a new state)
            const auto s = st->saved.constFind(w);
            if (s != st->saved.constEnd() && s->cssSet && w->styleSheet() != *s->cssSet)
                out += QStringLiteral("face of ") + w->objectName() + QLatin1Char('\n');
            continue;
        }
        auto *l = qobject_cast<QLabel *>(w);
        auto *b = qobject_cast<QAbstractButton *>(w);
        const qint64 key = l ? l->pixmap().cacheKey() : b ? b->icon().cacheKey() : 0;
        const auto s = st->saved.constFind(w);
        const bool themed = s != st->saved.constEnd()
                            && ((s->pixSet && *s->pixSet == key) || (s->iconSet && *s->iconSet == key)
                                || (s->css && !s->pix && !s->icon)); // a photo keeps its own
        if (!themed)
            out += QStringLiteral("picture of ") + w->objectName() + QLatin1Char('\n');
    }
    return out;
}

void AccessLayout::restore(QWidget *window)
{
    auto it = m_windows.find(window);
    if (it == m_windows.end())
        return;
    WindowState st = *it;
    m_windows.erase(it);
    putBack(st);
}

void AccessLayout::restoreAll()
{
    const QList<QWidget *> windows = m_windows.keys();
    for (QWidget *w : windows)
        restore(w);
    m_windows.clear();
}

void AccessLayout::apply(QWidget *window, const AccessLook &look)
{
    if (!window)
        return;
    WindowState &st = m_windows[window];
    st.window = window;
    putBack(st);
    st.contrast = look.contrast;
    m_current = &st;
    m_textScale = look.textScale;
    lowBand(window, bandTopIn(window, look.bandTop));
    if (look.contrast)
        theme(window);
    if (look.textScale != 100)
        scaleText(window, look.textScale);
    m_current = nullptr;
}

// ------------------------------------------------------------------ text size

void AccessLayout::scaleText(QWidget *window, int percent)
{
    const double k = percent / 100.0;
    QList<QWidget *> all{window};
    all += window->findChildren<QWidget *>();
    QList<QWidget *> captions;
    for (QWidget *w : all) {
        if ((ours(w) && w != window) || w->window() != window)
            continue; // a dialog over the window has a look of its own
        const double cssPx = cssPixels(w->styleSheet());
        if (cssPx > 0) {
            setStyleSheet(w, scaledCss(w->styleSheet(), k));
        } else if (w == window || w->testAttribute(Qt::WA_SetFont)) {
            setFontPixels(w, fontPixels(w->font()) * k);
        }
        if (!captionOf(w).isEmpty() && w->isVisibleTo(window))
            captions << w;
    }
    spreadKeys(window);
    for (QWidget *w : captions)
        fitCaption(w, percent);
    // the frame of a chosen option holds the captions of its option, grown with the text, so
    // that its line runs round their words rather than through them
    for (QWidget *f : window->findChildren<QWidget *>()) {
        if (!f->property("accessPen").isValid() || !f->isVisibleTo(window) || !f->parentWidget())
            continue;
        QRect round = f->geometry();
        for (QObject *o : f->parentWidget()->children())
            if (auto *c = qobject_cast<QWidget *>(o); c && c != f && !c->isHidden() && !captionOf(c).isEmpty()
                                                      && f->geometry().contains(c->geometry().center()))
                round |= c->geometry().adjusted(-4, -4, 4, 4);
        if (round != f->geometry())
            setGeometry(f, round);
    }
    widenColumns(window, percent);
}

// A key, or a block of keys a few pixels apart (a keypad), whose words no longer fit at their size
// takes the width free beside it in its panel, up to what lies beside it there and no more than
// its words need, about where it was: its keys keep their order and share the width as they did.
void AccessLayout::spreadKeys(QWidget *window)
{
    if (window == m_screen.data())
        return; // the order screen has a plan of its own
    // a key under a panel shown over it (the page below the one shown) is left as it is
    auto covered = [](QWidget *k) {
        const QObjectList &siblings = k->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(k) + 1; i < siblings.size(); ++i)
            if (auto *x = qobject_cast<QWidget *>(siblings[i]);
                x && !x->isHidden() && !x->isWindow() && !ours(x) && x->geometry().contains(k->geometry()))
                return true;
        return false;
    };
    // the blocks first, as laid out: a block spread takes no other in
    QList<QList<QWidget *>> blocks;
    QSet<QWidget *> seen;
    for (QWidget *k : window->findChildren<QWidget *>()) {
        QWidget *p = k->parentWidget();
        if (seen.contains(k) || !p || k->window() != window || !k->isVisibleTo(window) || ours(k) || !isKey(k)
            || captionOf(k).isEmpty() || inList(k) || covered(k)
            || fits(k, k->font(), qobject_cast<QLabel *>(k) && static_cast<QLabel *>(k)->wordWrap()))
            continue;
        // the block: keys of the panel each within a short gap of another
        QList<QWidget *> block{k};
        for (int i = 0; i < block.size(); ++i)
            for (QObject *o : p->children())
                if (auto *x = qobject_cast<QWidget *>(o);
                    x && !block.contains(x) && !x->isHidden() && isKey(x) && !ours(x)
                    && x->geometry().adjusted(-16, -16, 16, 16).intersects(block[i]->geometry()))
                    block << x;
        for (QWidget *x : block)
            seen << x;
        blocks << block;
    }
    for (const QList<QWidget *> &block : blocks) {
        QWidget *p = block.first()->parentWidget();
        QRect g;
        for (QWidget *x : block)
            g |= x->geometry();
        // the room: the panel's width (the window's keeps a wider margin) but for what lies beside
        // the block; a picture or panel it lies on keeps it inside its sides
        const int margin = std::min({p == window ? 24 : 8, g.left(), p->width() - 1 - g.right()});
        int left = margin, right = p->width() - 1 - margin;
        for (QObject *o : p->children()) {
            auto *x = qobject_cast<QWidget *>(o);
            if (!x || block.contains(x) || x->isWindow() || x->isHidden() || ours(x) || x->geometry().top() > g.bottom()
                || x->geometry().bottom() < g.top())
                continue;
            const QRect r = x->geometry();
            if (r.right() < g.left()) {
                left = std::max(left, r.right() + 1 + 8);
            } else if (r.left() > g.right()) {
                right = std::min(right, r.left() - 1 - 8);
            } else if (r.left() <= g.left() && r.right() >= g.right()) {
                left = std::max(left, r.left() + std::min(8, g.left() - r.left()));
                right = std::min(right, r.right() - std::min(8, r.right() - g.right()));
            }
        }
        // nor over what other panels of the window show beside it
        for (QWidget *x : window->findChildren<QWidget *>()) {
            if (x->parentWidget() == p || x->window() != window || !x->isVisibleTo(window) || ours(x)
                || x->isAncestorOf(p)
                || std::any_of(block.cbegin(), block.cend(), [&](QWidget *k) { return k->isAncestorOf(x); })
                || covered(x))
                continue;
            const QRect r(p->mapFrom(window, x->mapTo(window, QPoint(0, 0))), x->size());
            if (r.top() > g.bottom() || r.bottom() < g.top())
                continue;
            if (r.right() < g.left())
                left = std::max(left, r.right() + 1 + 8);
            else if (r.left() > g.right())
                right = std::min(right, r.left() - 1 - 8);
        }
        if (left > g.left() || right < g.right() || right - left + 1 <= g.width())
            continue;
        // what its words need: the widest line (a wrapped caption's widest word) beside the key's edges
        double need = 1;
        for (QWidget *x : block) {
            const auto *l = qobject_cast<QLabel *>(x);
            const QString text = captionOf(x);
            const QStringList parts = text.split(l && l->wordWrap() ? QRegularExpression(QStringLiteral("\\s+"))
                                                                    : QRegularExpression(QStringLiteral("\n")));
            const QFontMetricsF fm(x->font());
            double widest = 0;
            for (const QString &part : parts)
                widest = std::max(widest, fm.horizontalAdvance(part));
            need = std::max(need, (widest + x->width() - captionRoom(x).width() + 12) / x->width());
        }
        const double f = std::min(need, double(right - left + 1) / g.width());
        if (f <= 1.0)
            continue;
        const int width = qRound(g.width() * f);
        const int from = std::clamp(g.center().x() - width / 2, left, right + 1 - width);
        for (QWidget *x : block) {
            const QRect r = x->geometry();
            const int x0 = from + qRound((r.left() - g.left()) * f), x1 = from + qRound((r.right() + 1 - g.left()) * f);
            setGeometry(x, QRect(x0, r.top(), x1 - x0, r.height()));
        }
    }
}

// A list's columns take the widths its larger words need. Where its width is too small for them,
// the list first takes the width of the window (the margin kept) where nothing else lies; then,
// a little over, its lines (and its header's words) go smaller, down to the least a customer reads
// at this scale; far over, the names go on more lines (taller rows) and only a word still too wide
// makes them smaller. The width left goes to the first column, the name's. A name is never cut
// short with "...".
void AccessLayout::widenColumns(QWidget *window, int percent)
{
    for (auto *view : window->findChildren<QTreeView *>()) {
        if (view->window() != window || !view->isVisibleTo(window) || !view->model()
            || view->model()->columnCount() < 2)
            continue;
        QHeaderView *header = view->header();
        Saved &s = saved(view);
        if (!s.columns) {
            s.columns = QList<int>();
            for (int c = 0; c < header->count(); ++c)
                *s.columns << view->columnWidth(c);
            s.leastColumn = header->minimumSectionSize();
        }
        const int n = view->model()->columnCount();
        // the widest word of the name's column, for when its words go on more lines
        auto widestWord = [&] {
            const QFontMetrics fm(view->font());
            int most = 0;
            for (int r = 0; r < view->model()->rowCount(); ++r)
                for (const QString &word :
                     view->model()->index(r, 0).data().toString().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    most = std::max(most, fm.horizontalAdvance(word));
            return most + 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        };
        auto needs = [&] {
            view->ensurePolished();
            header->ensurePolished();
            QList<int> need;
            for (int c = 0; c < n; ++c) {
                const int words = header->isHidden() ? 0 : header->sectionSizeHint(c);
                const int lines = c == 0 && view->wordWrap()
                                      ? widestWord()
                                      : static_cast<QAbstractItemView *>(view)->sizeHintForColumn(c);
                need << (view->isColumnHidden(c) ? 0 : std::max(lines, words) + 8);
            }
            return need;
        };
        auto sum = [](const QList<int> &l) { return std::accumulate(l.cbegin(), l.cend(), 0); };
        const int frame = view->width() - view->viewport()->width() + 2;
        QList<int> need = needs();
        if (sum(need) > view->width() - frame && view->parentWidget()) {
            // wider, as far as the window's margin and the widgets beside it let it
            QWidget *p = view->parentWidget();
            const QRect g = view->geometry();
            const int margin = std::min({40, g.left(), p->width() - 1 - g.right()});
            QRect wide(margin, g.top(), p->width() - 2 * margin, g.height());
            for (QObject *o : p->children()) {
                auto *x = qobject_cast<QWidget *>(o);
                if (!x || x == view || x->isWindow() || ours(x) || x->isHidden() || !x->geometry().intersects(wide)
                    || x->geometry().contains(g) || x->geometry().intersects(g))
                    continue; // what it lies on, or what lay over it already, is no wall
                const QRect r = x->geometry();
                if (r.right() < g.left())
                    wide.setLeft(std::max(wide.left(), r.right() + 1 + 8));
                else if (r.left() > g.right())
                    wide.setRight(std::min(wide.right(), r.left() - 1 - 8));
            }
            wide = wide.united(g);
            const int want = sum(need) + frame;
            if (wide.width() > want) { // no more than it needs, about where it was
                const int spare = wide.width() - want;
                const int left = std::clamp(g.left() - spare / 2, wide.left(), wide.right() - want + 1);
                wide = QRect(left, g.top(), want, g.height()).united(g);
            }
            if (wide != g)
                setGeometry(view, wide);
        }
        const int room = view->viewport()->width() - 2;
        const double least = std::ceil(9.0 * view->logicalDpiY() / 72.0 * percent / 100.0);
        if (sum(need) > room && !view->wordWrap() && double(room) / sum(need) < 0.85) {
            // far too long for one line: the names go on two, as large as they are
            if (!s.wrap)
                s.wrap = view->wordWrap();
            view->setWordWrap(true);
            s.wrapSet = true;
            if (!qobject_cast<WrappedLines *>(view->itemDelegateForColumn(0) ? view->itemDelegateForColumn(0)
                                                                             : view->itemDelegate())) {
                s.nameLines = QPointer<QAbstractItemDelegate>(view->itemDelegateForColumn(0));
                view->setItemDelegateForColumn(0, new WrappedLines(view));
            }
            need = needs();
        }
        for (int turn = 0; turn < 40 && sum(need) > room; ++turn) {
            // smaller lines, its header's words too, by what is over
            const double px = fontPixels(view->font()), headerPx = fontPixels(header->font());
            if (px <= least && (header->isHidden() || headerPx <= least))
                break;
            const double k = std::max(0.9, std::min(0.98, double(room) / sum(need)));
            if (px > least)
                setFontPixels(view, std::max(least, std::floor(px * k)));
            if (!header->isHidden() && headerPx > least && header->testAttribute(Qt::WA_SetFont))
                setFontPixels(header, std::max(least, std::floor(headerPx * k)));
            need = needs();
        }
        // a column no wider than its words (an empty one): the header's least width follows
        header->setMinimumSectionSize(
            std::min(header->minimumSectionSize(), *std::min_element(need.cbegin(), need.cend())));
        const int total = sum(need);
        for (int c = 0; c < n; ++c)
            view->setColumnWidth(c, total <= room ? need[c] + (c == 0 ? room - total : 0)
                                                  : int(qint64(need[c]) * room / std::max(1, total)));
        if (view->wordWrap())
            view->doItemsLayout(); // the rows take the height of their lines at these widths
    }
}

void AccessLayout::fitCaption(QWidget *w, int percent)
{
    w->ensurePolished();
    auto *label = qobject_cast<QLabel *>(w);
    bool wrapped = label && label->wordWrap();
    // the least a customer reads, grown by the scale: a caption drawn smaller grows to it
    const double dpi = w->logicalDpiY() > 0 ? w->logicalDpiY() : 96.0;
    const double floorPx = std::ceil(kLeastPoints * percent / 100.0 * dpi / 72.0 - 0.01);
    if (fontPixels(w->font()) < floorPx)
        setFontPixels(w, floorPx);
    if (label && touchedInParts(label)) {
        // a stepper's signs stand at its two ends with spaces between: fewer spaces let them
        // keep their larger size
        static const QRegularExpression ends(QStringLiteral("^(\\S+)( {2,})(\\S+)$"));
        if (const QRegularExpressionMatch m = ends.match(label->text()); m.hasMatch()) {
            Saved &s = saved(label);
            for (qsizetype n = m.capturedLength(2) - 1; n >= 1 && !fits(w, w->font(), wrapped); --n) {
                if (!s.words)
                    s.words = label->text();
                label->setText(m.captured(1) + QString(n, QLatin1Char(' ')) + m.captured(3));
                s.wordsSet = label->text();
            }
        }
    }
    if (fits(w, w->font(), wrapped))
        return;
    auto wrap = [&] {
        Saved &s = saved(label);
        if (!s.wrap)
            s.wrap = label->wordWrap();
        label->setWordWrap(true);
        s.wrapSet = true;
        wrapped = true;
    };
    if (label && !wrapped && fits(w, w->font(), true)) {
        wrap();
        return;
    }
    // the largest size between the scaled one and the least that fits, never under the least a
    // customer reads (nor much under its own size: a title stays a title)
    const double scaled = fontPixels(w->font());
    const double least = std::min(scaled, std::max(floorPx, scaled * 100.0 / percent * 0.6));
    auto shrink = [&] {
        for (double px = scaled * 0.94; px > least; px *= 0.94) {
            QFont f = w->font();
            f.setPixelSize(qMax(1, qRound(px)));
            if (label && !wrapped && fits(w, f, true) && !fits(w, f, false))
                wrap(); // on two lines larger than on one ("Lump sum" on a key)
            if (fits(w, f, wrapped)) {
                setFontPixels(w, px);
                return true;
            }
        }
        QFont f = w->font();
        f.setPixelSize(qMax(1, qRound(least)));
        if (fits(w, f, wrapped) || !label) {
            setFontPixels(w, least);
            return true;
        }
        return false;
    };
    // a caption that is only read takes the room around it where it shows larger there
    if (label && !isKey(w) && growCaption(label, scaled, least)) {
        wrap();
        if (fits(w, w->font(), true))
            return;
    }
    if (shrink())
        return;
    // not even at the least in its box: a key's caption too takes the room around it, and a
    // caption that still does not fit shows at the least all the same
    if (label && isKey(w) && growCaption(label, scaled, least)) {
        wrap();
        if (fits(w, w->font(), true) || shrink())
            return;
    }
    SetErrorLog(QStringLiteral("access: \"%1\" needs more room than its box has").arg(captionOf(w).simplified()));
    setFontPixels(w, least);
}

// Grows a caption's box into the room around it that no other shown widget of its parent takes:
// sideways, then downwards too, then upwards, then into the picture it is the caption of (just above it), which
// gives up a fifth of its height and width, or more, down to a half, only where no other box shows
// the words at the least. The box that shows the caption largest (wrapped, from `scaled` down to
// `least` pixels) is taken, the least grown of those that show it alike; true when it is a grown one.
bool AccessLayout::growCaption(QLabel *l, double scaled, double least)
{
    QWidget *p = l->parentWidget();
    if (!p || l->isWindow() || touchedInParts(l))
        return false;
    const QRect g = l->geometry();
    QList<QWidget *> others;
    for (QObject *o : p->children()) {
        auto *s = qobject_cast<QWidget *>(o);
        // a hidden one too: it holds its room for when it shows (the countdown beside the message)
        if (!s || s == l || s->isWindow() || ours(s) || (s->geometry().contains(g) && !isKey(s) && !touchedInParts(s)))
            continue; // what it lies on (a panel, a background) is no wall
        if (m_current) {
            const auto kept = m_current->saved.constFind(s);
            if (kept != m_current->saved.constEnd() && kept->shownSet && !*kept->shownSet)
                continue; // nor what the look itself hides (a tile's frame in the theme)
        }
        others << s;
    }
    // a box is free when it takes no more of any other widget than the caption's own box did
    // and keeps inside what is shown of its parent (a list's view cuts what lies past it) and off
    // the screen's edge (a grown amount would touch it), as far as it did
    const QWidget *window = l->window();
    QRect screen(p->mapFrom(window, QPoint(0, 0)), window->size());
    for (const QWidget *a = p; a && a != window; a = a->parentWidget())
        screen &= QRect(p->mapFrom(a, QPoint(0, 0)), a->size());
    const int edge = 8;
    const QRect inside = screen.adjusted(
        std::clamp(g.left() - screen.left(), 0, edge), std::clamp(g.top() - screen.top(), 0, edge),
        -std::clamp(screen.right() - g.right(), 0, edge), -std::clamp(screen.bottom() - g.bottom(), 0, edge));
    auto free = [&](const QRect &r) {
        // the window's sides keep a margin (as wide as the caption's own, at most 24 px): words never
        // touch the screen's edge
        const int side = p == window ? std::clamp(std::min(g.left(), p->width() - 1 - g.right()), 0, 24) : 0;
        if (!p->rect().adjusted(side, 0, -side, 0).contains(r) || !inside.contains(r))
            return false;
        return std::none_of(others.cbegin(), others.cend(),
                            [&](QWidget *s) { return s->geometry().intersected(r) != s->geometry().intersected(g); });
    };
    auto reach = [&](const QRect &from, int dl, int dr, int dd, int du = 0) {
        int n = 0;
        while (n < 1200 && free(from.adjusted(-dl * (n + 4), -du * (n + 4), dr * (n + 4), dd * (n + 4))))
            n += 4;
        return n;
    };
    // a centred caption grows alike on both sides: it stays under what it names
    int left = reach(g, 1, 0, 0), right = reach(g, 0, 1, 0);
    if (l->alignment() & Qt::AlignHCenter)
        left = right = std::min(left, right);
    const QRect wide = g.adjusted(-left, 0, right, 0);
    // downwards only as far as the words need at their size (a box far taller would centre them
    // out of sight)
    QFont full = l->font();
    full.setPixelSize(qMax(1, qRound(scaled)));
    const int need = QFontMetrics(full)
                         .boundingRect(QRect(0, 0, captionRoom(l).width() + wide.width() - g.width(), 100000),
                                       Qt::TextWordWrap | Qt::AlignCenter, captionOf(l))
                         .height()
                     + (g.height() - captionRoom(l).height());
    const QRect tall = wide.adjusted(0, 0, 0, std::clamp(need - g.height(), 0, reach(wide, 0, 0, 1)));
    // then upwards, where the room below ends short
    const QRect taller = tall.adjusted(0, -std::clamp(need - tall.height(), 0, reach(tall, 0, 0, 0, 1)), 0, 0);
    QList<QRect> tries{g, wide, tall, taller};
    const int firstSmaller = int(tries.size());
    QWidget *picture = nullptr;
    for (QWidget *s : others) {
        auto *pl = qobject_cast<QLabel *>(s);
        const QRect r = s->geometry();
        if (pl && !pl->pixmap().isNull() && pl->hasScaledContents() && r.bottom() < g.top()
            && r.bottom() >= g.top() - 16
            && std::min(r.right(), g.right()) - std::max(r.left(), g.left()) >= g.width() / 2)
            picture = s;
    }
    // the picture gives up no more than the words need: a fifth of its height, then more, down to
    // a half, its shape kept
    QList<QRect> smaller;
    if (picture) {
        const QRect r = picture->geometry();
        for (int percent : {80, 65, 50}) {
            const int h = r.height() * percent / 100, w = r.width() * percent / 100;
            smaller << QRect(r.x() + (r.width() - w) / 2, r.y(), w, h);
            QRect up = tall;
            up.setTop(smaller.last().bottom() + 5);
            tries << up;
        }
    }
    // the largest size the words fit at, 0 when not even at the least
    auto largest = [&] {
        for (double px = scaled; px > least; px *= 0.94) {
            QFont f = l->font();
            f.setPixelSize(qMax(1, qRound(px)));
            if (fits(l, f, true))
                return px;
        }
        QFont f = l->font();
        f.setPixelSize(qMax(1, qRound(least)));
        return fits(l, f, true) ? least : 0.0;
    };
    int best = 0;
    double bestPx = 0;
    for (int i = 0; i < tries.size(); ++i) {
        if (i == firstSmaller && bestPx > 0)
            break;                // the picture keeps its size where the words show at the least or more without
        l->setGeometry(tries[i]); // measured only: the box taken is set below
        if (const double px = largest(); px > bestPx + 0.5) {
            best = i;
            bestPx = px;
        }
    }
    l->setGeometry(g);
    if (best == 0)
        return false;
    setGeometry(l, tries[best]);
    if (best >= firstSmaller)
        setGeometry(picture, smaller[best - firstSmaller]);
    return true;
}

// ------------------------------------------------------------------ contrast

void AccessLayout::theme(QWidget *window)
{
    using namespace accessTheme;
    if (!window->styleSheet().isEmpty())
        setStyleSheet(window, QString()); // the window's own background; its children carry their own sheets
    {
        // after the sheet: taking a sheet away puts the style's palette back
        Saved &s = saved(window);
        s.fill = window->autoFillBackground();
        s.pal = window->palette();
        QPalette pal = window->palette();
        pal.setColor(QPalette::Window, QColor(kBack));
        pal.setColor(QPalette::WindowText, QColor(kText));
        window->setPalette(pal);
        window->setAutoFillBackground(true);
    }
    const QString text =
        QStringLiteral("color:%1; background-color:%2;").arg(QLatin1String(kText), QLatin1String(kBack));
    const QString edge = QStringLiteral(" border:3px solid %1; border-radius:6px;").arg(QLatin1String(kEdge));
    // the words shown as text: a picture whose name stands in them is a photo with its caption
    QStringList captions;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisibleTo(window) && !ours(w))
            if (const QString c = captionOf(w).simplified(); c.size() >= 2)
                captions << c;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (ours(w) || w->window() != window || !w->isVisibleTo(window))
            continue;
        if (w->parentWidget()
            && (qobject_cast<QAbstractScrollArea *>(w->parentWidget()) || w->parentWidget()->inherits("QHeaderView")))
            continue; // viewports and scroll bars go with their view
        if (qobject_cast<QScrollBar *>(w))
            continue; // themed with its area
        const bool control = isKey(w);
        const double cssPx = cssPixels(w->styleSheet());
        const QString size = cssPx > 0 ? QStringLiteral(" font-size:%1px;").arg(qRound(cssPx)) : QString();
        const QString bold =
            w->styleSheet().contains(QLatin1String("bold")) ? QStringLiteral(" font-weight:bold;") : QString();
        if (w->inherits("ShapeFrame")) {
            if (w->property("accessChosen").toBool()) {
                // the frame of the option chosen: white, thick and unfilled, so the choice shows
                saved(w); // its look is put back with the rest
                w->setProperty("accessPen", QColor(kText));
                w->update();
            } else if (!w->testAttribute(Qt::WA_TransparentForMouseEvents)) {
                setVisible(w, false); // tile frames: the control's own edge shows the tile
            }
            continue;
        }
        if (w->testAttribute(Qt::WA_TransparentForMouseEvents) && captionOf(w).isEmpty() && !hasShownChildren(w)
            && !qobject_cast<QLabel *>(w))
            continue; // an outline drawn over a control: filled, it would hide it
        if (control && shownByPicture(w) && !w->property("accessOverlay").toBool()) {
            themePicture(w, captions);
            continue;
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            // the size its own sheet gave its lines stays (the text scale then grows it)
            setStyleSheet(
                view, QStringLiteral("QAbstractItemView { color:%1; background-color:%2; alternate-background-color:%2;"
                                     " selection-color:%2; selection-background-color:%3;%4 }"
                                     " QHeaderView::section { color:%1; background-color:%2; }")
                          .arg(QLatin1String(kText), QLatin1String(kBack), QLatin1String(kEdge), size));
            continue;
        }
        if (auto *l = qobject_cast<QLabel *>(w)) {
            if (!l->pixmap().isNull()) {
                const bool large =
                    qint64(l->width()) * l->height() * 4 > qint64(window->width()) * window->height() / 10;
                if (large && !underNameless(window, l))
                    setVisible(l, false); // backgrounds and large pictures that only decorate
                else if (!large)
                    setPixmap(l, contrastPicture(l->pixmap())); // a count badge, a sign: in two colours
                continue;
            }
            if (l->property("accessOverlay").toBool()) {
                setStyleSheet(l, QStringLiteral("background:transparent; border:3px solid %1; border-radius:6px;")
                                     .arg(QLatin1String(kEdge)));
                continue;
            }
            if (control && l->text().isEmpty() && AccessMode::nameOf(l).isEmpty())
                continue; // its words are in the artwork behind it, which stays
            if (control && l->text().isEmpty()) {
                // a control whose picture lay in the background: its name shows instead
                setPixmap(l, QPixmap());
                l->setText(AccessMode::nameOf(l));
                l->setAlignment(Qt::AlignCenter);
                setStyleSheet(l, text + edge + QStringLiteral(" font-size:28px; font-weight:bold;"));
                continue;
            }
            if (l->text().isEmpty() && !l->autoFillBackground() && l->styleSheet().isEmpty())
                continue;
            if (l->testAttribute(Qt::WA_TranslucentBackground)) {
                Saved &s = saved(l);
                if (!s.fill) {
                    s.fill = l->autoFillBackground();
                    s.pal = l->palette();
                }
                l->setAutoFillBackground(true);
            }
            if (onPicture(l)) {
                // words drawn over a picture (a stepper's count): the picture's face, black in the
                // theme, stays theirs, and the picture's signs beside them stay in sight
                setStyleSheet(l, QStringLiteral("color:%1; background:transparent;").arg(QLatin1String(kText)) + size
                                     + bold);
                continue;
            }
            setStyleSheet(l, text + (control ? edge : QString()) + size + bold);
            continue;
        }
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->text().isEmpty() && b->icon().isNull()) {
            const QString name = AccessMode::nameOf(b);
            if (name.isEmpty())
                continue; // its face is drawn in the picture behind it, which stays
            // a face drawn in the window's picture: its words instead
            Saved &s = saved(b);
            if (!s.buttonText)
                s.buttonText = b->text();
            b->setText(name);
            setStyleSheet(b, text + edge + QStringLiteral(" font-size:28px; font-weight:bold;"));
            continue;
        }
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)) {
            setStyleSheet(w, text + edge + size + bold);
            continue;
        }
        // panels: black behind their children
        if (w->autoFillBackground() || !w->styleSheet().isEmpty() || qobject_cast<QAbstractScrollArea *>(w)) {
            if (!w->styleSheet().isEmpty())
                setStyleSheet(w, QString());
            Saved &s = saved(w);
            if (!s.fill) {
                s.fill = w->autoFillBackground();
                s.pal = w->palette();
            }
            QPalette pal = w->palette();
            pal.setColor(QPalette::Window, QColor(kBack));
            pal.setColor(QPalette::Base, QColor(kBack));
            pal.setColor(QPalette::WindowText, QColor(kText));
            pal.setColor(QPalette::Text, QColor(kText));
            w->setPalette(pal);
            w->setAutoFillBackground(true);
            if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
                Saved &v = saved(area->viewport());
                if (!v.fill) {
                    v.fill = area->viewport()->autoFillBackground();
                    v.pal = area->viewport()->palette();
                }
                area->viewport()->setPalette(pal);
                area->viewport()->setAutoFillBackground(true);
                // its scroll bar, a control too: a white handle in a yellow edge on black; an empty
                // box (tiles still to come) has nothing to scroll to and shows none
                auto *scroll = qobject_cast<QScrollArea *>(area);
                const bool empty = scroll && scroll->widget() && !hasShownChildren(scroll->widget());
                setStyleSheet(area->verticalScrollBar(),
                              empty ? QStringLiteral("QScrollBar:vertical { width:0px; border:none; background:none; }")
                                    : QStringLiteral("QScrollBar:vertical { background:%1; border:2px solid %2; }"
                                                     " QScrollBar::handle:vertical { background:%3; min-height:40px; }"
                                                     " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
                                                     " { height:0px; border:none; }"
                                                     " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                                                     " { background:none; }")
                                          .arg(QLatin1String(kBack), QLatin1String(kEdge), QLatin1String(kText)));
            }
        }
    }
}

// A control a customer reads by its picture: words, signs or a photo drawn in it.
bool AccessLayout::shownByPicture(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w))
        return !l->pixmap().isNull();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return !b->icon().isNull();
    return false;
}

// A control shown by a picture, in the theme: a photo whose words are its caption beside it keeps
// its colours inside a yellow edge; a picture that carries words shows its name as text instead,
// in the theme's colours and the mode's text size; one too small for its name in words (a remove
// key, a stepper's signs) shows its picture in the theme's two colours.
void AccessLayout::themePicture(QWidget *w, const QStringList &captions)
{
    using namespace accessTheme;
    const QString frame =
        QStringLiteral("border:3px solid %1; background-color:%2;").arg(QLatin1String(kEdge), QLatin1String(kBack));
    const QString name = AccessMode::nameOf(w).simplified();
    auto *l = qobject_cast<QLabel *>(w);
    auto *b = qobject_cast<QAbstractButton *>(w);
    const bool photo = !name.isEmpty() && std::any_of(captions.cbegin(), captions.cend(), [&](const QString &c) {
        return namedByCaption(name, c);
    });
    if (photo) {
        setStyleSheet(w, frame);
        return;
    }
    // the words must be read at the text scale too: at no less than the least a customer reads
    const double dpi = w->logicalDpiY() > 0 ? w->logicalDpiY() : 96.0;
    QFont least = w->font();
    least.setPixelSize(std::max(kLeastWordsPx, int(std::ceil(kLeastPoints * m_textScale / 100.0 * dpi / 72.0 - 0.01))));
    least.setBold(true);
    const QRect room = w->rect().adjusted(8, 8, -8, -8);
    const QRect need = QFontMetrics(least).boundingRect(room, Qt::TextWordWrap | Qt::AlignCenter, name);
    // a small key whose name fits only broken over its lines (a stepper's "One less") reads better
    // by its sign
    const int line = QFontMetrics(least).height();
    const bool broken = need.height() * 2 > line * 3 && room.height() < 3 * line;
    const bool words = !name.isEmpty() && !w->property("accessTouch").toBool() && need.width() <= room.width()
                       && need.height() <= room.height() && !broken;
    auto keepIcon = [&](const QIcon &icon) {
        Saved &s = saved(b);
        if (!s.icon)
            s.icon = b->icon();
        b->setIcon(icon);
        s.iconSet = b->icon().cacheKey();
    };
    if (words) {
        if (l) {
            setPixmap(l, QPixmap());
            l->setText(name);
            Saved &s = saved(l);
            if (!s.align)
                s.align = l->alignment();
            if (!s.wrap)
                s.wrap = l->wordWrap();
            l->setAlignment(Qt::AlignCenter);
            l->setWordWrap(true);
            s.wrapSet = true;
        } else {
            Saved &s = saved(b);
            if (!s.buttonText)
                s.buttonText = b->text();
            keepIcon(QIcon());
            // a button keeps its words on one line unless told: the name goes on two where that shows
            // it larger at the mode's size
            b->setText(nameInLines(name, b->font(), b->rect().adjusted(6, 6, -6, -6), kWordsPx * m_textScale / 100.0));
        }
        setStyleSheet(w, QStringLiteral("color:%1; background-color:%2; border:3px solid %3; border-radius:6px;"
                                        " font-size:%4px; font-weight:bold;")
                             .arg(QLatin1String(kText), QLatin1String(kBack), QLatin1String(kEdge))
                             .arg(kWordsPx));
        return;
    }
    if (l)
        setPixmap(l, contrastPicture(l->pixmap()));
    else
        keepIcon(QIcon(contrastPicture(b->icon().pixmap(b->iconSize()))));
    setStyleSheet(w, frame);
}

// ------------------------------------------------------------------ low band

void AccessLayout::lowBand(QWidget *window, int bandTop)
{
    if (window == m_screen.data()) {
        if (m_plan && m_plan(window, bandTop, *this))
            return;
        fold(window, bandTop);
        return;
    }
    const int screenHeight = m_screen ? m_screen->height() : window->height();
    if (window->height() < screenHeight * 9 / 10) {
        // a dialog: down to the bottom of the screen, where a seated customer reaches it
        const QRect screen =
            m_screen ? QRect(m_screen->mapToGlobal(QPoint(0, 0)), m_screen->size()) : window->geometry();
        Saved &s = saved(window);
        if (!s.pos)
            s.pos = window->pos();
        const int frameTop = window->mapToGlobal(QPoint(0, 0)).y() - window->pos().y();
        window->move(window->pos().x(), screen.bottom() - 24 - window->height() - frameTop + 1);
        s.posSet = window->pos();
        return;
    }
    fold(window, bandTop);
}

namespace {
struct Block
{
    QWidget *w;
    QRect r; // in the window
    bool control;
};
struct Row
{
    int top, bottom;
    bool control = false;
    QList<int> blocks;
    int newTop = 0;
    int shrink = 0; // pixels taken from its resizable views
};

void collect(QWidget *window, QWidget *c, int pageHeight, QList<Block> &out)
{
    for (QObject *o : c->children()) {
        auto *ch = qobject_cast<QWidget *>(o);
        if (!ch || ch->isWindow() || !ch->isVisibleTo(window) || ours(ch))
            continue;
        const QRect r = inWindow(window, ch);
        if (r.isEmpty())
            continue;
        // a caption left out of the keys' stops (an option's name under its picture) is part of
        // its control: it goes with it
        const bool ctl = AccessLayout::isKey(ch) || ch->property("accessSkip").toBool();
        const bool inner = !ctl && hasControl(ch);
        const bool container =
            !ctl && hasShownChildren(ch) && !qobject_cast<QAbstractScrollArea *>(ch) && !ch->layout();
        if (container && inner && r.height() > pageHeight * 35 / 100) {
            collect(window, ch, pageHeight, out); // a page of its own: its rows move, it stays
            continue;
        }
        if (!ctl && !inner && r.height() > pageHeight / 2)
            continue; // a background
        if (!ctl && !inner && r.height() > 200 && captionOf(ch).isEmpty() && !hasShownChildren(ch)
            && !(qobject_cast<QLabel *>(ch) && !static_cast<QLabel *>(ch)->pixmap().isNull()))
            continue; // an empty box behind others: it would tie their rows together
        out.append({ch, r, ctl || inner});
    }
}
} // namespace

void AccessLayout::fold(QWidget *window, int bandTop)
{
    const int H = window->height();
    QList<Block> blocks;
    collect(window, window, H, blocks);
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const Block &a, const Block &b) { return a.r.top() < b.r.top(); });
    QList<Row> rows;
    for (int i = 0; i < blocks.size(); ++i) {
        const Block &b = blocks[i];
        if (!rows.isEmpty() && b.r.top() < rows.last().bottom) {
            Row &r = rows.last();
            r.bottom = std::max(r.bottom, b.r.bottom() + 1);
            r.control = r.control || b.control;
            r.blocks << i;
        } else {
            rows.append(Row{b.r.top(), b.r.bottom() + 1, b.control, {i}});
        }
    }
    // a row shrinks by what a scrolling view that ends it can give, down to `least` pixels
    auto shrinkViews = [&](Row &r, int over, int least) {
        if (over <= 0)
            return 0;
        int can = 0;
        for (int b : r.blocks)
            if (qobject_cast<QAbstractScrollArea *>(blocks[b].w) && blocks[b].r.bottom() + 1 >= r.bottom)
                can = std::max(can, blocks[b].r.height() - least);
        // the row is no shorter than its other blocks
        int others = 0;
        for (int b : r.blocks)
            if (!qobject_cast<QAbstractScrollArea *>(blocks[b].w))
                others = std::max(others, blocks[b].r.bottom() + 1 - r.top);
        can = std::min(can, (r.bottom - r.top) - others);
        const int take = std::clamp(over, 0, std::max(0, can - r.shrink));
        r.shrink += take;
        return take;
    };
    QList<int> ctl, view;
    for (int i = 0; i < rows.size(); ++i)
        (rows[i].control ? ctl : view) << i;
    if (ctl.isEmpty() || (rows[ctl.first()].top >= bandTop && rows[ctl.last()].bottom <= H))
        return; // nothing to reach above the band

    // controls: stacked up from where the last of them ends, gaps kept but short
    auto stackControls = [&](int bottom, int maxGap) {
        int next = bottom;
        for (int k = int(ctl.size()) - 1; k >= 0; --k) {
            Row &r = rows[ctl[k]];
            int gap = 0;
            if (k + 1 < ctl.size())
                gap = qBound(6, rows[ctl[k + 1]].top - r.bottom, maxGap);
            r.newTop = next - gap - (r.bottom - r.top - r.shrink);
            next = r.newTop;
        }
        return next;
    };
    int lastBottom = std::min(rows[ctl.last()].bottom, H - 4); // inside the window
    int top = stackControls(lastBottom, 24);
    if (top < bandTop)
        top = stackControls(lastBottom, 6);
    if (top < bandTop) {
        lastBottom = std::max(lastBottom, H - 8);
        top = stackControls(lastBottom, 6);
    }
    if (top < bandTop) {
        // a scrolling area of controls (option tiles) gives up height: it scrolls
        int over = bandTop - top;
        for (int i : ctl)
            over -= shrinkViews(rows[i], over, 220);
        top = stackControls(lastBottom, 6);
    }
    if (top < bandTop)
        SetErrorLog(QStringLiteral("access: %1: its controls need more room than the band has")
                        .arg(QString::fromLatin1(window->metaObject()->className())));

    // what is read: stacked down from the first row, before the controls
    auto stackViews = [&]() {
        int next = rows.first().top;
        int prevBottom = -1;
        for (int i : view) {
            Row &r = rows[i];
            const int gap = prevBottom < 0 ? 0 : qBound(4, r.top - prevBottom, 24);
            r.newTop = next + gap;
            next = r.newTop + (r.bottom - r.top) - r.shrink;
            prevBottom = r.bottom;
        }
        return next;
    };
    int end = stackViews();
    if (end > top - 8) {
        // lists give up height first
        int over = end - (top - 8);
        for (int i : view)
            over -= shrinkViews(rows[i], over, 120);
        end = stackViews();
        if (end > top - 8)
            SetErrorLog(QStringLiteral("access: %1: its text above the band runs into its controls")
                            .arg(QString::fromLatin1(window->metaObject()->className())));
    }

    for (const Row &r : rows) {
        const int dy = r.newTop - r.top;
        for (int b : r.blocks) {
            QWidget *w = blocks[b].w;
            QRect g = w->geometry().translated(0, dy);
            if (r.shrink > 0 && qobject_cast<QAbstractScrollArea *>(w) && blocks[b].r.bottom() + 1 >= r.bottom)
                g.setHeight(g.height() - r.shrink);
            if (dy == 0 && g == w->geometry())
                continue;
            setGeometry(w, g);
            // a panel the block moved out of grows to hold it
            for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
                const QRect need = QRect(w->mapTo(p, QPoint(0, 0)), w->size());
                if (p->rect().contains(need))
                    break;
                setGeometry(p, p->geometry().united(need.translated(p->pos())));
            }
        }
    }
}
