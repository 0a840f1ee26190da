/*
 * Count entry for the manager cash screens. TCountEdit fields filter typed keys through
 * countTypingFits and read their value with countOf. TManagerKeypad's buttons take no focus; they
 * reach the field focused last through typeIntoFocused, as key events sent straight to it, which
 * therefore pass through that field's key filter. A field emits entered when it gains focus.
 * pressMinus acts on FocusControl directly rather than through key events, and does nothing while
 * FocusControl is null.
 */
#include "manager/CountEntry.h"

#include "core/text/Common.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <cmath>

int countOf(const QString &text)
{
    QString t = text;
    // Commas go first, so "1,233" reads as 1233.
    t.remove(QLatin1Char(','));
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    // Unreadable text and values that are not finite count as 0.
    if (!ok || !std::isfinite(v))
        return 0;
    // qBound keeps the value within int range before the cast, and trunc cuts toward zero. So
    // "-2.7" gives -2, and "1e12" gives 2147483647.
    return static_cast<int>(std::trunc(qBound(-2147483647.0, v, 2147483647.0)));
}

TCountEdit::TCountEdit(QWidget *parent)
    : QLineEdit(QStringLiteral("0"), parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Entered by a touch only: a field focused when the screen shows would lose its "0".
    setFocusPolicy(Qt::ClickFocus);
}

int TCountEdit::count() const
{
    return countOf(text());
}

void TCountEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Only an exact "0" is cleared, so the first digit typed replaces it; any other text stays for
    // editing.
    if (text() == QLatin1String("0"))
        clear();
    emit entered(this);
}

bool countTypingFits(const QString &text)
{
    const qsizetype sign = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    // "-123" is 4 characters less 1 for the sign, which is 3, so it fits. "1234" does not fit, and
    // a minus anywhere but first counts as a character.
    return text.size() - sign <= 3;
}

void TCountEdit::keyPressEvent(QKeyEvent *event)
{
    // Only what a key would insert is limited; Backspace, arrows and the like always work.
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint()) {
        // Builds the text as it would be after the key: typed text replaces a selection, or else
        // goes in at the cursor.
        QString after = text();
        int at = cursorPosition();
        if (hasSelectedText()) {
            at = selectionStart();
            after.remove(at, selectedText().size());
        }
        after.insert(at, typed);
        if (!countTypingFits(after)) {
            // Accepting the event swallows the key, so the base editor never inserts it.
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TCountEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    bool ok = false;
    // toInt takes no commas or fractions. An empty field, "2.5" or "1,233" left here all become
    // "0".
    text().toInt(&ok);
    if (!ok)
        setText(QStringLiteral("0"));
}

TManagerKeypad::TManagerKeypad(QWidget *parent, int keyWidth, int keyHeight)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Keypad"));
    // 1 2 3 / 4 5 6 / 7 8 9 / - 0 <
    const QString captions[12] = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                  QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                                  QStringLiteral("9"), QStringLiteral("-"), QStringLiteral("0"), QStringLiteral("<")};
    const int gap = 10;
    for (int i = 0; i < 12; ++i) {
        auto *b = new QPushButton(captions[i], this);
        b->setObjectName(QStringLiteral("Key_") + captions[i]);
        b->setFocusPolicy(Qt::NoFocus);
        // Keys go three to a row by index. For example, i = 10 ("0") sits in column 1, row 3, at x
        // = keyWidth + gap and y = 3 * (keyHeight + gap).
        b->setGeometry((i % 3) * (keyWidth + gap), (i / 3) * (keyHeight + gap), keyWidth, keyHeight);
        QFont f = b->font();
        f.setPointSize(28);
        f.setBold(true);
        b->setFont(f);
        const QString c = captions[i];
        // Each lambda keeps its own copy of the caption to pick its action on click.
        connect(b, &QPushButton::clicked, this, [this, c] {
            if (c == QLatin1String("-"))
                pressMinus();
            else if (c == QLatin1String("<"))
                pressBackspace();
            else
                pressDigit(c.toInt());
        });
    }
    // The pad is exactly three keys wide and four high, with gaps between them and none at the
    // edges.
    setFixedSize(3 * keyWidth + 2 * gap, 4 * keyHeight + 3 * gap);
}

QPushButton *TManagerKeypad::key(const QString &caption) const
{
    // Finds the key by the object name set in the constructor; a caption outside the twelve gives
    // null.
    return findChild<QPushButton *>(QStringLiteral("Key_") + caption);
}

void typeIntoFocused(QWidget *window, QLineEdit *fallback, int key, const QString &text)
{
    // The keys take no focus, so the focused field is the one entered last; without an
    // active window (or before any field had the focus) the fallback stands in.
    QLineEdit *t = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    // A line edit focused in another window is passed over in favour of the fallback.
    if (!t || t->window() != window)
        t = fallback;
    if (!t || !t->isEnabled())
        return;
    // Press and release are sent at once, so TCountEdit's keyPressEvent limit applies to them as
    // to typed keys.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeypadModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::KeypadModifier, text);
    QApplication::sendEvent(t, &press);
    QApplication::sendEvent(t, &release);
}

void TManagerKeypad::sendKey(int key, const QString &text)
{
    typeIntoFocused(window(), FocusControl.data(), key, text);
}

void TManagerKeypad::pressDigit(int digit)
{
    // Qt's digit key codes run in order, so Key_0 + 7 is Key_7.
    sendKey(Qt::Key_0 + digit, QString::number(digit));
}

void TManagerKeypad::pressBackspace()
{
    sendKey(Qt::Key_Backspace, QString());
}

void TManagerKeypad::pressMinus()
{
    QLineEdit *f = FocusControl.data();
    if (!f)
        return;
    // At most one minus is added, always at the front. setText does not go through keyPressEvent,
    // so countTypingFits does not apply to it.
    if (!f->text().contains(QLatin1Char('-')))
        f->setText(QLatin1Char('-') + f->text());
    // The cursor moves to the end, so digits that follow are appended after the sign.
    f->setCursorPosition(f->text().size());
}
