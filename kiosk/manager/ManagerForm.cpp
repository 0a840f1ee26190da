/*
 * Builds fixed-geometry widgets for the manager screens, each styled by a style sheet keyed on its
 * object name. applyLook stores the Look in a "look" property, and setRowActive reads it back to
 * restyle labels dim or normal without the caller naming their look again.
 */
#include "manager/ManagerForm.h"
#include "core/settings/Language.h"

#include "core/runtime/Paths.h"
#include "core/widgets/ScreenWidgets.h"

#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mngform {

namespace {
void applyLook(QLabel *l, Look look, bool dim)
{
    // Caption, Heading and Title labels keep their background and only turn their text silver when
    // dim. Value labels switch to a grey background as well.
    QString background, colour = dim ? QStringLiteral("silver") : QStringLiteral("white");
    switch (look) {
    case Look::Caption: background = QStringLiteral("#3a3f4a"); break;
    case Look::Heading: background = QStringLiteral("#1f4e79"); break;
    case Look::Title: background = QStringLiteral("#24415f"); break;
    case Look::Value:
        background = dim ? QStringLiteral("#808080") : QStringLiteral("white");
        colour = dim ? QStringLiteral("silver") : QStringLiteral("black");
        break;
    }
    l->setProperty("look", int(look));
    // The #name selector limits the sheet to this label alone.
    l->setStyleSheet(QStringLiteral("QLabel#%1 { background:%2; color:%3; border:1px solid #8a8f99; "
                                    "padding:0 8px; }")
                         .arg(l->objectName(), background, colour));
}
} // namespace

QLabel *panel(QWidget *parent, const QString &name, const QRect &r, const QString &text, Look look, Qt::Alignment align)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(r);
    // Vertical centring is always added to the caller's horizontal alignment.
    l->setAlignment(align | Qt::AlignVCenter);
    applyLook(l, look, false);
    QFont f = l->font();
    f.setPointSize(look == Look::Title ? 24 : 20);
    f.setBold(look != Look::Value);
    l->setFont(f);
    return l;
}

QPushButton *okButton(QWidget *parent, const QString &name, const QRect &r)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setGeometry(r);
    b->setFocusPolicy(Qt::NoFocus);
    // The picture is looked up for the store's language. When no such file exists, the button
    // shows a text caption instead.
    const QString glyph = Paths::findFile(pictureInLanguage(QStringLiteral("image\\K_BTN_OK.bmp"), storeLanguage()));
    QFont f = b->font();
    f.setPointSize(26);
    f.setBold(true);
    b->setFont(f);
    if (QFile::exists(glyph)) {
        b->setIcon(QIcon(glyph));
        // 16 px less than the button leaves an 8 px margin on each side of the glyph.
        b->setIconSize(r.size() - QSize(16, 16));
    } else {
        b->setText(QStringLiteral("확인"));
    }
    return b;
}

void setRowActive(QWidget *field, QLabel *amount, QLabel *caption, bool active)
{
    if (field) {
        field->setEnabled(active);
        field->setStyleSheet(QStringLiteral("QLineEdit#%1 { background:%2; color:%3; }")
                                 .arg(field->objectName(), active ? QStringLiteral("white") : QStringLiteral("#808080"),
                                      active ? QStringLiteral("black") : QStringLiteral("silver")));
    }
    // Null labels are skipped. A label with no "look" property reads as 0, which is Look::Caption.
    for (QLabel *l : {amount, caption}) {
        if (l)
            applyLook(l, Look(l->property("look").toInt()), !active);
    }
}

QScrollArea *rowList(QWidget *parent, const QRect &r, QVBoxLayout **rows)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("SB"));
    area->setGeometry(r);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("SBInner"));
    *rows = new QVBoxLayout(inner);
    (*rows)->setContentsMargins(0, 0, 0, 0);
    (*rows)->setSpacing(0);
    (*rows)->addStretch(1);
    // The inner widget has no parent until setWidget, which makes the scroll area its owner.
    area->setWidget(inner);
    // A resizable inner widget follows the area's width, so with the horizontal bar off, rows
    // never scroll sideways.
    area->setWidgetResizable(true);
    return area;
}

} // namespace mngform
