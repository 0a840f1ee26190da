#include "payment/points/PointScreen.h"

#include "core/KioskSettings.h"
#include "core/Paths.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace pointscreen {

void setUpForm(QDialog *form, const QString &objectName)
{
    form->setObjectName(objectName);
    form->setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
    form->setFixedSize(1080, 1920);
    form->move(0, 0);
    form->setWindowOpacity(250.0 / 255.0);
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
    return Paths::programFile(QStringLiteral("image/") + kioskSettings().STRING_LANGUAGE + file);
}

bool loadPicture(QLabel *label, const QString &file)
{
    const QString path = pictureFile(file);
    QPixmap p;
    if (!QFile::exists(path) || !p.load(path))
        return false;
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
    key->setText(QString());
    return true;
}

void letPaint()
{
    QCoreApplication::processEvents();
}

} // namespace pointscreen
