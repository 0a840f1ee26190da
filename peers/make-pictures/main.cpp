// Draws the screen pictures of the demo store into <store>/image and <store>/K_DownLoad:
// backgrounds for each payment layout in Korean and English, logos, tab pieces, buttons,
// covers, count badges, idle slides, the payment-method chooser and its method tiles, the
// completion and points sheets, the cash and card dialogs, the pre-order screen, the message
// box, the manager screens' glyphs and, from the sample menu, a picture of each item. Files
// already there are kept, so a store's own pictures win. Usage: make-pictures <store folder>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

// Store folder from the first argument; every picture path is this folder, a '/', then a relative
// path. It is set once in main, before any drawing runs.
QString g_store;
// Counts only pictures actually written. Files skipped because they exist and writes that fail are
// not counted. main prints the total at the end.
int g_made = 0;

// The shared palette. Most pictures take their grounds, bands and keys from these five colours, so
// changing one recolours many files at once.
const QColor kDark(0x2b, 0x22, 0x1c);
const QColor kBrown(0x5a, 0x46, 0x36);
const QColor kOrange(0xe0, 0x6c, 0x1f);
const QColor kCream(0xfb, 0xf3, 0xe4);
const QColor kRed(0xd9, 0x36, 0x2b);

// Sizes are in pixels, not points, so text takes the same number of image pixels on any machine.
// setFamilies gives a fallback family to try after the first one. Text is bold unless the caller
// passes false.
QFont font(int px, bool bold = true)
{
    QFont f(QStringLiteral("NanumBarunGothic"));
    f.setFamilies({QStringLiteral("NanumBarunGothic"), QStringLiteral("NanumGothic")});
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

bool wanted(const QString &relative)
{
    // True only when nothing exists at the exact relative path, extension included. An existing
    // file is never overwritten, and an existing "x.png" does not stop "x.bmp" from being drawn.
    return !QFileInfo::exists(g_store + QLatin1Char('/') + relative);
}

void save(const QImage &image, const QString &relative)
{
    // The image format comes from the file's suffix, so the same QImage can become a .png, .jpg or
    // .bmp.
    const QString path = g_store + QLatin1Char('/') + relative;
    // Missing parent folders such as image/ or GMZ_image/ are created first, so a new store folder
    // needs no preparation.
    QDir().mkpath(QFileInfo(path).path());
    // A failed write is reported on stderr and the run goes on. Only a successful write raises
    // g_made.
    if (!image.save(path))
        std::fprintf(stderr, "make-pictures: cannot write %s\n", qPrintable(path));
    else
        ++g_made;
}

void button(QPainter &p, const QRect &r, const QColor &fill, const QString &text, int px)
{
    // The face is a vertical gradient from a lighter to a darker form of the fill. Its caption is
    // centred and wrapped over the whole rectangle, not over the inset face.
    p.setPen(Qt::NoPen);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, fill.lighter(118));
    g.setColorAt(1, fill.darker(112));
    p.setBrush(g);
    // Inset by 3 px on each side so the rounded edge and its anti-aliasing stay inside the
    // picture. For example, a 182×69 key gets a 176×63 face.
    p.drawRoundedRect(r.adjusted(3, 3, -3, -3), 14, 14);
    p.setPen(Qt::white);
    p.setFont(font(px));
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, text);
}

// kind: 0 one pay button, 1 cash and card, 2 card only, 3 cash, card and Vorla
void background(int kind, bool en, const QString &name)
{
    // The English form puts "en_" in front of the name. For example, KIOSK_PG01.jpg becomes
    // image/en_KIOSK_PG01.jpg.
    const QString rel = QStringLiteral("image/") + (en ? QStringLiteral("en_") : QString()) + name;
    if (!wanted(rel))
        return;
    // A full 1080×1920 screen with no alpha; the cream fill below covers every pixel.
    QImage i(1080, 1920, QImage::Format_RGB32);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    i.fill(kCream);
    p.fillRect(0, 220, 1080, 120, kDark);  // tab row
    p.fillRect(0, 1490, 1080, 430, kDark); // order panel
    p.fillRect(0, 1500, 699, 70, kBrown);  // message line
    p.setPen(QPen(kOrange, 3));
    p.drawLine(0, 1490, 1080, 1490);
    // Only kind 0 has a single large Pay key. There, the clear and start-over keys sit 30 px
    // lower, at y 1534 instead of 1504.
    const bool multi = kind == 0;
    const int top = multi ? 1534 : 1504;
    button(p, QRect(702, top, 182, 69), kBrown.lighter(130), en ? QStringLiteral("Clear") : QStringLiteral("전체취소"),
           28);
    button(p, QRect(898, top, 181, 69), kBrown.lighter(130),
           en ? QStringLiteral("Start over") : QStringLiteral("처음으로"), 26);
    if (multi) {
        button(p, QRect(699, 1768, 381, 152), kOrange, en ? QStringLiteral("Pay") : QStringLiteral("결제하기"), 48);
    } else {
        // Kinds 2 and 3 split the right-hand column. The card key shrinks to 106 px high and a
        // blue third key fills 1816–1920 below it. Kind 1 keeps a 218-px card key beside the green
        // cash key.
        const bool vorla = kind == 3 || kind == 2;
        // Kind 2 swaps the green cash key for a grey one captioned as card only. The card key
        // beside it still gets the split height because the flag above includes kind 2.
        if (kind == 2)
            button(p, QRect(699, 1702, 191, 218), QColor(0x70, 0x70, 0x70),
                   en ? QStringLiteral("Card\nonly") : QStringLiteral("카드\n전용"), 34);
        else
            button(p, QRect(699, 1702, 191, 218), QColor(0x2f, 0x8f, 0x4e),
                   en ? QStringLiteral("Cash") : QStringLiteral("현금"), 40);
        button(p, QRect(890, 1702, 189, vorla ? 106 : 218), kOrange,
               en ? QStringLiteral("Card") : QStringLiteral("카드"), 38);
        if (vorla)
            button(p, QRect(890, 1816, 189, 104), QColor(0x3b, 0x6e, 0xc4), QStringLiteral("Vorla"), 34);
    }
    // Painting is ended before saving, so the image is no longer bound to an active painter when
    // it is written out.
    p.end();
    save(i, rel);
}

// The shared path for most pictures. It checks that the file is wanted before allocating anything,
// paints with anti-aliasing through the caller's draw function, then saves. The default ARGB32
// format leaves unpainted pixels transparent.
void picture(const QString &rel, const QSize &size, const std::function<void(QPainter &, const QRect &)> &draw,
             QImage::Format format = QImage::Format_ARGB32)
{
    if (!wanted(rel))
        return;
    QImage i(size, format);
    i.fill(Qt::transparent);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    // draw gets the image rectangle, which always starts at 0,0 and has the requested size.
    // Callers can therefore mix r-relative and absolute coordinates.
    draw(p, i.rect());
    p.end();
    save(i, rel);
}

