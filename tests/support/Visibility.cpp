#include "Visibility.h"

#include "support/looks/TextLooks.h"

#include "core/widgets/TopAtPoint.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>
#include <QWidget>

namespace visibility {

namespace {

using textlooks::shownText;

QString rectText(const QRect &r)
{
    return QStringLiteral("%1x%2 at (%3,%4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// Sample points inside the widget's rectangle: its centre and four points a quarter in.
QList<QPoint> samplePoints(const QWidget *w)
{
    const int wd = w->width(), ht = w->height();
    QList<QPoint> pts{QPoint(wd / 2, ht / 2)};
    for (int fx : {1, 3})
        for (int fy : {1, 3})
            pts.append(QPoint(wd * fx / 4, ht * fy / 4));
    return pts;
}

// Whether s, drawn with its children on nothing, leaves an at least half-opaque pixel at
// `inS`: an outline frame or a caption's empty margin lets what lies beneath show through.
bool paintsAt(const QWidget *s, const QPoint &inS)
{
    QImage img(s->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const_cast<QWidget *>(s)->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return qAlpha(img.pixel(inS)) >= 128;
}

// A shown sibling of `node` drawn above it (later in the parent's stacking order) that
// paints over the point `p` given in the parent's coordinates; nullptr when none does.
const QWidget *siblingAbove(const QWidget *node, const QPoint &p)
{
    const QWidget *parent = node->parentWidget();
    const QObjectList &kids = parent->children();
    const qsizetype at = kids.indexOf(const_cast<QWidget *>(node));
    for (qsizetype i = kids.size() - 1; i > at; --i) {
        auto *s = qobject_cast<const QWidget *>(kids.at(i));
        if (s && !s->isWindow() && s->isVisible() && s->geometry().contains(p)
            && paintsAt(s, p - s->geometry().topLeft()))
            return s;
    }
    return nullptr;
}

} // namespace

double fontPoints(const QWidget *w)
{
    return textlooks::fontPoints(w);
}

QString describe(const QWidget *w)
{
    return textlooks::describe(w);
}

} // namespace visibility

using namespace visibility;

namespace {
// Shown, non-empty and wholly inside every ancestor up to the window.
::testing::AssertionResult shownWhole(const QWidget *w)
{
    if (!w)
        return ::testing::AssertionFailure() << "no widget (null pointer)";
    const std::string who = describe(w).toStdString();
    if (!w->window()->isVisible())
        return ::testing::AssertionFailure() << who << ": its window is not shown";
    if (!w->isVisible()) {
        const QWidget *hidden = w;
        while (hidden->parentWidget() && !hidden->isHidden())
            hidden = hidden->parentWidget();
        return ::testing::AssertionFailure() << who << ": not shown (hidden: " << describe(hidden).toStdString() << ")";
    }
    if (w->width() <= 0 || w->height() <= 0)
        return ::testing::AssertionFailure() << who << ": empty geometry " << rectText(w->geometry()).toStdString();

    // A part cut at a frame's edge is lost to the customer.
    for (const QWidget *x = w; !x->isWindow(); x = x->parentWidget()) {
        const QWidget *parent = x->parentWidget();
        const QRect inParent(w->mapTo(parent, QPoint(0, 0)), w->size());
        if (!parent->rect().contains(inParent))
            return ::testing::AssertionFailure()
                   << who << ": " << rectText(inParent).toStdString() << " reaches outside "
                   << describe(parent).toStdString() << " of " << parent->width() << "x" << parent->height();
    }
    return ::testing::AssertionSuccess();
}

// Enabled, takes touches, and what a finger at `local` lands on is w or its child.
::testing::AssertionResult touchReaches(const QWidget *w, const QPoint &local)
{
    const std::string who = describe(w).toStdString();
    if (!w->isEnabled())
        return ::testing::AssertionFailure() << who << ": disabled";
    if (w->testAttribute(Qt::WA_TransparentForMouseEvents))
        return ::testing::AssertionFailure() << who << ": lets touches through";
    // what a finger lands on there: a modal dialog or another window in front, or the topmost
    // widget of its own window
    if (const QWidget *cover = coverOfAt(w, local))
        return ::testing::AssertionFailure()
               << who << ": a touch at (" << local.x() << "," << local.y() << ") reaches "
               << (cover == w->window() ? std::string("the window itself") : describe(cover).toStdString());
    return ::testing::AssertionSuccess();
}
} // namespace

::testing::AssertionResult customerSees(const QWidget *w, double minPointSize)
{
    if (::testing::AssertionResult whole = shownWhole(w); !whole)
        return whole;
    const std::string who = describe(w).toStdString();

    // Nothing drawn above it at the sample points, at any level of the widget tree.
    for (const QPoint &p : samplePoints(w)) {
        for (const QWidget *x = w; !x->isWindow(); x = x->parentWidget()) {
            const QPoint inParent = w->mapTo(x->parentWidget(), p);
            if (const QWidget *cover = siblingAbove(x, inParent))
                return ::testing::AssertionFailure()
                       << who << ": covered at (" << p.x() << "," << p.y() << ") by " << describe(cover).toStdString();
        }
    }

    if (!shownText(w).isEmpty()) {
        const double pt = fontPoints(w);
        if (pt + 1e-6 < minPointSize)
            return ::testing::AssertionFailure()
                   << who << ": text of " << pt << " pt, smaller than " << minPointSize << " pt";
    }
    return ::testing::AssertionSuccess() << describe(w).toStdString() << " is seen";
}

::testing::AssertionResult customerCanTouch(const QWidget *w, double minPointSize)
{
    ::testing::AssertionResult seen = customerSees(w, minPointSize);
    if (!seen)
        return seen;
    if (::testing::AssertionResult reached = touchReaches(w, w->rect().center()); !reached)
        return reached;
    return ::testing::AssertionSuccess() << describe(w).toStdString() << " can be touched";
}

::testing::AssertionResult customerCanTouchAt(const QWidget *w, const QPoint &local)
{
    if (::testing::AssertionResult whole = shownWhole(w); !whole)
        return whole;
    if (!w->rect().contains(local))
        return ::testing::AssertionFailure()
               << describe(w).toStdString() << ": (" << local.x() << "," << local.y() << ") lies outside it";
    return touchReaches(w, local);
}

::testing::AssertionResult captionFits(const QWidget *w)
{
    if (!w)
        return ::testing::AssertionFailure() << "no widget (null pointer)";
    if (const QString cut = textlooks::captionCut(w, false); !cut.isEmpty())
        return ::testing::AssertionFailure() << cut.toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult customerReads(const QWidget *w)
{
    if (::testing::AssertionResult seen = customerSees(w); !seen)
        return seen;
    if (const QString cut = textlooks::captionCut(w, true); !cut.isEmpty())
        return ::testing::AssertionFailure() << cut.toStdString();
    return ::testing::AssertionSuccess() << describe(w).toStdString() << " is read whole";
}
