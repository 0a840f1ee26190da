/*
 * A full-screen, nearly opaque grey dialog asking where the order is eaten; its three click areas
 * over a background picture close it with 1, 6 or 2. drawShown runs on each showing and after a
 * language change. It loads the picture for the customer's language, uses text captions when there
 * is no picture, and by TAKEOUT_OPTION shows either a frame or a blinking take-out fee line. The
 * language keys appear only while onLanguage is set, the access mode is on and that language is
 * enabled in the settings; they follow the access mode's changes.
 */
#include "ordering/cart/TfmTAKEOUT_01.h"

#include "access/AccessMode.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/widgets/ScreenWidgets.h"

TfmTAKEOUT_01::TfmTAKEOUT_01(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fmTAKEOUT_01"));
    setFixedSize(1080, 1920);
    move(0, 0);
    // An opacity of 250 out of 255 lets the screen behind show through faintly.
    setWindowOpacity(250.0 / 255.0);
    setStyleSheet(QStringLiteral("QDialog{background:#808080;}"));
    Image1 = new ClickLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(120, 592, 834, 700);
    Image2 = new ClickLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(168, 738, 353, 327);
    Image3 = new ClickLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setGeometry(552, 738, 353, 327);
    Image4 = new ClickLabel(this);
    Image4->setObjectName(QStringLiteral("Image4"));
    Image4->setGeometry(344, 1124, 377, 105);
    // Shape1 extends 16 pixels beyond Image4 on each side and 12 above and below. It is made after
    // Image4 and so sits on top of it, which is why it lets mouse events through to the cancel
    // area.
    Shape1 = new QWidget(this);
    Shape1->setGeometry(328, 1112, 409, 129);
    Shape1->setStyleSheet(QStringLiteral("border:2px solid white;"));
    Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Shape1->hide();
    Label1 = new QLabel(this);
    Label1->setGeometry(488, 696, 466, 41);
    Label1->setAlignment(Qt::AlignCenter);
    QFont f = Label1->font();
    f.setBold(true);
    f.setPixelSize(28);
    Label1->setFont(f);
    Label1->hide();
    Timer1.setInterval(1000);
    // While the fee line is in use, Timer1 toggles it once a second.
    connect(&Timer1, &QTimer::timeout, this, [this] { Label1->setVisible(!Label1->isVisible()); });
    connect(Image2, &ClickLabel::clicked, this, [this] { done(1); });
    connect(Image3, &ClickLabel::clicked, this, [this] { done(6); });
    connect(Image4, &ClickLabel::clicked, this, [this] { done(2); });
    // the language keys under the answers: the keys meet the question's answers first
    imKorean = new ClickLabel(this);
    imKorean->setObjectName(QStringLiteral("imKorean"));
    imKorean->setGeometry(443, 1262, 97, 50);
    imEnglish = new ClickLabel(this);
    imEnglish->setObjectName(QStringLiteral("imEnglish"));
    imEnglish->setGeometry(540, 1262, 97, 50);
    imEnglish->setProperty("accessEnglish", true);
    // Each tuple holds a key, the language number passed to onLanguage, its picture file and a
    // name that is given with the picture and used as the accessible name.
    for (auto [key, tag, file, name] :
         {std::tuple(imKorean, 0, "LANG_KO.png", "한국어"), std::tuple(imEnglish, 1, "LANG_EN.png", "English")}) {
        key->setPicture(loadPicture(QStringLiteral("image/") + QLatin1String(file), QStringLiteral("TfmTAKEOUT_01")),
                        QString::fromUtf8(name));
        key->setAccessibleName(QString::fromUtf8(name));
        // The keys stay hidden until showLanguageKeys decides.
        key->hide();
        connect(key, &ClickLabel::clicked, this, [this, tag] {
            // Without a hook, or when that language is already in use, a touch does nothing.
            if (!onLanguage || customerLanguage() == tag)
                return;
            onLanguage(tag);
            // The dialog is redrawn at once so its words and picture follow the chosen language.
            drawShown();
        });
    }
    // The keys appear or vanish when the access mode is switched while the dialog is up.
    connect(&accessMode(), &AccessMode::changed, this, [this] { showLanguageKeys(); });
}

