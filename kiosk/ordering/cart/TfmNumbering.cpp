/*
 * A framed 3-by-4 keypad dialog on a background picture. Each key passes its Hint to
 * SpeedButton12Click, which edits Edit1 and closes with 1 (sNumber filled) or with 2. The limit
 * stored in Label1's Tag, set through setLimit before exec, decides whether a single digit ends
 * the dialog.
 */
#include "ordering/cart/TfmNumbering.h"

#include "core/settings/Language.h"
#include "core/widgets/ScreenWidgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfmNumbering::TfmNumbering(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fmNumbering"));
    setFixedSize(300, 340);
    Image1 = new QLabel(this);
    Image1->setGeometry(0, 0, 300, 340);
    Image1->setScaledContents(true);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(20, 21, 260, 22);
    QFont f = Edit1->font();
    f.setPixelSize(19);
    Edit1->setFont(f);
    Label1 = new QLabel(this);
    Label1->setGeometry(24, 48, 246, 12);
    Label1->setProperty("Tag", 0);
    Label1->hide();
    const char *hints[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "BACK", "0", "ENTER"};
    const int tops[] = {66, 135, 204, 271};
    const int lefts[] = {9, 106, 202};
    // Keys run three to a row; for example k = 10, the "0" key, lands at lefts[1] = 106 and
    // tops[3] = 271.
    for (int k = 0; k < 12; ++k) {
        const QString hint = QString::fromLatin1(hints[k]);
        auto *b = new QPushButton(hint == QLatin1String("BACK") ? QStringLiteral("←") : hint, this);
        b->setProperty("Hint", hint);
        b->setGeometry(lefts[k % 3], tops[k / 3], 90, 62);
        // No key takes focus, so Edit1 keeps the focus while keys are pressed.
        b->setFocusPolicy(Qt::NoFocus);
        if (hint == QLatin1String("BACK"))
            b->setAccessibleName(shownWord("한 자 지우기", "Delete one digit"));
        else if (hint == QLatin1String("ENTER"))
            b->setAccessibleName(shownWord("확인", "OK"));
        connect(b, &QPushButton::clicked, this, [this, hint] { SpeedButton12Click(hint); });
        keys << b;
    }
}

void TfmNumbering::setLimit(int limit)
{
    Label1->setProperty("Tag", limit);
}

QPushButton *TfmNumbering::key(const QString &hint) const
{
    for (QPushButton *b : keys)
        if (b->property("Hint").toString() == hint)
            return b;
    return nullptr;
}

void TfmNumbering::SpeedButton12Click(const QString &key)
{
    const int limit = Label1->property("Tag").toInt();
    if (key == QLatin1String("BACK")) {
        if (!Edit1->text().isEmpty())
            Edit1->setText(Edit1->text().chopped(1));
        // Deleting the last digit, or pressing BACK on an empty entry, cancels with result 2.
        if (Edit1->text().isEmpty())
            done(2);
        return;
    }
    if (key == QLatin1String("ENTER")) {
        sNumber = Edit1->text();
        done(1);
        return;
    }
    if (key.size() != 1 || !key.at(0).isDigit())
        return;
    // With a limit of 3, "5" is ignored and "2" becomes the answer at once; "0" passes under any
    // limit.
    if (limit > 0 && key.toInt() > limit)
        return;
    Edit1->setText(Edit1->text() + key);
    // With limit 0, digits keep collecting until ENTER.
    if (limit > 0) {
        sNumber = Edit1->text();
        done(1);
    }
}

void TfmNumbering::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (pictureExists(QStringLiteral("image/NUMBER.jpg")))
        Image1->setPixmap(loadPicture(QStringLiteral("image/NUMBER.jpg"), QStringLiteral("TfmNumbering")));
    Edit1->setFocus();
}