// The manager menu's tiles (enabled and greyed forms of the first two) and its buttons.
void managerPictures()
{
    // Blue for live tiles and grey for the disabled open-day tile.
    const QColor tile(40, 90, 140), grey(90, 90, 90);
    // Each picture with words has an English twin ("en_" before the name) for the screens
    // shown in English.
    struct Tile
    {
        // File name, Korean caption in UTF-8 and English caption in plain ASCII. These decide
        // fromUtf8 versus fromLatin1 below.
        const char *name, *korean, *english;
    };
    const Tile tiles[] = {{"K_BTN_M1.png", "업무개시", "Open day"},       {"K_BTN_M2.png", "업무마감", "Close day"},
                          {"K_BTN_M2_1.png", "마감취소", "Undo close"},   {"K_BTN_M4.png", "매출조회", "Sales"},
                          {"K_BTN_M5.png", "현금 입출금", "Cash in/out"}, {"K_BTN_M6.png", "품절관리", "Sold out"},
                          {"K_BTN_M7.png", "잔액배출", "Pay out"},        {"K_BTN_M8.png", "예약주문", "Pre-order"},
                          {"K_BTN_M9.png", "예약결제", "Pre-pay"}};
    for (const Tile &t : tiles)
        for (bool en : {false, true}) {
            // The M8 and M9 tiles are half width, 246 instead of 525. K_BTN_M8.png is therefore
            // 246×148 and K_BTN_M4.png is 525×148.
            const QString name = QString::fromLatin1(t.name);
            const bool half = name.contains(QLatin1String("M8")) || name.contains(QLatin1String("M9"));
            const QString caption = en ? QString::fromLatin1(t.english) : QString::fromUtf8(t.korean);
            // Each tile is drawn twice, once plain and once with the "en_" prefix. English
            // captions get 40 px and Korean ones 44 px.
            picture(QStringLiteral("image/") + (en ? QStringLiteral("en_") : QString()) + name, {half ? 246 : 525, 148},
                    [tile, caption, en](QPainter &p, const QRect &r) { button(p, r, tile, caption, en ? 40 : 44); });
        }
    // The disabled open-day tile, K_BTN_M1_1 and its English twin, has the same caption and size
    // as K_BTN_M1 but a grey face.
    for (bool en : {false, true})
        picture(en ? QStringLiteral("image/en_K_BTN_M1_1.png") : QStringLiteral("image/K_BTN_M1_1.png"), {525, 148},
                [grey, en](QPainter &p, const QRect &r) {
                    button(p, r, grey, en ? QStringLiteral("Open day") : QStringLiteral("업무개시"), en ? 40 : 44);
                });
    // Settings, exit and OK glyphs are .bmp files. They are drawn in RGB32, so nothing in them is
    // transparent.
    const Tile glyphs[] = {
        {"K_BTN_ENV.bmp", "환경설정", "Settings"}, {"K_BTN_EXIT.bmp", "종료", "Exit"}, {"K_BTN_OK.bmp", "확인", "OK"}};
    for (const Tile &g : glyphs)
        for (bool en : {false, true}) {
            const QString caption = en ? QString::fromLatin1(g.english) : QString::fromUtf8(g.korean);
            picture(
                QStringLiteral("image/") + (en ? QStringLiteral("en_") : QString()) + QString::fromLatin1(g.name),
                {160, 130},
                [caption, en](QPainter &p, const QRect &r) {
                    // The dark ground fills the corners left around the rounded key face, which
                    // would otherwise stay the colour picture() filled in.
                    p.fillRect(r, QColor(30, 30, 30));
                    button(p, r, QColor(200, 120, 40), caption, en ? 28 : 34);
                },
                QImage::Format_RGB32);
        }
}

// Draws a picture in Korean (plain name) and in English ("en_" name) for the screens that
// load the language's own file.
void bothLanguages(const QString &folder, const QString &name, const QSize &size,
                   const std::function<void(QPainter &, const QRect &, bool)> &draw,
                   QImage::Format format = QImage::Format_ARGB32)
{
    // The inner lambda holds draw by reference. That is enough because picture() calls it at once,
    // inside this loop, before bothLanguages returns.
    for (bool en : {false, true})
        picture(
            folder + (en ? QStringLiteral("en_") : QString()) + name, size,
            [&draw, en](QPainter &p, const QRect &r) { draw(p, r, en); }, format);
}

// Word wrap is always added to the caller's alignment flags, so long captions break over lines
// instead of spilling out of r.
void text(QPainter &p, const QRect &r, const QColor &c, int px, const QString &s, bool bold = true,
          int flags = Qt::AlignCenter)
{
    p.setPen(c);
    p.setFont(font(px, bold));
    p.drawText(r, flags | Qt::TextWordWrap, s);
}

// A light key face with a dark caption: the touch areas of the dialogs whose pictures draw
// their own keys.
void lightKey(QPainter &p, const QRect &r, const QString &caption, int px)
{
    // A white face with a 2-px light-brown outline, inset 3 px, and a dark caption. It is drawn
    // into pictures whose keys are painted rather than being separate images.
    p.setPen(QPen(kBrown.lighter(150), 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(r).adjusted(3, 3, -3, -3), 12, 12);
    text(p, r, kDark, px, caption);
}

// The head band of a dialog picture: the orange band with its title.
void headBand(QPainter &p, const QRect &r, int height, const QString &title, int px)
{
    // The band spans r's full width from its top edge. The title is inset 20 px on each side, so
    // long titles wrap before reaching the edges.
    p.fillRect(QRect(r.left(), r.top(), r.width(), height), kOrange);
    text(p, QRect(r.left() + 20, r.top(), r.width() - 40, height), Qt::white, px, title);
}

// An orange outline around a dialog picture.
void frame(QPainter &p, const QRect &r, int width = 4)
{
    // A pen is centred on its path, so the rectangle is pulled in by half the pen width to keep
    // the whole stroke inside the image. For example, width 4 insets it by 2 px.
    p.setPen(QPen(kOrange, width));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(r).adjusted(width / 2.0, width / 2.0, -width / 2.0, -width / 2.0));
}

// Small drawings of the payment methods.
void drawBill(QPainter &p, const QRectF &r, const QColor &ink)
{
    // Sizes follow r's height. A 60-px-high note gets a ring of radius 16.8 and a 20-px symbol,
    // since 0.28 × 60 = 16.8 and int(0.34 × 60) = 20.
    p.setPen(QPen(ink, 4));
    p.setBrush(QColor(0xd9, 0xef, 0xd6));
    p.drawRoundedRect(r, 6, 6);
    p.drawEllipse(r.center(), r.height() * 0.28, r.height() * 0.28);
    p.setFont(font(int(r.height() * 0.34)));
    p.drawText(r, Qt::AlignCenter, QStringLiteral("₩"));
}

void drawCard(QPainter &p, const QRectF &r, const QColor &body)
{
    // The dark stripe covers 18%–36% of the height, and the gold chip sits 12% in and halfway
    // down. A 110×70 card gets a 22×18.2 chip at 13.2, 35 from its corner.
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(r, 8, 8);
    p.setBrush(QColor(30, 30, 30, 150));
    p.drawRect(QRectF(r.left(), r.top() + r.height() * 0.18, r.width(), r.height() * 0.18));
    p.setBrush(QColor(0xe8, 0xc5, 0x5a));
    p.drawRoundedRect(
        QRectF(r.left() + r.width() * 0.12, r.top() + r.height() * 0.5, r.width() * 0.2, r.height() * 0.26), 3, 3);
}

