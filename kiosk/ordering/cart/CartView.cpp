/*
 * Keeps the parts of an item screen that follow the cart up to date: a cached picture loader, the
 * count badge on each tile and the removal of line frames. updateCountBadge looks for its badge
 * and tile only among the form's direct children, matched by hint and Tag. cartPicture supplies
 * the badge pictures. dropGoneFrames checks each frame's line against the model, so frames whose
 * lines were removed stop reacting at once and are freed later.
 */
#include "ordering/cart/CartView.h"

#include "core/widgets/ScreenWidgets.h"
#include "cart/CartModel.h"
#include "ordering/cart/TfrmMenu.h"
#include "core/runtime/Paths.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPixmapCache>

QPixmap cartPicture(const QString &relative, const QString &context)
{
    // A file not found this way goes through loadPicture without the cache, so it is loaded and
    // logged again on every call.
    const QFileInfo file(Paths::findFile(pictureInLanguage(relative)));
    if (!file.exists())
        return loadPicture(relative, context);
    // The key changes when the file is replaced or edited, for example when it gets a new size or
    // change time, so an old picture is not reused. QPixmapCache may still evict entries once its
    // limit is reached.
    const QString key = QStringLiteral("cartPicture:%1:%2:%3")
                            .arg(file.absoluteFilePath())
                            .arg(file.size())
                            .arg(file.lastModified().toMSecsSinceEpoch());
    QPixmap p;
    if (QPixmapCache::find(key, &p))
        return p;
    p = loadPicture(relative, context);
    // A null picture is not cached, so a broken file is read again and logged again next time.
    if (!p.isNull())
        QPixmapCache::insert(key, p);
    return p;
}

void updateCountBadge(QWidget *form, int i, int count)
{
    // One pass over the form's controls finds both the badge and the item's tile.
    ClickLabel *badge = nullptr;
    QWidget *tile = nullptr;
    const QString badgeHint = QStringLiteral("F_QTY"), tileHint = QStringLiteral("F_MENU");
    for (QObject *o : form->children()) {
        if (!o->isWidgetType())
            continue;
        const QString hint = hintOf(o);
        // If several badges carry Tag i, the last one wins; for tiles, only the first match is
        // kept.
        if (hint == badgeHint) {
            if (tagOf(o) == i)
                badge = static_cast<ClickLabel *>(o);
        } else if (hint == tileHint && !tile && tagOf(o) == i) {
            tile = static_cast<QWidget *>(o);
        }
    }
    // Zero or a negative count removes the badge; when there is no badge, deleting the null
    // pointer does nothing.
    if (count <= 0) {
        delete badge;
        return;
    }
    if (!badge) {
        if (!tile)
            return; // the item is not on the page shown; the grid draws it when it is
        badge = new ClickLabel(form);
        setHintTag(badge, QStringLiteral("F_QTY"), i);
        badge->setScaledContents(false);
        // The badge is a 58-pixel square placed flush with the tile's lower-right corner.
        badge->setGeometry(tile->x() + tile->width() - 58, tile->y() + tile->height() - 58, 58, 58);
        badge->show();
    }
    // a missing badge picture still shows the count
    const QString file = QStringLiteral("image/") + QString::number(count) + QStringLiteral("num_on.png");
    // A count of 3 asks for image/3num_on.png; with no such picture, the text branch below draws
    // the 3 on a red circle.
    const QPixmap p = pictureExists(file) ? cartPicture(file, QStringLiteral("menuClick")) : QPixmap();
    if (p.isNull()) {
        badge->setPixmap(QPixmap());
        badge->setText(QString::number(count));
        badge->setAlignment(Qt::AlignCenter);
        const QString sheet =
            QStringLiteral("background:#d9362b; color:white; border-radius:29px; font-weight:bold; font-size:26px;");
        if (badge->styleSheet() != sheet) // setting it again would style the badge again
            badge->setStyleSheet(sheet);
    } else {
        badge->setText(QString());
        badge->setPixmap(p);
        badge->resize(p.size());
    }
    badge->raise();
}

void dropGoneFrames(std::map<int, QPointer<TfrmMenu>> &frames, const CartModel &model)
{
    for (auto it = frames.begin(); it != frames.end();) {
        if (!model.line(it->first)) {
            if (it->second) {
                it->second->hide();
                // OnClick is cleared first so that a click still pending cannot reach the owner
                // through a frame that is going away.
                it->second->OnClick = nullptr;
                it->second->deleteLater();
            }
            // erase returns the following entry, so the loop stays valid while it removes entries.
            it = frames.erase(it);
        } else {
            ++it;
        }
    }
}
