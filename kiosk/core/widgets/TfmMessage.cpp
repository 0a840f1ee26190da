#include "core/widgets/TfmMessage.h"
#include "core/settings/Language.h"

#include "core/runtime/Paths.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Settings.h"
#include "core/widgets/ScreenWidgets.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace {
QPushButton *touchArea(QWidget *parent, const char *name, const QRect &geometry, const QString &caption,
                       const QString &english)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    // its words in Korean and in English: drawn by the picture of the language on view, by the
    // key itself where no picture has them
    button->setProperty("caption", caption);
    button->setProperty("captionEn", english);
    button->setAccessibleName(caption);
    return button;
}
} // namespace

TfmMessage::TfmMessage(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TfmMessage"));
    setModal(true);
    setFixedSize(720, 495);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 720, 495);
    Image1->setScaledContents(true);

    lMsg = new QLabel(this);
    lMsg->setObjectName(QStringLiteral("lMsg"));
    lMsg->setGeometry(213, 150, 476, 259);
    lMsg->setWordWrap(true);
    lMsg->setAttribute(Qt::WA_TranslucentBackground);
    lMsg->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // keys a finger hits: 150x62, on the sheet below the message (the picture draws the same faces)
    SpeedButton1 =
        touchArea(this, "SpeedButton1", QRect(205, 422, 150, 62), QStringLiteral("확인"), QStringLiteral("OK"));
    SpeedButton3 =
        touchArea(this, "SpeedButton3", QRect(285, 422, 150, 62), QStringLiteral("확인"), QStringLiteral("OK"));
    SpeedButton2 =
        touchArea(this, "SpeedButton2", QRect(365, 422, 150, 62), QStringLiteral("취소"), QStringLiteral("Cancel"));
    SpeedButton4 = touchArea(this, "SpeedButton4", QRect(595, 35, 111, 48), QString(), QString());
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { closeWith(mrOk); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { closeWith(mrOk); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
    connect(SpeedButton4, &QPushButton::clicked, this, [this] { closeWith(mrNo); });
}

void TfmMessage::setMessage(const QString &text)
{
    // The messages break their lines with '\r' (as the language files do); a label breaks
    // only at '\n', and would run the lines of a question together.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lMsg->setText(lines);
}

QString TfmMessage::pictureFor(int style)
{
    return style == 1 ? QStringLiteral("image\\K_MS02B.JPG") : QStringLiteral("image\\K_MS03B.JPG");
}

void TfmMessage::showEvent(QShowEvent *event)
{
    QFont font(settings().ApplicationFontName);
    font.setPixelSize(32);
    lMsg->setFont(font);

    // The picture of the language on view ("image\en_K_MS02B.JPG" in English) where the store
    // has it, else the Korean one.
    const int language = m_language < 0 ? customerLanguage() : m_language;
    const bool english = language == 1;
    const QString relative = pictureInLanguage(pictureFor(m_tag), language);
    const QPixmap picture(Paths::findFile(relative));
    const bool confirmation = m_tag == 1;
    SpeedButton1->setVisible(confirmation);
    SpeedButton2->setVisible(confirmation);
    SpeedButton3->setVisible(!confirmation);
    SpeedButton1->setEnabled(confirmation);
    SpeedButton2->setEnabled(confirmation);
    SpeedButton3->setEnabled(!confirmation);
    SpeedButton4->setEnabled(false);
    SpeedButton4->setVisible(false);

    // The picture draws the button faces. Without it the dialog must still be usable, so the
    // touch areas then draw plain faces of their own; over a picture whose faces carry the
    // other language's words (English on view, the store has the Korean picture only) they
    // draw faces of their own colours with the words of the language on view.
    const bool hasPicture = !picture.isNull();
    const bool pictureWords = hasPicture && (!english || relative != pictureFor(m_tag));
    Image1->setPixmap(picture);
    if (!hasPicture)
        setStyleSheet(QStringLiteral("TfmMessage { background: white; border: 2px solid #404040; }"));
    for (QPushButton *b : {SpeedButton1, SpeedButton2, SpeedButton3}) {
        const QString caption = b->property(english ? "captionEn" : "caption").toString();
        b->setAccessibleName(caption);
        b->setText(pictureWords ? QString() : caption);
        if (pictureWords)
            b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
        else if (hasPicture)
            b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                            "border-radius: 14px; font-size: 30px; font-weight: bold; }")
                                 .arg(b == SpeedButton2 ? QStringLiteral("#5a4636") : QStringLiteral("#e06c1f")));
        else
            b->setStyleSheet(QStringLiteral("QPushButton { background: #e8e8e8; border: 1px solid #606060; "
                                            "font-size: 28px; }"));
    }

    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TfmMessage::keyPressEvent(QKeyEvent *event)
{
    event->accept(); // no key closes the dialog
}

void TfmMessage::reject()
{
    // Escape and window-close requests are ignored; only the touch areas close it.
}

void TfmMessage::closeWith(int result)
{
    done(result);
}
