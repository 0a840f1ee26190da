/*
 * The full-screen table number entry: a field of up to three digits, twelve keypad keys, an OK key
 * and a close key, with a title line that blinks once a second while the dialog is shown. Digit
 * and backspace keys reach the field as synthetic key events, while CLEAR empties it directly.
 * BitBtn2Click accepts only 1 to 99; any other value puts an error on the blinking line and is
 * told through the access mode. The close key rejects the dialog, which gives result 0.
 */
#include "ordering/cart/TfmSelTable.h"

#include "access/AccessMode.h"
#include "core/runtime/Log.h"
#include "core/text/Common.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

TfmSelTable::TfmSelTable(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fmSelTable"));
    setFixedSize(1080, 1920);
    QFont big;
    big.setPixelSize(40);
    Label3 = new QLabel(this);
    Label3->setGeometry(32, 56, 289, 60);
    QFont small = big;
    small.setPixelSize(22);
    Label3->setFont(small);
    Label3->setWordWrap(true);
    Label4 = new QLabel(this);
    Label4->setGeometry(115, 216, 854, 101);
    Label4->setAlignment(Qt::AlignCenter);
    QFont f4 = big;
    f4.setBold(true);
    f4.setPixelSize(53);
    Label4->setFont(f4);
    Panel3 = new QLabel(this);
    Panel3->setGeometry(316, 370, 213, 64);
    Panel3->setAlignment(Qt::AlignCenter);
    Panel3->setFont(big);
    edID = new QLineEdit(this);
    edID->setGeometry(316, 456, 213, 64);
    QFont fe(QStringLiteral("Tahoma"));
    fe.setPixelSize(43);
    edID->setFont(fe);
    // The field allows three characters of digits only, and the keypad's synthetic keys pass
    // through these same checks.
    edID->setMaxLength(3);
    edID->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edID));
    FocusControl = edID;
    BitBtn2 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn2->setGeometry(551, 370, 180, 150);
    BitBtn2->setFocusPolicy(Qt::NoFocus);
    BitBtn2->setFont(big);
    connect(BitBtn2, &QPushButton::clicked, this, &TfmSelTable::BitBtn2Click);
    const int tops[] = {634, 810, 994};
    const int lefts[] = {232, 432, 632};
    // Keys 1 to 9 fill a 3-by-3 grid (n = 5 sits at lefts[1], tops[1]). Keys 10 to 12 form the
    // bottom row as backspace, 0 and CLEAR, so key n is at keys index n - 1.
    for (int n = 1; n <= 12; ++n) {
        auto *b = new QPushButton(this);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(big);
        if (n <= 9) {
            b->setGeometry(lefts[(n - 1) % 3], tops[(n - 1) / 3], 180, 152);
            b->setText(QString::number(n));
            b->setProperty("Tag", n);
        } else {
            b->setGeometry(lefts[n - 10], 1170, 180, 152);
            if (n == 10) {
                b->setProperty("Hint", QStringLiteral("<"));
                b->setText(QStringLiteral("←"));
            } else if (n == 11) {
                b->setText(QStringLiteral("0"));
                b->setProperty("Tag", 0);
            } else {
                b->setProperty("Hint", QStringLiteral("CLEAR"));
                b->setText(keypadCaption(QStringLiteral("CLEAR")));
            }
        }
        // The pressed key itself is passed along, so its Hint or Tag picks the action.
        connect(b, &QPushButton::clicked, this, [this, b] { BitBtn3Click(b); });
        keys << b;
    }
    Image2 = new QPushButton(QStringLiteral("X"), this);
    Image2->setGeometry(980, 20, 80, 80);
    Image2->setFocusPolicy(Qt::NoFocus);
    Image2->setFont(big);
    connect(Image2, &QPushButton::clicked, this, &QDialog::reject);
    // the keys' signs named for the barrier-free mode's voice and a screen reader
    keyWithHint(QStringLiteral("<"))->setAccessibleName(shownWord("한 자 지우기", "Delete one digit"));
    keyWithHint(QStringLiteral("CLEAR"))->setAccessibleName(shownWord("모두 지우기", "Clear"));
    Image2->setAccessibleName(shownWord("닫기", "Close"));
    BitBtn2->setAccessibleName(shownWord("확인", "OK"));
    Label4->setProperty("accessBlinks", true);
    Timer1.setInterval(1000);
    // Toggling Label4 makes the title blink; BitBtn2Click reuses the same line for its error
    // message.
    connect(&Timer1, &QTimer::timeout, this, [this] { Label4->setVisible(!Label4->isVisible()); });
}

QPushButton *TfmSelTable::digit(int n) const
{
    // keys.at(10) is the 0 key in the bottom row; digit 5 is keys.at(4).
    return n == 0 ? keys.at(10) : keys.at(n - 1);
}

QPushButton *TfmSelTable::keyWithHint(const QString &hint) const
{
    for (QPushButton *b : keys)
        if (b->property("Hint").toString() == hint)
            return b;
    return nullptr;
}

void TfmSelTable::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The store's seat word is its own Korean; an English customer reads "Seat".
    const QString seat = shownWord(kioskSettings().TableDspName.toUtf8().constData(), "Seat");
    // The same title goes on the small corner label and on the large blinking line.
    const QString title = seat + QLatin1Char(' ') + lang().sMSG_ARRAY[DSP_MSG_NUMBER_PLEASE];
    Label3->setText(title);
    Label4->setText(title);
    Panel3->setText(seat);
    edID->setFocus();
    // Blinking starts again with each showing.
    Timer1.start();
}

// The keys type into the entry as a keyboard would, so its own limits apply.
void TfmSelTable::BitBtn3Click(QPushButton *key)
{
    const QString hint = key->property("Hint").toString();
    // CLEAR empties the field directly instead of sending keys.
    if (hint == QLatin1String("CLEAR")) {
        if (auto *e = qobject_cast<QLineEdit *>(FocusControl))
            e->clear();
        return;
    }
    int code = 0;
    QString text;
    if (hint == QLatin1String("<")) {
        code = Qt::Key_Backspace;
    } else {
        const int tag = key->property("Tag").toInt();
        // Tag 7 becomes Qt::Key_7 with text "7"; backspace carries no text.
        code = Qt::Key_0 + tag;
        text = QString::number(tag);
    }
    // If the focus is outside this dialog, the key falls back to edID, so a keypad key never types
    // into another window.
    QWidget *target = QApplication::focusWidget();
    if (!target || target->window() != this)
        target = edID;
    // Both a press and a release are sent, as a physical key would send them.
    QKeyEvent press(QEvent::KeyPress, code, Qt::KeypadModifier, text);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::KeypadModifier, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

void TfmSelTable::BitBtn2Click()
{
    const double n = NoComma(edID->text());
    // The field admits up to three digits, so entries such as "100" or "0" are refused here.
    if (n <= 0 || n > 99) {
        // on the dialog's own blinking line, heard in the barrier-free mode: no box waits for a
        // touch over the keypad
        const QString text = lang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_ENTER_NUMBER];
        SetErrorLog(text);
        Label4->setText(text);
        Label4->show();
        Timer1.start(); // a whole second shown before it blinks
        accessMode().tell(this, text);
        return;
    }
    if (!edID->text().isEmpty())
        done(1);
}