void TfmTAKEOUT_01::showLanguageKeys()
{
    const TKioskSettings &k = kioskSettings();
    // For example, with the mode on and only b_KOR set, only the Korean key shows.
    const bool offered = onLanguage && accessMode().on();
    imKorean->setVisible(offered && k.b_KOR);
    imEnglish->setVisible(offered && k.b_ENG);
}

void TfmTAKEOUT_01::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    drawShown();
}

void TfmTAKEOUT_01::drawShown()
{
    showLanguageKeys();
    const TKioskSettings &k = kioskSettings();
    const bool en = Words::customer().english();
    const QPixmap bg =
        loadPicture(QStringLiteral("image/") + Words::customer().picturePrefix() + QStringLiteral("TAKEOUT_01.jpg"),
                    QStringLiteral("TfmTAKEOUT_01"));
    Image1->setPicture(bg);
    // Image1 takes the picture's own size, and lower keeps it beneath the three areas.
    if (!bg.isNull())
        Image1->resize(bg.size());
    Image1->lower();
    // the three areas are drawn on the background; without it they show their captions
    Image2->setPicture(QPixmap(), bg.isNull() ? (en ? QStringLiteral("Eat here") : QStringLiteral("매장")) : QString());
    Image3->setPicture(QPixmap(), bg.isNull() ? (en ? QStringLiteral("Take out") : QStringLiteral("포장")) : QString());
    Image4->setPicture(QPixmap(), bg.isNull() ? (en ? QStringLiteral("Cancel") : QStringLiteral("취소")) : QString());
    // a screen reader gets the words the areas show, drawn on the picture or not
    Image2->setAccessibleName(en ? QStringLiteral("Eat here") : QStringLiteral("매장"));
    Image3->setAccessibleName(en ? QStringLiteral("Take out") : QStringLiteral("포장"));
    Image4->setAccessibleName(en ? QStringLiteral("Cancel") : QStringLiteral("취소"));
    // Transparent areas let the drawn background show through them.
    if (!bg.isNull())
        for (ClickLabel *c : {Image2, Image3, Image4})
            c->setStyleSheet(QStringLiteral("background:transparent;"));
    // the areas' words, for a screen reader and the barrier-free mode's theme, which draws them
    // in place of the picture
    Image2->setAccessibleName(en ? QStringLiteral("Eat here") : QStringLiteral("매장"));
    Image3->setAccessibleName(en ? QStringLiteral("Take out") : QStringLiteral("포장"));
    Image4->setAccessibleName(en ? QStringLiteral("Cancel") : QStringLiteral("취소"));
    // TAKEOUT_OPTION 3 shows the white frame around the cancel area; 4 shows the fee line.
    Shape1->setVisible(k.TAKEOUT_OPTION == 3);
    const bool fee = k.TAKEOUT_OPTION == 4;
    Label1->setVisible(fee);
    if (fee) {
        const TLanguage &l = lang();
        // The line holds the message followed by the amount in parentheses; for SET_TAKEOUT_AMOUNT
        // 500, withUnit joins 500 with the unit word.
        Label1->setText(l.sMSG_ARRAY_COMMON[DSP_MSG_COMMON_ADD_PAKINGFEE] + QLatin1Char('(')
                        + withUnit(QString::number(k.SET_TAKEOUT_AMOUNT), l.sMSG_ARRAY_COMMON[DSP_MSG_COMMON_WON])
                        + QLatin1Char(')'));
        Timer1.start();
    } else {
        // The timer is stopped otherwise, or it would keep toggling the hidden fee line back into
        // view.
        Timer1.stop();
    }
}
