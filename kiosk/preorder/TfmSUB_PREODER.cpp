/*
 * Builds and runs the customer-number keypad: a background label covering the whole dialog, a
 * number line (lMSG), twelve key touch areas from kKeys, and cancel and OK labels. Every key press
 * goes through Image4Click, which edits lMSG's text by the key's hint or Tag. OK, or a touch on
 * the background, copies that text into m_number and accepts; cancel rejects. Each time the dialog
 * is shown, showEvent loads the background picture: without it the keys keep text faces and a
 * heading is added; with it the keys and buttons become bare touch areas over the picture.
 */
#include "preorder/TfmSUB_PREODER.h"

#include "core/settings/Settings.h"
#include "core/widgets/ScreenWidgets.h"
#include "core/devices/VoicePrompt.h"

#include <QFont>
#include <QLabel>

namespace {
// One key's touch area: its object name, its top-left corner in the dialog, its hint and its Tag.
// Digit keys have an empty hint and carry the digit in the tag; the "0" key has hint "0" and tag
// 0, so it still appends its tag.
struct Key
{
    const char *name;
    int x, y;
    const char *hint;
    int tag;
};
// Touch areas over the background picture, which shows the key faces.
// clang-format off
const Key kKeys[] = {
    {"Image4", 27, 357, "", 1},   {"Image5", 116, 357, "", 2},  {"Image6", 207, 357, "", 3},
    {"Image7", 297, 357, "", 4},  {"Image8", 387, 357, "", 5},  {"Image9", 477, 357, "BACK", 0},
    {"Image10", 27, 429, "", 6},  {"Image11", 116, 429, "", 7}, {"Image12", 207, 429, "", 8},
    {"Image13", 297, 429, "", 9}, {"Image14", 387, 429, "0", 0}, {"Image15", 477, 429, "CLEAR", 0},
};
// clang-format on
const char *faceOf(const Key &k)
{
    // The text face for a key when no background is drawn: an arrow for BACK, "C" for CLEAR, and
    // nullptr for every other key, so the caller shows the tag number instead.
    if (QLatin1String(k.hint) == QLatin1String("BACK"))
        return "←";
    if (QLatin1String(k.hint) == QLatin1String("CLEAR"))
        return "C";
    return nullptr;
}
} // namespace

TfmSUB_PREODER::TfmSUB_PREODER(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSUB_PREODER"));
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(587, 619);
    Image1 = new ClickLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Image1 spans the whole dialog and is created first, so later widgets lie above it; a touch
    // on no other control reaches Image1, which confirms like OK.
    Image1->setGeometry(0, 0, 587, 619);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(42, 287, 504, 26);
    lMSG = new QLabel(this);
    lMSG->setObjectName(QStringLiteral("lMSG"));
    // lMSG takes Label1's spot but is taller and is created later, so it covers Label1.
    lMSG->setGeometry(42, 287, 504, 56);
    lMSG->setAlignment(Qt::AlignCenter);
    lMSG->setStyleSheet(QStringLiteral("#lMSG { background: white; color: black; }"));
    for (const Key &k : kKeys) {
        auto *b = new ClickLabel(this);
        b->setObjectName(QLatin1String(k.name));
        // Every key is 84x70; kKeys gives only the corner.
        b->setGeometry(k.x, k.y, 84, 70);
        setHintTag(b, QLatin1String(k.hint), k.tag);
        // the faces are the background's; without it, the key still shows what it does
        const char *face = faceOf(k);
        b->setPicture(QPixmap(), face ? QString::fromUtf8(face) : QString::number(k.tag));
        // The key itself is passed, so one handler serves all twelve and reads the hint and tag
        // back from the widget.
        connect(b, &ClickLabel::clicked, this, [this, b] { Image4Click(b); });
        keys << b;
    }
    Image2 = new ClickLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(116, 520, 166, 81);
    Image2->setPicture(QPixmap(), QStringLiteral("취소"));
    Image3 = new ClickLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setGeometry(304, 520, 161, 81);
    Image3->setPicture(QPixmap(), QStringLiteral("확인"));
    connect(Image1, &ClickLabel::clicked, this, &TfmSUB_PREODER::Image3Click);
    connect(Image3, &ClickLabel::clicked, this, &TfmSUB_PREODER::Image3Click);
    connect(Image2, &ClickLabel::clicked, this, &TfmSUB_PREODER::Image2Click);
}

void TfmSUB_PREODER::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The picture is loaded on each show rather than in the constructor; a null pixmap means it
    // could not be loaded.
    const QPixmap bg = loadPicture(QStringLiteral("image/KIOSK_SUB_PREODER.PNG"), QStringLiteral("TfmSUB_PREODER"));
    Image1->setPicture(bg);
    if (bg.isNull()) {
        Image1->setStyleSheet(QStringLiteral("#Image1 { background: #2b3a55; }"));
        // the background's heading, so that staff know what to key in
        if (!findChild<QLabel *>(QStringLiteral("heading"))) {
            auto *h = new QLabel(QStringLiteral("고객 전화번호를 입력해주세요."), this);
            h->setObjectName(QStringLiteral("heading"));
            h->setGeometry(42, 160, 504, 80);
            h->setAlignment(Qt::AlignCenter);
            h->setStyleSheet(QStringLiteral("#heading { color: white; font-size: 30px; font-weight: bold; }"));
            h->setAttribute(Qt::WA_TransparentForMouseEvents); // a touch there still confirms
            h->show();
        }
    } else {
        // the background shows the faces: the keys become bare touch areas
        QList<ClickLabel *> areas = keys;
        // This is a copy, so appending Image2 and Image3 leaves keys unchanged.
        areas << Image2 << Image3;
        for (ClickLabel *b : areas) {
            b->setStyleSheet(QString());
            // This removes the fallback faces that the constructor set, so that only the
            // background's faces show.
            b->clear();
        }
    }
    QFont f(settings().ApplicationFontName);
    f.setPixelSize(32);
    lMSG->setFont(f);
    lMSG->clear();
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    // playVoice is optional; when it is unset, no prompt plays.
    if (playVoice)
        playVoice(Voice::EnterPhoneNumber);
}

void TfmSUB_PREODER::Image4Click(ClickLabel *key)
{
    const QString hint = hintOf(key);
    // The shown text is the only state until OK. For example, "010" plus the key with tag 5 gives
    // "0105"; BACK then gives "010"; BACK on an empty line leaves it empty. The code sets no
    // length limit.
    QString number = lMSG->text();
    if (hint == QLatin1String("BACK"))
        number.chop(1);
    else if (hint == QLatin1String("CLEAR"))
        number.clear();
    else
        number += QString::number(tagOf(key));
    lMSG->setText(number);
}

void TfmSUB_PREODER::Image3Click()
{
    // m_number changes only here, so a cancel keeps whatever it held before.
    m_number = lMSG->text();
    done(QDialog::Accepted);
}

void TfmSUB_PREODER::Image2Click()
{
    done(QDialog::Rejected);
}
