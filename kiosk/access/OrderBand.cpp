#include "access/OrderBand.h"

#include "access/AccessLayout.h"
#include "access/AccessMode.h"
#include "cart/CartModel.h"
#include "core/widgets/ScreenWidgets.h"

#include <QFontMetrics>
#include <QLocale>
#include <QMap>

namespace {

QString money(qint64 amount, bool english)
{
    const QString n = QLocale(QLocale::English).toString(amount);
    return english ? n + QStringLiteral(" won") : n + QStringLiteral("원");
}

int heightOf(const QFontMetrics &fm, int width, const QString &text)
{
    return fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
}

// The first row of the band: page arrows at the left, language and staff call at the right,
// the latter keys as wide and tall as the row's room gives (their words grow with the text).
void placeBandKeys(QWidget *main, QWidget *panel, int B, AccessLayout &layout)
{
    const int W = main->width();
    if (panel && !panel->isHidden()) {
        QList<QWidget *> keys;
        for (QObject *o : panel->children())
            if (auto *k = qobject_cast<QWidget *>(o); k && !k->isHidden())
                keys << k;
        std::stable_sort(keys.begin(), keys.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
        const int left = std::max(W / 2 - 200, 16 + 130 + 130), height = 64;
        const int room = W - 8 - left;
        int x = 0;
        for (QWidget *k : keys) {
            // each key keeps its share of the panel's width
            const int w = keys.last() == k ? room - x : k->width() * room / std::max(1, panel->width());
            layout.setGeometry(k, QRect(x, 0, w, height));
            x += w;
        }
        layout.setGeometry(panel, QRect(left, B + 4, room, height));
    }
    if (auto *l = main->findChild<QWidget *>(QStringLiteral("imLEFT")))
        layout.setGeometry(l, QRect(16, B + 4, l->width(), l->height()));
    if (auto *r = main->findChild<QWidget *>(QStringLiteral("imRIGHT")))
        layout.setGeometry(r, QRect(16 + 130, B + 4, r->width(), r->height()));
}

// The tabs under it. The row's place is taken from the tabs alone: the highlight under the
// selected tab is moved along the row by the screen itself (a tab pressed in the mode), so it
// keeps the band's height of the last look and is put on the row's top, not shifted again.
// Returns where the row ends.
int placeTabs(QWidget *main, const QList<QWidget *> &tabs, int B, AccessLayout &layout)
{
    int tabsTop = INT_MAX, tabsBottom = B + 72;
    for (QWidget *t : tabs)
        tabsTop = std::min(tabsTop, t->y());
    const int dy = tabsTop == INT_MAX ? 0 : B + 76 - tabsTop;
    for (QWidget *t : tabs) {
        layout.setGeometry(t, t->geometry().translated(0, dy));
        if (!t->isHidden())
            tabsBottom = std::max(tabsBottom, t->geometry().bottom() + 1);
    }
    if (auto *hl = main->findChild<QWidget *>(QStringLiteral("MenuGroupImage")); hl && tabsTop != INT_MAX) {
        layout.setGeometry(hl, QRect(hl->x(), B + 76, hl->width(), hl->height()));
        if (!hl->isHidden())
            tabsBottom = std::max(tabsBottom, hl->geometry().bottom() + 1);
    }
    return tabsBottom;
}

// One tile's pieces (frame, picture and its cover, count badge, name, amount) in its cell.
void placeTile(const QList<QWidget *> &pieces, const QRect &cell, AccessLayout &layout)
{
    const int cw = cell.width(), ch = cell.height();
    QWidget *picture = nullptr, *cover = nullptr, *badge = nullptr, *name = nullptr, *amount = nullptr;
    for (QWidget *w : pieces) {
        const QString h = hintOf(w).mid(2);
        if (h == QLatin1String("SHAPE"))
            layout.setGeometry(w, cell);
        else if (h == QLatin1String("MENU"))
            (picture ? cover : picture) = w;
        else if (h == QLatin1String("QTY"))
            badge = w;
        else if (h == QLatin1String("NAME"))
            name = w;
        else if (h == QLatin1String("AMOUNT"))
            amount = w;
    }
    const int nameHeight = amount ? ch * 55 / 100 : ch - 8;
    if (name) {
        layout.setGeometry(name, amount ? QRect(cell.x() + 8, cell.y() + 4, cw - 16, nameHeight - 4)
                                        : cell.adjusted(8, 4, -8, -4));
        name->raise();
    }
    if (amount) {
        // the count badge stands at the amount's right end: the amount keeps clear of it on
        // both sides (it stays centred), the name has the tile's whole width
        const int clear =
            badge && !badge->isHidden() ? std::min({badge->width(), badge->height(), ch - nameHeight - 4}) + 4 : 0;
        layout.setGeometry(
            amount, QRect(cell.x() + 8 + clear, cell.y() + nameHeight, cw - 16 - 2 * clear, ch - nameHeight - 4));
        amount->raise();
    }
    if (picture) {
        // the picture's place becomes the tile's touch area; its words are the captions
        layout.setPixmap(picture, QPixmap());
        picture->setProperty("accessOverlay", true);
        layout.setGeometry(picture, cell);
        picture->raise();
    }
    if (cover) {
        layout.setGeometry(cover, cell);
        cover->raise();
    }
    if (badge) {
        // in the amount's row, as tall as the row at most
        const int row = amount ? ch - nameHeight - 4 : ch - 8;
        const int side = std::min({badge->width(), badge->height(), row});
        auto *picture = qobject_cast<QLabel *>(badge);
        if (side < badge->height() && picture && !picture->pixmap().isNull())
            layout.setPixmap(badge,
                             picture->pixmap().scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        const int top = amount ? cell.y() + nameHeight + (row - side) / 2 : cell.bottom() - 4 - side;
        layout.setGeometry(badge, QRect(cell.right() - side - 4, top, side, side));
        badge->raise();
    }
}

// The tiles of one kind (items "F_", or the groups of the group view "G_") in a grid over the
// zone.
void placeTiles(QWidget *main, const QString &kind, const QRect &zone, AccessLayout &layout)
{
    const int W = main->width();
    QList<QWidget *> frames;
    QList<int> offPage;
    for (QWidget *f : controlsWithHint(main, kind + QStringLiteral("SHAPE"))) {
        if (f->isHidden())
            continue;
        if (main->rect().contains(f->geometry()))
            frames << f;
        else
            offPage << tagOf(f);
    }
    // a tile the grid puts past the screen's edge is out of a finger's reach: in the mode it
    // is not drawn, so neither the keys nor a screen reader meet it
    for (QObject *o : main->children())
        if (auto *w = qobject_cast<QWidget *>(o);
            w && !w->isHidden() && hintOf(w).startsWith(kind) && offPage.contains(tagOf(w)))
            layout.setVisible(w, false);
    if (frames.isEmpty())
        return;
    std::stable_sort(frames.begin(), frames.end(),
                     [](QWidget *a, QWidget *b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
    int cols = 0;
    for (QWidget *f : frames)
        cols += f->y() == frames.first()->y() ? 1 : 0;
    cols = std::clamp(cols, 1, 5);
    const int rows = (int(frames.size()) + cols - 1) / cols;
    const int gap = 10;
    const int cw = (W - (cols + 1) * gap) / cols;
    const int ch = (zone.height() - (rows + 1) * gap) / std::max(1, rows);
    QMap<int, QList<QWidget *>> pieces; // tag -> its pieces in creation order
    for (QObject *o : main->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && hintOf(w).startsWith(kind))
            pieces[tagOf(w)] << w;
    for (int i = 0; i < frames.size(); ++i)
        placeTile(pieces.value(tagOf(frames[i])),
                  QRect(gap + (i % cols) * (cw + gap), zone.y() + gap + (i / cols) * (ch + gap), cw, ch), layout);
}

// A key that is off and lies wholly under another shown key (the Vorla key under the pay key
// of the multi-pay layout) is neither touched nor reached: in the mode it is not drawn at all.
void hideCoveredKeys(QWidget *main, AccessLayout &layout)
{
    const QObjectList children = main->children();
    for (qsizetype i = 0; i < children.size(); ++i) {
        auto *c = qobject_cast<QWidget *>(children[i]);
        if (!c || c->isHidden() || c->isEnabled() || !AccessMode::isControl(c))
            continue;
        for (qsizetype j = i + 1; j < children.size(); ++j) // drawn after it: above it
            if (auto *over = qobject_cast<QWidget *>(children[j]);
                over && !over->isHidden() && AccessMode::isControl(over)
                && over->geometry().contains(c->geometry().intersected(main->rect()))) {
                layout.setVisible(c, false);
                break;
            }
    }
}

// Keys drawn a little past the screen's edge come inside it.
void clipKeysToScreen(QWidget *main, AccessLayout &layout)
{
    for (QObject *o : main->children())
        if (auto *c = qobject_cast<QWidget *>(o); c && !c->isHidden() && AccessMode::isControl(c)
                                                  && c->geometry().intersects(main->rect())
                                                  && !main->rect().contains(c->geometry()))
            layout.setGeometry(c, c->geometry().intersected(main->rect()));
}

// The count and total captions end where their amounts begin (they overlap in the multi-pay
// layout, where only the amounts' clear backgrounds kept the captions whole), and the amounts
// reach the screen's edge: each has its own room for the larger text.
void widenAmounts(QWidget *main, AccessLayout &layout)
{
    const int W = main->width();
    for (const auto &[captionName, amountNames] :
         {std::pair{QStringLiteral("lTitle1"), QStringList{QStringLiteral("lQTY"), QStringLiteral("lTable")}},
          std::pair{QStringLiteral("Label2"), QStringList{QStringLiteral("lTOTAL")}}}) {
        auto *caption = main->findChild<QWidget *>(captionName);
        if (!caption || caption->isHidden())
            continue;
        for (const QString &name : amountNames) {
            auto *amount = main->findChild<QWidget *>(name);
            if (!amount || amount->isHidden() || amount->y() != caption->y())
                continue;
            if (caption->geometry().right() >= amount->x())
                layout.setGeometry(caption,
                                   QRect(caption->x(), caption->y(), amount->x() - caption->x(), caption->height()));
            layout.setGeometry(amount, QRect(amount->x(), amount->y(), W - 8 - amount->x(), amount->height()));
        }
    }
}

} // namespace

AccessOrderView::AccessOrderView(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("accessOrderView"));
    setProperty("accessOwn", true); // sized and themed by itself
    setProperty("accessSkip", true);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(16);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AccessOrderView::showOrder(const CartModel *cart, qint64 total, bool english, int textScale, bool contrast)
{
    QFont f = font();
    f.setPixelSize(30 * textScale / 100);
    f.setBold(true);
    setFont(f);
    setStyleSheet(contrast
                      ? QStringLiteral("QLabel#accessOrderView { color:%1; background-color:%2; border:3px solid %1; }")
                            .arg(QLatin1String(accessTheme::kText), QLatin1String(accessTheme::kBack))
                      : QStringLiteral("QLabel#accessOrderView { color:white; background-color:rgba(30,22,16,235);"
                                       " border:2px solid #d9a441; border-radius:12px; }"));
    const QString title = english ? QStringLiteral("Your order") : QStringLiteral("주문 내역");
    QStringList lines;
    if (cart)
        for (const CartLine &l : cart->lines()) {
            const QString name = english && !l.enName.isEmpty() ? l.enName : l.name;
            QString line =
                QStringLiteral("%1 × %2   %3").arg(name).arg(l.qty).arg(money(l.amount() + l.setAmount, english));
            if (!l.setText.isEmpty())
                line += QStringLiteral("\n   ") + l.setText.simplified();
            lines << line;
        }
    if (lines.isEmpty())
        lines << (english ? QStringLiteral("Nothing ordered yet") : QStringLiteral("아직 담은 메뉴가 없습니다"));
    const QString sum = (english ? QStringLiteral("Total ") : QStringLiteral("합계 ")) + money(total, english);
    // the latest lines stay in view; the earlier ones are counted
    const QFontMetrics fm(f);
    const int width = contentsRect().width() - 2 * margin();
    const int room = contentsRect().height() - 2 * margin();
    auto text = [&](int from) {
        QStringList shown{title};
        if (from > 0)
            shown << (english ? QStringLiteral("… and %1 more above").arg(from)
                              : QStringLiteral("… 위에 %1개 더").arg(from));
        shown += lines.mid(from);
        shown << sum;
        return shown.join(QLatin1Char('\n'));
    };
    int from = 0;
    while (from < lines.size() - 1 && heightOf(fm, width, text(from)) > room)
        ++from;
    setText(text(from));
}

bool layOutOrderScreen(QWidget *main, int bandTop, AccessLayout &layout, AccessOrderView *view)
{
    auto *bar = main->findChild<QWidget *>(QStringLiteral("lMSG"));
    auto *panel = main->findChild<QWidget *>(QStringLiteral("Panel1"));
    QList<QWidget *> tabs = controlsWithHint(main, QStringLiteral("GM"));
    if (!bar || (tabs.isEmpty() && controlsWithHint(main, QStringLiteral("G_SHAPE")).isEmpty()))
        return false;
    const int B = bandTop;
    const int W = main->width();

    placeBandKeys(main, panel, B, layout);
    const int tabsBottom = placeTabs(main, tabs, B, layout);

    // the items (or the groups of the group view) in the room left above the message bar
    const QRect zone(0, tabsBottom + 10, W, bar->y() - 8 - (tabsBottom + 10));
    for (const QString &kind : {QStringLiteral("F_"), QStringLiteral("G_")})
        placeTiles(main, kind, zone, layout);
    hideCoveredKeys(main, layout);
    clipKeysToScreen(main, layout);
    widenAmounts(main, layout);

    if (view) {
        view->setGeometry(12, 228, W - 24, B - 228 - 12);
        view->show();
        view->raise();
    }
    if (panel)
        panel->raise();
    return true;
}
