#pragma once

#include <QWidget>
#include <functional>

// A part of a picture that a finger tells apart by where it lands (a stepper's minus and plus
// halves, the take-out count beside them): a stand-in over that part, drawn by nobody and
// transparent to touches, so the keys can stop on it and a screen reader can name it. Pressing
// it is a touch on the picture at the part's centre, as a finger gives it.
class TouchPart final : public QWidget
{
    Q_OBJECT
public:
    // `part` in the picture's coordinates; `name` is asked each time it is said (it may carry
    // the count the picture changes).
    TouchPart(QWidget *picture, const QRect &part, std::function<QString()> name);
    QWidget *picture() const { return parentWidget(); }
    QString name() const { return m_name ? m_name() : QString(); }

private:
    std::function<QString()> m_name;
};

// The ko/en pair of words in the language on view.
QString partWords(const char *korean, const char *english);