void drawPhone(QPainter &p, const QRectF &r, const QColor &body, bool waves)
{
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(r, 8, 8);
    // a white phone (on a touched tile) keeps a visible screen
    p.setBrush(body == QColor(Qt::white) ? QColor(0xcf, 0xd8, 0xe8) : QColor(255, 255, 255, 220));
    // The screen sits 5 px in from the sides, 10 px below the top and 14 px above the bottom. This
    // leaves a chin like a real handset.
    p.drawRect(r.adjusted(5, 10, -5, -14));
    if (!waves)
        return;
    p.setPen(QPen(body, 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Three quarter-circle arcs of radius 10, 20 and 30 are centred 4 px past the phone's right
    // edge. Angles are in sixteenths of a degree, so -45×16 with a span of 90×16 opens the arcs to
    // the right.
    for (int k = 1; k <= 3; ++k) {
        const qreal d = 10.0 * k;
        p.drawArc(QRectF(r.right() + 4 - d, r.center().y() - d, 2 * d, 2 * d), -45 * 16, 90 * 16);
    }
}

// The payment-method chooser: its background (a white sheet over the dark screen, the amounts
// box, the white ground under the points key and its cover) and the method tiles, plain and
// touched.
void paymentPictures()
{
    bothLanguages(
        QStringLiteral("image/"), QStringLiteral("PAYMENT_02.png"), {1080, 1920},
        [](QPainter &p, const QRect &r, bool en) {
            // Dark screen first, then a white rounded sheet from 120,120 that is 840×1400.
            p.fillRect(r, kDark);
            QPainterPath sheet;
            sheet.addRoundedRect(QRectF(120, 120, 840, 1400), 28, 28);
            p.fillPath(sheet, Qt::white);
            // The clip is saved and restored around the head band so the square band takes the
            // sheet's rounded top corners. Later drawing is not clipped.
            p.save();
            p.setClipPath(sheet);
            headBand(p, QRect(120, 120, 840, 110), 110,
                     en ? QStringLiteral("Choose how to pay") : QStringLiteral("결제 방법을 선택해 주세요"), 48);
            p.restore();
            // the amounts: order, discount, to pay
            p.setPen(Qt::NoPen);
            p.setBrush(kCream);
            p.drawRoundedRect(QRectF(145, 242, 790, 256), 16, 16);
            p.setPen(QPen(kBrown.lighter(170), 2, Qt::DashLine));
            p.drawLine(165, 404, 915, 404);
            text(p, QRect(150, 515, 780, 44), kBrown, 28,
                 en ? QStringLiteral("Touch a payment method") : QStringLiteral("결제 수단을 터치해 주세요"), false);
            p.setPen(QPen(kBrown.lighter(170), 2));
            p.drawLine(150, 912, 930, 912);
            p.drawLine(150, 1345, 930, 1345);
            // A white strip at y 1480–1500 lies under the bottom of the sheet. The file overview
            // says the points key and its cover go there.
            p.fillRect(QRect(140, 1480, 800, 20), Qt::white);
            text(p, QRect(0, 1600, 1080, 120), kCream.darker(130), 56, QStringLiteral("다온 분식"));
        },
        QImage::Format_RGB32);

    // kind indexes accents[] and chooses the drawing below. Order matters: accents[0] is cash
    // green, [1] card orange, [2] blue and [3] navy.
    struct Tile
    {
        const char *file;
        const char *ko, *en;
        int kind; // 0 cash, 1 card, 2 Vorla, 3 Samsung Pay
        bool touched;
    };
    const Tile tiles[] = {{"PAYMENT_CASH.png", "현금", "Cash", 0, false},
                          {"PAYMENT_CREDIT.png", "신용카드", "Card", 1, false},
                          {"PAYMENT_CREDIT_S.png", "신용카드", "Card", 1, true},
                          {"PAYMENT_VORLA.png", "Vorla", "Vorla", 2, false},
                          {"PAYMENT_VORLA_S.png", "Vorla", "Vorla", 2, true},
                          {"PAYMENT_SAMSUNGPAY.png", "삼성페이", "Samsung Pay", 3, false},
                          {"PAYMENT_SAMSUNGPAY_S.png", "삼성페이", "Samsung Pay", 3, true}};
    const QColor accents[] = {QColor(0x2f, 0x8f, 0x4e), kOrange, QColor(0x3b, 0x6e, 0xc4), QColor(0x1d, 0x2f, 0x6f)};
    for (const Tile &t : tiles)
        bothLanguages(QStringLiteral("image/"), QString::fromLatin1(t.file), {252, 160},
                      [t, accent = accents[t.kind]](QPainter &p, const QRect &r, bool en) {
                          // A touched tile inverts the colours: accent face with white ink and a
                          // darker accent outline. A plain tile has a white face, dark ink and a
                          // light-brown outline.
                          const QColor face = t.touched ? accent : Qt::white;
                          const QColor ink = t.touched ? Qt::white : kDark;
                          p.setPen(QPen(t.touched ? accent.darker(130) : kBrown.lighter(150), 3));
                          p.setBrush(face);
                          p.drawRoundedRect(QRectF(r).adjusted(2, 2, -2, -2), 14, 14);
                          switch (t.kind) {
                          // The coordinates are absolute and fit only the 252×160 tile. The
                          // drawing sits in the top ~100 px and the caption takes y 98–150.
                          case 0: drawBill(p, QRectF(66, 26, 120, 60), accent); break;
                          case 1: drawCard(p, QRectF(71, 22, 110, 70), t.touched ? Qt::white : accent); break;
                          case 2: drawPhone(p, QRectF(100, 14, 44, 80), t.touched ? Qt::white : accent, true); break;
                          // The last kind combines a phone without waves and a small card
                          // overlapping its lower right. The card turns orange on the touched face
                          // so it stays visible against the white phone.
                          default:
                              drawPhone(p, QRectF(84, 14, 44, 80), t.touched ? Qt::white : accent, false);
                              drawCard(p, QRectF(112, 46, 64, 40), t.touched ? kOrange : accent.lighter(160));
                              break;
                          }
                          // English text for kind 3 drops to 30 px because its caption is longer
                          // than the others.
                          text(p, QRect(6, 98, 240, 52), ink, en && t.kind == 3 ? 30 : 36,
                               QString::fromUtf8(en ? t.en : t.ko));
                      });
}

// The completion screen: the short sheet (order number, what to take, print and close keys
// on white, where the print key's cover lies) and the long sheet with the points keypad.
void completionPictures()
{
    // One drawer serves both completion sheets. keypad false stops after the divider at y 525,
    // which suits the 833×698 COMPLETE_01. With keypad true it goes on to the cream points area
    // from y 700 to the bottom of the 833×1378 COMPLETE_02, 678 px tall.
    auto sheet = [](QPainter &p, const QRect &r, bool en, bool keypad) {
        p.fillRect(r, Qt::white);
        p.fillRect(QRect(0, 0, r.width(), 170), kOrange);
        p.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(60, 40, 90, 90));
        // The tick inside the circle: down-right from 80,86 to 100,106, then up to 132,66. Round
        // caps and joins keep the 8-px stroke smooth.
        p.drawPolyline(QPolygonF({QPointF(80, 86), QPointF(100, 106), QPointF(132, 66)}));
        text(p, QRect(170, 0, r.width() - 190, 170), Qt::white, en ? 44 : 50,
             en ? QStringLiteral("Your order is placed") : QStringLiteral("주문이 완료되었습니다"));
        p.setPen(QPen(kBrown.lighter(170), 2));
        p.drawLine(40, 525, r.width() - 40, 525);
        if (!keypad)
            return;
        p.fillRect(QRect(0, 700, r.width(), r.height() - 700), kCream);
        p.setPen(QPen(kOrange, 4));
        p.drawLine(0, 700, r.width(), 700);
        text(p, QRect(40, 715, r.width() - 80, 70), kDark, 40,
             en ? QStringLiteral("Collect your points") : QStringLiteral("포인트 적립"));
        text(p, QRect(40, 785, r.width() - 80, 60), kBrown, 28,
             en ? QStringLiteral("Type your mobile number and touch the save key")
                : QStringLiteral("휴대폰 번호를 입력하고 적립을 눌러 주세요"),
             false);
    };
    bothLanguages(
        QStringLiteral("image/"), QStringLiteral("COMPLETE_01.jpg"), {833, 698},
        [sheet](QPainter &p, const QRect &r, bool en) { sheet(p, r, en, false); }, QImage::Format_RGB32);
    bothLanguages(
        QStringLiteral("image/"), QStringLiteral("COMPLETE_02.jpg"), {833, 1378},
        [sheet](QPainter &p, const QRect &r, bool en) { sheet(p, r, en, true); }, QImage::Format_RGB32);

    // the points dialog's two pages: the phone page and the use page
    bothLanguages(QStringLiteral("image/"), QStringLiteral("POINTUSE_01.png"), {834, 700},
                  [](QPainter &p, const QRect &r, bool) {
                      // Both points pages share the same cream rounded card with an orange edge.
                      // The phone page adds only a divider at y 550, and the use page adds a white
                      // box and two dividers.
                      p.setPen(QPen(kOrange, 4));
                      p.setBrush(kCream);
                      p.drawRoundedRect(QRectF(r).adjusted(2, 2, -2, -2), 16, 16);
                      p.setPen(QPen(kBrown.lighter(170), 2));
                      p.drawLine(50, 550, r.width() - 50, 550);
                  });
    bothLanguages(QStringLiteral("image/"), QStringLiteral("POINTUSE_02.png"), {834, 700},
                  [](QPainter &p, const QRect &r, bool) {
                      p.setPen(QPen(kOrange, 4));
                      p.setBrush(kCream);
                      p.drawRoundedRect(QRectF(r).adjusted(2, 2, -2, -2), 16, 16);
                      p.setPen(Qt::NoPen);
                      p.setBrush(Qt::white);
                      p.drawRoundedRect(QRectF(20, 20, 400, 262), 12, 12);
                      p.setPen(QPen(kBrown.lighter(170), 2));
                      p.drawLine(30, 162, 410, 162);
                      p.drawLine(30, 585, r.width() - 30, 585);
                  });
}

// The cash and card dialogs: the cash picture above the cart list, its cancel key, the card
// dialog's background and the cash-receipt dialogs.
void cashCardPictures()
{
    // Each pass draws the Korean files under "image/" and the English ones under "image/en_".
    for (bool en : {false, true}) {
        const QString pre = en ? QStringLiteral("image/en_") : QStringLiteral("image/");
        picture(
            pre + QStringLiteral("KIOSK_CH01.jpg"), {1000, 600},
            [en](QPainter &p, const QRect &r) {
                p.fillRect(r, kCream);
                if (en) {
                    text(p, QRect(0, 40, r.width(), 100), kDark, 60, QStringLiteral("Please insert your cash"));
                } else {
                    text(p, QRect(0, 40, r.width(), 100), kDark, 60, QStringLiteral("현금을 넣어 주세요"));
                }
                // the bill going into the acceptor
                p.setPen(Qt::NoPen);
                p.setBrush(kDark);
                // A dark acceptor body with a black slot. The green note above it has an orange
                // arrow pointing down from y 350 to the slot at about 442.
                p.drawRoundedRect(QRectF(330, 430, 340, 120), 18, 18);
                p.setBrush(QColor(10, 10, 10));
                p.drawRoundedRect(QRectF(370, 470, 260, 16), 8, 8);
                drawBill(p, QRectF(390, 230, 220, 110), QColor(0x2f, 0x8f, 0x4e));
                p.setPen(QPen(kOrange, 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawLine(500, 350, 500, 440);
                p.drawPolyline(QPolygonF({QPointF(470, 410), QPointF(500, 442), QPointF(530, 410)}));
            },
            QImage::Format_RGB32);
        // The cancel key uses only the top 120 px of its 400×160 picture. The bottom 40 px stay
        // transparent in the default ARGB32 format.
        picture(pre + QStringLiteral("KIOSK_CH01_CANCEL.png"), {400, 160}, [en](QPainter &p, const QRect &r) {
            if (en) {
                button(p, r.adjusted(0, 0, 0, -40), kRed, QStringLiteral("Cancel"), 48);
            } else {
                // The Korean caption has a space between its two syllables and uses 52 px against
                // English's 48.
                button(p, r.adjusted(0, 0, 0, -40), kRed, QStringLiteral("취 소"), 52);
            }
        });
        picture(
            pre + QStringLiteral("KIOSK_CR03.jpg"), {1080, 1920},
            [en](QPainter &p, const QRect &r) {
                p.fillRect(r, Qt::white);
                headBand(p, r, 140, en ? QStringLiteral("Card payment") : QStringLiteral("카드 결제"), 52);
                p.setPen(QPen(kBrown.lighter(170), 2));
                p.drawLine(40, 740, 1040, 740);
                // A dark strip across the bottom 60 px of the card dialog.
                p.fillRect(QRect(0, 1860, r.width(), 60), kDark);
            },
            QImage::Format_RGB32);
        picture(
            pre + QStringLiteral("KIOSK_CH02.jpg"), {587, 619},
            [en](QPainter &p, const QRect &r) {
                p.fillRect(r, Qt::white);
                headBand(p, r, 90, en ? QStringLiteral("Cash receipt") : QStringLiteral("현금영수증"), 34);
                text(p, QRect(20, 94, r.width() - 40, 50), kBrown, 26,
                     en ? QStringLiteral("What is the receipt for?") : QStringLiteral("용도를 선택해 주세요"), false);
                frame(p, r);
            },
            QImage::Format_RGB32);
    }
    // One language only: a blank white ground with an orange frame, with no title to translate.
    picture(
        QStringLiteral("image/KIOSK_CH02_1.jpg"), {587, 619},
        [](QPainter &p, const QRect &r) {
            p.fillRect(r, Qt::white);
            frame(p, r);
        },
        QImage::Format_RGB32);
    for (bool en : {false, true})
        picture(
            en ? QStringLiteral("image/en_KIOSK_CH03_1.jpg") : QStringLiteral("image/KIOSK_CH03_1.jpg"), {587, 619},
            [en](QPainter &p, const QRect &r) {
                p.fillRect(r, Qt::white);
                headBand(p, r, 80, en ? QStringLiteral("Cash receipt") : QStringLiteral("현금영수증"), 34);
                // A card and a phone side by side under the band, drawn in RGB32 on white.
                drawCard(p, QRectF(213, 130, 160, 100), QColor(0x3b, 0x6e, 0xc4));
                drawPhone(p, QRectF(383, 120, 60, 110), kBrown, false);
                frame(p, r);
            },
            QImage::Format_RGB32);
}

// The pre-order screen staff key orders into: its background (the ordering screen's, with
// clear and close keys and a light box under the count and amount), its save key, page
// arrows and the customer's-number keypad.
void preorderPictures()
{
    // The same layout as the backgrounds from background(): tab row, order panel, message line and
    // orange rule. It is Korean only, and its second key reads as close instead of start over.
    picture(
        QStringLiteral("image/KIOSK_PG01.bmp"), {1080, 1920},
        [](QPainter &p, const QRect &r) {
            p.fillRect(r, kCream);
            p.fillRect(0, 220, 1080, 120, kDark);
            p.fillRect(0, 1490, 1080, 430, kDark);
            p.fillRect(0, 1500, 699, 70, kBrown);
            p.setPen(QPen(kOrange, 3));
            p.drawLine(0, 1490, 1080, 1490);
            button(p, QRect(702, 1505, 182, 69), kBrown.lighter(130), QStringLiteral("전체취소"), 28);
            button(p, QRect(898, 1504, 182, 69), kBrown.lighter(130), QStringLiteral("닫기"), 28);
            p.setPen(Qt::NoPen);
            p.setBrush(kCream);
            // A light box under the count and amount, at 704,1582, 374×114.
            p.drawRoundedRect(QRectF(704, 1582, 374, 114), 10, 10);
        },
        QImage::Format_RGB32);
    picture(QStringLiteral("image/PREORDER_BTN.png"), {380, 218},
            [](QPainter &p, const QRect &r) { button(p, r, kOrange, QStringLiteral("예약주문 저장"), 44); });
    picture(QStringLiteral("image/left.png"), {122, 64},
            [](QPainter &p, const QRect &r) { button(p, r, kBrown, QStringLiteral("◀ 이전"), 30); });
    picture(QStringLiteral("image/right.png"), {122, 64},
            [](QPainter &p, const QRect &r) { button(p, r, kBrown, QStringLiteral("다음 ▶"), 30); });
    picture(QStringLiteral("image/KIOSK_SUB_PREODER.PNG"), {587, 619}, [](QPainter &p, const QRect &r) {
        p.fillRect(r, kCream);
        headBand(p, r, 110, QStringLiteral("예약 주문"), 44);
        text(p, QRect(20, 130, r.width() - 40, 120), kDark, 32,
             QStringLiteral("예약하실 분의\n전화번호를 입력해 주세요"), false);
        p.fillRect(QRect(38, 283, 512, 64), kBrown.lighter(150)); // frame of the number line
        // Twelve key faces in two rows of six. Read as UTF-8 because one face is an arrow outside
        // ASCII.
        const char *faces[] = {"1", "2", "3", "4", "5", "←", "6", "7", "8", "9", "0", "C"};
        // Left edges of the six columns. Key k uses column k % 6 and row y 357 for k < 6, else
        // 429. For example, k = 7 ("7") lands at 116,429 and k = 11 ("C") at 477,429.
        const int xs[] = {27, 116, 207, 297, 387, 477};
        for (int k = 0; k < 12; ++k)
            lightKey(p, QRect(xs[k % 6], k < 6 ? 357 : 429, 84, 70), QString::fromUtf8(faces[k]), 34);
        // The cancel and OK keys are the only separate gradient keys here; the number keys are
        // light faces.
        button(p, QRect(116, 520, 166, 81), kBrown, QStringLiteral("취소"), 34);
        button(p, QRect(304, 520, 161, 81), kOrange, QStringLiteral("확인"), 34);
    });
}

// The manager screens' remaining pictures: the picture editor's ground, the glyphs of the
// sales list, settings and name import buttons, the calendar and the exit dialog.
void managerExtras()
{
    picture(
        QStringLiteral("image/KIOSK_ENV_PIC.png"), {1080, 1920},
        [](QPainter &p, const QRect &r) {
            p.fillRect(r, kCream);
            p.fillRect(0, 0, 1080, 220, kCream.darker(112));   // where the top logo goes
            p.fillRect(0, 220, 1080, 120, kDark);              // tab row
            p.fillRect(0, 1490, 1080, 430, kDark);             // order panel
            p.fillRect(0, 1580, 699, 340, kCream.darker(112)); // where the lower-left picture goes
            p.setPen(QPen(kOrange, 3));
            p.drawLine(0, 1490, 1080, 1490);
            // The lambda never reads r because every rectangle is absolute for 1080×1920. This
            // marks the parameter as intentionally unused.
            Q_UNUSED(r);
        },
        QImage::Format_RGB32);
    // Each glyph carries its own size and colour, unlike the tile table above where size follows
    // from the name.
    const struct
    {
        const char *file;
        QSize size;
        const char *caption, *english;
        QColor colour;
    } glyphs[] = {{"K_BTN_UPLOAD.bmp", {320, 160}, "엑셀 불러오기", "Excel import", QColor(0x2f, 0x8f, 0x4e)},
                  {"K_BTN_CASHR.bmp", {218, 168}, "현금영수증", "Cash receipt", QColor(40, 90, 140)},
                  {"K_BTN_RECP.bmp", {218, 168}, "재출력", "Reprint", QColor(40, 90, 140)},
                  {"K_BTN_ENV_PIC.bmp", {228, 88}, "이미지설정", "Pictures", QColor(200, 120, 40)},
                  {"K_BTN_FOREGIN_M.bmp", {228, 88}, "외국어메뉴", "English names", QColor(200, 120, 40)},
                  {"K_BTN_SAVE.bmp", {348, 88}, "저장", "Save", QColor(0x2f, 0x8f, 0x4e)}};
    for (const auto &g : glyphs)
        for (bool en : {false, true}) {
            const QString caption = en ? QString::fromLatin1(g.english) : QString::fromUtf8(g.caption);
            const QColor colour = g.colour;
            // Short glyphs (under 100 px high) get 32 px and taller ones 40 px, with 6 px less for
            // English. K_BTN_SAVE in English gets 32 − 6 = 26, and K_BTN_UPLOAD in Korean gets 40.
            const int px = (g.size.height() < 100 ? 32 : 40) - (en ? 6 : 0);
            picture(
                QStringLiteral("image/") + (en ? QStringLiteral("en_") : QString()) + QString::fromLatin1(g.file),
                g.size,
                [caption, colour, px](QPainter &p, const QRect &r) {
                    p.fillRect(r, QColor(30, 30, 30));
                    button(p, r, colour, caption, px);
                },
                QImage::Format_RGB32);
        }
    // A 498×600 brown ground with the orange frame and nothing drawn on it.
    picture(
        QStringLiteral("image/K_PS90M.jpg"), {498, 600},
        [](QPainter &p, const QRect &r) {
            p.fillRect(r, kBrown);
            frame(p, r);
        },
        QImage::Format_RGB32);
    // The exit dialog's picture has only a dark ground, a short title along its top and the frame.
    for (bool en : {false, true})
        picture(
            en ? QStringLiteral("image/en_PG00B.jpg") : QStringLiteral("image/PG00B.jpg"), {600, 200},
            [en](QPainter &p, const QRect &r) {
                p.fillRect(r, kDark);
                text(p, QRect(0, 8, r.width(), 46), Qt::white, 26,
                     en ? QStringLiteral("Exit menu") : QStringLiteral("종료 메뉴"));
                frame(p, r);
            },
            QImage::Format_RGB32);
}

// The message box in its two kinds (confirmation with OK and cancel, notice with OK), in
// Korean and in English: the picture draws the faces of the keys whose touch areas lie over it.
void messagePictures()
{
    // Four pictures: confirm and notice, each in Korean and English. The confirm form is K_MS02B
    // and the notice form is K_MS03B.
    for (bool en : {false, true})
        for (bool confirm : {true, false})
            picture(
                QStringLiteral("image/") + (en ? QStringLiteral("en_") : QString())
                    + (confirm ? QStringLiteral("K_MS02B.JPG") : QStringLiteral("K_MS03B.JPG")),
                {720, 495},
                [confirm, en](QPainter &p, const QRect &r) {
                    p.fillRect(r, kDark);
                    QPainterPath sheet;
                    // The sheet is inset 10 px so a dark border shows around its rounded corners.
                    // The orange title band then covers the top 90 px of the sheet's width.
                    sheet.addRoundedRect(QRectF(r).adjusted(10, 10, -10, -10), 22, 22);
                    p.fillPath(sheet, kCream);
                    p.fillRect(QRect(10, 10, r.width() - 20, 90), kOrange);
                    text(p, QRect(30, 10, r.width() - 60, 90), Qt::white, 40,
                         en ? (confirm ? QStringLiteral("Confirm") : QStringLiteral("Notice"))
                            : (confirm ? QStringLiteral("확인") : QStringLiteral("알림")));
                    // the sign beside the message
                    p.setPen(Qt::NoPen);
                    // A blue circle with "?" for a confirmation and an orange one with "!" for a
                    // notice, left of the white message area at 205,145 (492×270).
                    p.setBrush(confirm ? QColor(0x3b, 0x6e, 0xc4) : kOrange);
                    p.drawEllipse(QRectF(60, 215, 120, 120));
                    text(p, QRect(60, 215, 120, 120), Qt::white, 80,
                         confirm ? QStringLiteral("?") : QStringLiteral("!"));
                    p.fillRect(QRect(205, 145, 492, 270), Qt::white);
                    const QString ok = en ? QStringLiteral("OK") : QStringLiteral("확인");
                    if (confirm) {
                        // Confirm puts OK and cancel side by side, each 150 wide and starting at x
                        // 205 and 365.
                        button(p, QRect(205, 422, 150, 62), kOrange, ok, 30);
                        button(p, QRect(365, 422, 150, 62), kBrown,
                               en ? QStringLiteral("Cancel") : QStringLiteral("취소"), 30);
                    } else {
                        // A lone OK key starts at x 285, so its centre 285 + 75 = 360 is the
                        // middle of the 720-px picture.
                        button(p, QRect(285, 422, 150, 62), kOrange, ok, 30);
                    }
                },
                QImage::Format_RGB32);
}

// The start-up screen, the count keypad of a cart line and the done key of a topping dialog
// with nothing chosen.
void otherPictures()
{
    picture(
        QStringLiteral("image/K_SPLASH.jpg"), {1080, 1920},
        [](QPainter &p, const QRect &r) {
            // The splash gradient runs top to bottom from orange to a darkened red. The store name
            // sits at y 640–840 and the subtitle below it.
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, kOrange);
            g.setColorAt(1, kRed.darker(130));
            p.fillRect(r, g);
            text(p, QRect(0, 640, r.width(), 200), Qt::white, 140, QStringLiteral("다온 분식"));
            text(p, QRect(0, 840, r.width(), 80), Qt::white, 44, QStringLiteral("Daon Korean Snack House"), false);
            p.fillRect(QRect(0, 1660, r.width(), 180), Qt::white); // under the status line and progress bar
        },
        QImage::Format_RGB32);
    // A brown ground with a 3-px frame and nothing else.
    picture(
        QStringLiteral("image/NUMBER.jpg"), {300, 340},
        [](QPainter &p, const QRect &r) {
            p.fillRect(r, kBrown);
            frame(p, r, 3);
        },
        QImage::Format_RGB32);
    // The prefix is added by arg(): "" gives image/K_BTN_NO.png and "en_" gives
    // image/en_K_BTN_NO.png.
    for (bool en : {false, true})
        picture(QStringLiteral("image/%1K_BTN_NO.png").arg(en ? "en_" : ""), {179, 150},
                [en](QPainter &p, const QRect &r) {
                    button(p, r, kBrown, en ? QStringLiteral("No topping") : QStringLiteral("선택 안함"), 28);
                });
}

// Each call checks its own file, so missing pictures are filled in whatever the order. If two
// calls named the same path, the first would win because wanted() then sees its file.
void makeAll()
{
    preorderPictures();
    managerExtras();
    messagePictures();
    otherPictures();
    managerPictures();
    paymentPictures();
    completionPictures();
    cashCardPictures();
    // The four payment layouts: kind 0 has one Pay key, 1 cash and card, 2 card only, 3 three
    // keys. Each gets a Korean and an English file, eight backgrounds in all.
    const std::pair<int, const char *> backs[] = {{0, "KIOSK_PG01.jpg"},
                                                  {1, "KIOSK_PG01_ETC.bmp"},
                                                  {2, "KIOSK_PG01_ETC_CARDONLY.bmp"},
                                                  {3, "KIOSK_PG01_VORLA.bmp"}};
    for (const auto &[kind, name] : backs)
        for (bool en : {false, true})
            background(kind, en, QString::fromLatin1(name));

    picture(
        QStringLiteral("image/LOGO.jpg"), {1080, 220},
        [](QPainter &p, const QRect &r) {
            // A diagonal gradient, top-left orange to bottom-right dark red, across the 1080×220
            // logo band.
            QLinearGradient g(r.topLeft(), r.bottomRight());
            g.setColorAt(0, kOrange);
            g.setColorAt(1, kRed.darker(120));
            p.fillRect(r, g);
            p.setPen(Qt::white);
            p.setFont(font(72));
            // Shifting only the top edge moves the centred line. Top −20 gives a rect from −20 to
            // 220 centred at y 100. The subtitle's top 110 gives 110–220, centred at y 165.
            p.drawText(r.adjusted(0, -20, 0, 0), Qt::AlignCenter, QStringLiteral("다온 분식"));
            p.setFont(font(30, false));
            p.drawText(r.adjusted(0, 110, 0, 0), Qt::AlignCenter, QStringLiteral("Daon Korean Snack House"));
        },
        QImage::Format_RGB32);
    picture(
        QStringLiteral("image/LB_LOGO.jpg"), {699, 338},
        [](QPainter &p, const QRect &r) {
            // The picture shown at the left of the order panel when nothing is ordered: a slightly
            // darker cream with one centred light-brown line.
            p.fillRect(r, kCream.darker(104));
            p.setPen(kBrown.lighter(160));
            p.setFont(font(40));
            p.drawText(r, Qt::AlignCenter, QStringLiteral("주문 내역 · Your order"));
        },
        QImage::Format_RGB32);

    // which is 0 for the left end, 1 for the middle and 2 for the right end. The rounded box runs
    // 20 px past every side that joins a neighbour and 20 px below the bottom, so after clipping
    // only the outer top corners show round. A 15-wide left piece gets the box x 2..35, so just
    // its left corners curve. Lit pieces are RGB32; unlit ones stay transparent around the shape.
    auto tabPiece = [](const QString &rel, int w, int which, bool on) {
        picture(
            rel, {w, 120},
            [which, on](QPainter &p, const QRect &r) {
                const QColor c = on ? kOrange : kBrown;
                QPainterPath path;
                QRect box = r.adjusted(which == 0 ? 2 : -20, 10, which == 2 ? -2 : 20, 20);
                path.addRoundedRect(box, 16, 16);
                p.setClipRect(r);
                p.fillPath(path, c);
            },
            on ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    };
    tabPiece(QStringLiteral("image/BELDIX_MG_left.png"), 15, 0, false);
    tabPiece(QStringLiteral("image/BELDIX_MG_center.png"), 100, 1, false);
    tabPiece(QStringLiteral("image/BELDIX_MG_right.png"), 15, 2, false);
    tabPiece(QStringLiteral("image/BELDIX_MG_left_on.bmp"), 15, 0, true);
    tabPiece(QStringLiteral("image/BELDIX_MG_Center_on.bmp"), 100, 1, true);
    tabPiece(QStringLiteral("image/BELDIX_MG_right_on.bmp"), 15, 2, true);

    // The cover of a closed item and the picture of a group tile in the group view: a dim
    // hatch that says nothing itself (the price line of a sold-out item says "품절").
    picture(QStringLiteral("image/closing.png"), {332, 352}, [](QPainter &p, const QRect &r) {
        // A translucent dark veil with faint white diagonals every 36 px. Starting x at −height
        // lets lines that begin left of the picture still cross its lower left. For 332×352 that
        // is x = −352 + 36k for k = 0..18, nineteen lines.
        p.fillRect(r, QColor(30, 30, 30, 120));
        p.setPen(QPen(QColor(255, 255, 255, 40), 10));
        for (int x = -r.height(); x < r.width(); x += 36)
            p.drawLine(x, r.height(), x + r.height(), 0);
    });
    for (bool en : {false, true})
        picture(QStringLiteral("image/%1Touch2.png").arg(en ? "en_" : ""), {332, 244},
                [en](QPainter &p, const QRect &r) {
                    p.fillRect(r, kCream.darker(106));
                    p.setPen(QPen(kBrown.lighter(170), 6));
                    p.setBrush(Qt::NoBrush);
                    // A ring centred 10 px above the middle with radius 60. The caption is
                    // top-aligned from y 190, below the ring's bottom at about y 172.
                    p.drawEllipse(QPoint(r.center().x(), r.center().y() - 10), 60, 60);

                    p.setFont(font(24));
                    p.drawText(r.adjusted(0, 190, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                               en ? QStringLiteral("No picture") : QStringLiteral("준비중"));
                });
    // One badge per count from 1 to 100, such as image/7num_on.png. The font shrinks with the
    // digits: 32 px for one, 26 for two and 20 for "100".
    for (int n = 1; n <= 100; ++n)
        picture(QStringLiteral("image/%1num_on.png").arg(n), {58, 58}, [n](QPainter &p, const QRect &r) {
            p.setPen(QPen(Qt::white, 3));
            p.setBrush(kRed);
            p.drawEllipse(r.adjusted(2, 2, -2, -2));
            p.setPen(Qt::white);
            p.setFont(font(n >= 100 ? 20 : n >= 10 ? 26 : 32));
            p.drawText(r, Qt::AlignCenter, QString::number(n));
        });
    // A brown key with one caption at 30 px. Inside the draw lambda, text is the captured caption,
    // not the text() helper.
    auto arrow = [](const QString &rel, const QSize &size, const QString &text) {
        picture(rel, size, [text](QPainter &p, const QRect &r) { button(p, r, kBrown, text, 30); });
    };
    arrow(QStringLiteral("image/MENU_LEFT.png"), {122, 64}, QStringLiteral("◀ 이전"));
    arrow(QStringLiteral("image/MENU_RIGHT.png"), {122, 64}, QStringLiteral("다음 ▶"));
    // The scroll arrows are tall and narrow at 40×168, so the arrow character sits centred in a
    // 34-wide face.
    arrow(QStringLiteral("image/SB_UP.png"), {40, 168}, QStringLiteral("▲"));
    arrow(QStringLiteral("image/SB_DOWN.png"), {40, 168}, QStringLiteral("▼"));
    // captions small enough for their 97-pixel buttons
    picture(QStringLiteral("image/LANG_KO.png"), {97, 50},
            [](QPainter &p, const QRect &r) { button(p, r, kBrown, QStringLiteral("한국어"), 22); });
    picture(QStringLiteral("image/LANG_EN.png"), {97, 50},
            [](QPainter &p, const QRect &r) { button(p, r, kBrown, QStringLiteral("English"), 20); });
    picture(QStringLiteral("image/MENU_DEL.png"), {50, 50},
            [](QPainter &p, const QRect &r) { button(p, r, kRed, QStringLiteral("✕"), 26); });
    picture(QStringLiteral("image/CHECK.png"), {50, 50}, [](QPainter &p, const QRect &r) {
        // A green disc with a white tick from 13,26 down to 22,35 and up to 38,16, fitted to the
        // 50×50 image.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2f, 0x8f, 0x4e));
        p.drawEllipse(r.adjusted(2, 2, -2, -2));
        p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygon({QPoint(13, 26), QPoint(22, 35), QPoint(38, 16)}));
    });
    // the set dialogs' quantity steppers: minus half, plus half
    picture(QStringLiteral("image/K_BTN_QTY.png"), {200, 100}, [](QPainter &p, const QRect &r) {
        // Two 80-wide keys at the ends of a 200×100 image. The 40 px between them stays
        // transparent.
        button(p, QRect(0, 0, 80, 100), kBrown, QStringLiteral("-"), 48);
        button(p, QRect(120, 0, 80, 100), kBrown, QStringLiteral("+"), 48);
    });
    picture(QStringLiteral("image/K_BTN_MINUS.png"), {70, 70},
            [](QPainter &p, const QRect &r) { button(p, r, kBrown, QStringLiteral("-"), 40); });
    picture(QStringLiteral("image/K_BTN_PLUS.png"), {70, 70},
            [](QPainter &p, const QRect &r) { button(p, r, kBrown, QStringLiteral("+"), 40); });
    // the manager screens' background
    picture(
        QStringLiteral("image/K_BACK.jpg"), {1080, 1920},
        [](QPainter &p, const QRect &r) {
            // A brown bar over the top 120 px with an orange rule at its foot; the rest is dark.
            p.fillRect(r, kDark);
            p.fillRect(QRect(0, 0, r.width(), 120), kBrown); // under the form's own title and clock
            p.setPen(QPen(kOrange, 4));
            p.drawLine(0, 120, r.width(), 120);
        },
        QImage::Format_RGB32);
    // the set dialogs' backgrounds: header, option area, the white box of the option lines
    for (const char *name : {"KIOSK_SET_SELECT.jpg", "KIOSK_SET_TOPPING.jpg", "KIOSK_SET_SELECT_N.jpg",
                             "KIOSK_SET_3_2_1.jpg", "KIOSK_SET_SIMPLE.png"})
        for (bool en : {false, true})
            picture(
                QStringLiteral("image/") + (en ? QStringLiteral("en_") : QString()) + QString::fromLatin1(name),
                {1080, 1920},
                [lines = qstrcmp(name, "KIOSK_SET_SIMPLE.png") != 0](QPainter &p, const QRect &r) {
                    // lines is false only for KIOSK_SET_SIMPLE.png, since qstrcmp returns 0 on
                    // equal strings. The other four names get the white option box with its
                    // outline.
                    p.fillRect(r, kCream);
                    p.fillRect(QRect(0, 0, r.width(), 218), kCream.darker(108));
                    p.setPen(QPen(kOrange, 4));
                    p.drawLine(0, 218, r.width(), 218);
                    if (!lines) // the simple dialog has no option lines
                        return;
                    p.fillRect(QRect(0, 1580, 699, 340), Qt::white);
                    p.setPen(QPen(kBrown.lighter(150), 2));
                    // The box is 339 high instead of 340, so its outline's bottom edge lands at y
                    // 1919, the last row of the 1920-high image.
                    p.drawRect(QRect(0, 1580, 699, 339));
                },
                QImage::Format_RGB32);
    // Korean and English staff-call keys are drawn separately because the English caption needs 22
    // px to fit in 169×50.
    picture(QStringLiteral("image/STAFF_CALL.png"), {169, 50},
            [](QPainter &p, const QRect &r) { button(p, r, kRed, QStringLiteral("직원호출"), 26); });
    picture(QStringLiteral("image/en_STAFF_CALL.png"), {169, 50},
            [](QPainter &p, const QRect &r) { button(p, r, kRed, QStringLiteral("Staff call"), 22); });
    picture(QStringLiteral("image/LIST_CLOSE.png"), {70, 70},
            [](QPainter &p, const QRect &r) { button(p, r, kRed, QStringLiteral("✕"), 40); });
    picture(QStringLiteral("image/TOUCH_HINT.png"), {829, 828}, [](QPainter &p, const QRect &r) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 150));
        // A translucent black disc inset 40 px in a transparent image, so the screen below shows
        // around and through it. Two lines of text sit 60 px above and 80 px below the centre.
        p.drawEllipse(r.adjusted(40, 40, -40, -40));
        p.setPen(Qt::white);
        p.setFont(font(64));
        p.drawText(r.adjusted(0, -60, 0, 0), Qt::AlignCenter, QStringLiteral("화면을 터치하세요"));
        p.setFont(font(44, false));
        p.drawText(r.adjusted(0, 80, 0, 0), Qt::AlignCenter, QStringLiteral("Touch to order"));
    });
    for (bool en : {false, true})
        picture(
            QStringLiteral("image/%1TAKEOUT_01.jpg").arg(en ? "en_" : ""), {834, 700},
            [en](QPainter &p, const QRect &r) {
                p.fillRect(r, kCream);
                p.setPen(kDark);
                p.setFont(font(46));
                p.drawText(QRect(0, 30, r.width(), 80), Qt::AlignCenter,
                           en ? QStringLiteral("Eat here or take out?") : QStringLiteral("드시고 가시나요?"));
                // The two choices are large keys side by side at y 146–473, with a narrower cancel
                // key centred below at x 224–601.
                button(p, QRect(48, 146, 353, 327), kOrange, en ? QStringLiteral("Eat here") : QStringLiteral("매장"),
                       56);
                button(p, QRect(432, 146, 353, 327), QColor(0x2f, 0x8f, 0x4e),
                       en ? QStringLiteral("Take out") : QStringLiteral("포장"), 56);
                button(p, QRect(224, 532, 377, 105), kBrown, en ? QStringLiteral("Cancel") : QStringLiteral("취소"),
                       40);
            },
            QImage::Format_RGB32);

    // The idle slides go to K_DownLoad/, not image/. Each caption holds a line break that drawText
    // keeps when centring.
    const char *slides[][2] = {{"Guide.jpg", "어서 오세요\nWelcome"},
                               {"slide2.jpg", "오늘의 추천\n김치찌개 9,000원"},
                               {"slide3.jpg", "화면을 터치하여\n주문하세요"}};
    // Hue starts at 20 and rises 110 per slide, giving 20, 130 and 240. The copy h is taken before
    // the step, and % 360 below keeps larger values in range.
    int hue = 20;
    for (const auto &s : slides) {
        const QString text = QString::fromUtf8(s[1]);
        const int h = hue;
        hue += 110;
        picture(
            QStringLiteral("K_DownLoad/") + QString::fromLatin1(s[0]), {1080, 1920},
            [text, h](QPainter &p, const QRect &r) {
                QLinearGradient g(r.topLeft(), r.bottomLeft());
                // Same hue from top to bottom; value drops from 230 to 90 and saturation rises, so
                // each slide darkens downwards.
                g.setColorAt(0, QColor::fromHsv(h % 360, 160, 230));
                g.setColorAt(1, QColor::fromHsv(h % 360, 200, 90));
                p.fillRect(r, g);
                p.setPen(Qt::white);
                p.setFont(font(96));
                // above the touch hint that the idle screen lays over the middle
                p.drawText(QRect(0, 120, r.width(), 360), Qt::AlignCenter, text);
            },
            QImage::Format_RGB32);
    }
}

