/*
 * Builds the shared parts of the full-screen points dialogs. setUpForm turns a dialog into a
 * frameless 1080x1920 form at the top-left corner, styled by its object name. key and label make
 * fixed-geometry children with a pixel font size. The picture loaders read files from the
 * program's image folder under the customer language's prefix. showFitted shrinks a label's font
 * until the text fits. pointsWords builds the spoken line of points and balance in the language on
 * view.
 */
#include "payment/points/PointScreen.h"

#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Paths.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>

namespace pointscreen {

void setUpForm(QDialog *form, const QString &objectName)
{
    form->setObjectName(objectName);
    form->setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
    form->setFixedSize(1080, 1920);
    form->move(0, 0);
    // Nearly opaque: 250 of 255.
    form->setWindowOpacity(250.0 / 255.0);
    // Every rule is scoped by the form's object name, so the grey background and key style reach
    // only this form and its children.
    form->setStyleSheet(QStringLiteral("#%1 { background-color: #808080; }"
                                       "#%1 QPushButton { background-color: white; color: #202020;"
                                       " border: 2px solid #505050; border-radius: 10px; }"
                                       "#%1 QPushButton:disabled { color: #909090; }"
                                       "#%1 QLabel { color: #202020; }")
                            .arg(objectName));
}

QPushButton *key(QWidget *parent, const QString &name, const QString &caption, int x, int y, int w, int h, int px)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(x, y, w, h);
    // Keys never take focus, so a touch leaves focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    QFont f = b->font();
    f.setPixelSize(px);
    f.setBold(true);
    b->setFont(f);
    return b;
}

QLabel *label(QWidget *parent, const QString &name, int x, int y, int w, int h, int px, Qt::Alignment align)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(x, y, w, h);
    l->setAlignment(align);
    QFont f = l->font();
    f.setPixelSize(px);
    l->setFont(f);
    return l;
}

static QString pictureFile(const QString &file)
{
    // The language's prefix goes before the file name, so each language can have its own set of
    // pictures under image/.
    return Paths::programFile(QStringLiteral("image/") + Words::customer().picturePrefix() + file);
}

bool loadPicture(QLabel *label, const QString &file)
{
    const QString path = pictureFile(file);
    QPixmap p;
    // A missing or unreadable file leaves the label's current pixmap as it is.
    if (!QFile::exists(path) || !p.load(path))
        return false;
    // QPixmap::scaled ignores the aspect ratio by default, so the picture is stretched to the
    // label's exact size.
    label->setPixmap(p.scaled(label->size()));
    return true;
}

bool loadKeyPicture(QPushButton *key, const QString &file)
{
    const QString path = pictureFile(file);
    QPixmap p;
    if (!QFile::exists(path) || !p.load(path))
        return false;
    key->setIcon(QIcon(p));
    key->setIconSize(key->size());
    // The caption is cleared only after the picture has loaded, so a key without its picture still
    // shows text.
    key->setText(QString());
    return true;
}

void showFitted(QLabel *label, const QString &text, int largestPx, int smallestPx)
{
    // contentsRect already excludes the frame; the label's margin is taken off each side as well.
    const QRect room =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    QFont f = label->font();
    int px = largestPx;
    // Tries sizes from largestPx down and stops at the first that fits; when none fits, the loop
    // ends at smallestPx and that size is used even if the text overflows.
    for (; px > smallestPx; --px) {
        f.setPixelSize(px);
        const QFontMetrics fm(f);
        // The 100000 height means only the width limits the measured rectangle, wrapped the way
        // the label will wrap it.
        const QRect needed =
            fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap | label->alignment(), text);
        if (needed.width() <= room.width() && needed.height() <= room.height())
            break;
    }
    f.setPixelSize(px);
    label->setFont(f);
    label->setWordWrap(true);
    label->setText(text);
}

void letPaint()
{
    QCoreApplication::processEvents();
}

namespace {
// "1685" and "1,685" alike as "1,685"
QString figure(const QString &shown)
{
    QString plain = shown.trimmed();
    plain.remove(QLatin1Char(','));
    bool ok = false;
    const qint64 n = plain.toLongLong(&ok);
    // "1685" and "1,685" both become 1685 and show as "1,685"; text that is not a number, such as
    // "n/a", comes back trimmed but otherwise unchanged.
    return ok ? QLocale(QLocale::English).toString(n) : shown.trimmed();
}
} // namespace

QString pointsWords(PointsLine line, const QString &points, const QString &balance)
{
    const bool used = line == PointsLine::Used;
    if (Words::customer().english())
        return QStringLiteral("%1: %2 points. Balance: %3 points.")
            .arg(used ? QStringLiteral("Points used") : QStringLiteral("Points saved"), figure(points),
                 figure(balance));
    return QStringLiteral("%1 %2점, 잔여 포인트 %3점")
        .arg(used ? QStringLiteral("사용 포인트") : QStringLiteral("적립 포인트"), figure(points), figure(balance));
}

} // namespace pointscreen
