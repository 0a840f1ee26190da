#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class QPushButton;

// A count field of the manager cash screens: right-aligned, "0" at first. Typing stops at
// three characters after an optional leading minus sign (the sign never costs a digit); a
// text set by the screen itself (an expected count of 1,233 notes) is held as it is.
// Entering it while it shows "0" clears it; leaving it with anything but a whole number
// puts "0" back.
class TCountEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TCountEdit(QWidget *parent = nullptr);

    // The text without commas, cut to a whole number; blank or unreadable text counts 0.
    int count() const;

signals:
    void entered(TCountEdit *field);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// Whether a count field may hold `text` after a key typed by hand: at most three characters
// besides one leading "-".
bool countTypingFits(const QString &text);

// The count of a field's text as the cash screens read it (commas removed, cut to a whole
// number, 0 when blank or unreadable).
int countOf(const QString &text);

// Types a key into the focused line edit of `window` as a key press and release (a keypad's
// keys take no focus); without one, into `fallback`. Nothing when neither is enabled.
void typeIntoFocused(QWidget *window, QLineEdit *fallback, int key, const QString &text);

// The twelve-key pad of the manager cash screens. Its keys take no focus: a digit or "<"
// reaches the focused field as a key press and release; "-" puts a minus sign in front of
// the last count field entered (FocusControl) and does nothing before one was entered.
class TManagerKeypad : public QWidget
{
    Q_OBJECT
public:
    explicit TManagerKeypad(QWidget *parent = nullptr, int keyWidth = 150, int keyHeight = 100);

    QPointer<QLineEdit> FocusControl;
    QPushButton *key(const QString &caption) const;

    void pressDigit(int digit);
    void pressBackspace();
    void pressMinus();

private:
    void sendKey(int key, const QString &text);
};