// A drawn dish for each item and option of the sample menu that names a picture file
// (STOCKNAME2): a bowl in a colour of its own. No words: the tile names the item below the
// picture in the language on view.
void makeItemPictures(const QString &menuSql)
{
    // If the menu file cannot be opened, this returns silently: no item pictures, no message and
    // no change to the count.
    QFile f(menuSql);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QString sql = QString::fromUtf8(f.readAll());
    // Matches one INSERT row at a time and captures the code (1), the name (2) and a quoted value
    // ending in .png (3). The optional STOCKNAME1 column and value let rows with and without it
    // match. A value containing a quote ends the match early. Rows whose picture value is empty or
    // not .png do not match.
    static const QRegularExpression row(QStringLiteral(
        "INSERT INTO HSTOCK \\(STOCKCODE, STOCKNAME, (?:STOCKNAME1, )?STOCKNAME2,[^)]*\\) VALUES \\('([^']*)', '([^']*)', (?:'[^']*', )?'([^']+\\.png)'"));
    for (auto it = row.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString code = m.captured(1), file = m.captured(3);
        // qHash returns an unsigned value, so the modulo gives a hue from 0 to 359. Codes that
        // hash alike share a colour.
        const int hue = int(qHash(code) % 360);
        // Pictures go under GMZ_image/. Rows naming the same file draw it only once, and the first
        // match wins.
        picture(
            QStringLiteral("GMZ_image/") + file, {332, 244},
            [hue](QPainter &p, const QRect &r) {
                QLinearGradient g(r.topLeft(), r.bottomLeft());
                g.setColorAt(0, QColor::fromHsv(hue, 40, 250));
                g.setColorAt(1, QColor::fromHsv(hue, 70, 220));
                p.fillRect(r, g);
                // table, bowl and what is in it
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0, 0, 0, 40));
                // A soft shadow ellipse under the bowl, drawn first so the bowl covers its upper
                // part.
                p.drawEllipse(QRectF(56, 112, 220, 60));
                p.setBrush(QColor(0xf7, 0xf4, 0xee));
                // The bowl is the lower half of an ellipse. Qt angles are sixteenths of a degree
                // counter-clockwise, so starting at 180° and sweeping 180° traces the bottom half.
                p.drawChord(QRectF(66, 40, 200, 140), 180 * 16, 180 * 16);
                p.setBrush(QColor::fromHsv(hue, 190, 210));
                p.drawEllipse(QRectF(70, 86, 192, 36));
                p.setBrush(QColor::fromHsv((hue + 40) % 360, 150, 240));
                // Five topping blobs 28 px apart, alternating between y 92 and y 100, in a hue 40°
                // on from the soup's.
                for (int k = 0; k < 5; ++k)
                    p.drawEllipse(QRectF(96 + k * 28, 92 + (k % 2) * 8, 22, 14));
            },
            QImage::Format_RGB32);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // If the environment names no Qt platform, the offscreen one is used so the tool can run
    // without a display. A platform set by the caller is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // A QGuiApplication is built before anything draws because text rendering with QFont needs
    // one.
    QGuiApplication app(argc, argv);
    // One or two arguments are accepted: the store folder and, optionally, the sample menu's SQL
    // file. Anything else prints usage and exits with 2.
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make-pictures <store folder> [sample menu .sql]\n");
        return 2;
    }
    g_store = QString::fromLocal8Bit(argv[1]);
    makeAll();
    // Item pictures are drawn only when the SQL file is given, and after every other picture.
    if (argc == 3)
        makeItemPictures(QString::fromLocal8Bit(argv[2]));
    // The count covers only files written in this run. A second run over the same folder reports 0
    // when every file already exists.
    std::printf("make-pictures: %d pictures drawn into %s\n", g_made, qPrintable(g_store));
    return 0;
}
