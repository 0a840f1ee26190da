// Draws the screen pictures of the demo store into <store>/image and <store>/K_DownLoad:
// backgrounds for each payment layout in Korean and English, logos, tab pieces, buttons,
// covers, count badges, idle slides and, from the sample menu, a picture of each item. Files already there are kept, so a store's own
// pictures win. Usage: make-pictures <store folder>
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

QString g_store;
int g_made = 0;

const QColor kDark(0x2b, 0x22, 0x1c);
const QColor kBrown(0x5a, 0x46, 0x36);
const QColor kOrange(0xe0, 0x6c, 0x1f);
const QColor kCream(0xfb, 0xf3, 0xe4);
const QColor kRed(0xd9, 0x36, 0x2b);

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
    return !QFileInfo::exists(g_store + QLatin1Char('/') + relative);
}

void save(const QImage &image, const QString &relative)
{
    const QString path = g_store + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path))
        std::fprintf(stderr, "make-pictures: cannot write %s\n", qPrintable(path));
    else
        ++g_made;
}

void button(QPainter &p, const QRect &r, const QColor &fill, const QString &text, int px)
{
    p.setPen(Qt::NoPen);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, fill.lighter(118));
    g.setColorAt(1, fill.darker(112));
    p.setBrush(g);
    p.drawRoundedRect(r.adjusted(3, 3, -3, -3), 14, 14);
    p.setPen(Qt::white);
    p.setFont(font(px));
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, text);
}

// kind: 0 one pay button, 1 cash and card, 2 card only, 3 cash, card and Vorla
void background(int kind, bool en, const QString &name)
{
    const QString rel = QStringLiteral("image/") + (en ? QStringLiteral("en_") : QString()) + name;
    if (!wanted(rel))
        return;
    QImage i(1080, 1920, QImage::Format_RGB32);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    i.fill(kCream);
    p.fillRect(0, 220, 1080, 120, kDark);                 // tab row
    p.fillRect(0, 1490, 1080, 430, kDark);                // order panel
    p.fillRect(0, 1500, 699, 70, kBrown);                 // message line
    p.setPen(QPen(kOrange, 3));
    p.drawLine(0, 1490, 1080, 1490);
    const bool multi = kind == 0;
    const int top = multi ? 1534 : 1504;
    button(p, QRect(702, top, 182, 69), kBrown.lighter(130), en ? QStringLiteral("Clear") : QStringLiteral("전체취소"), 28);
    button(p, QRect(898, top, 181, 69), kBrown.lighter(130), en ? QStringLiteral("Start over") : QStringLiteral("처음으로"), 26);
    if (multi) {
        button(p, QRect(699, 1768, 381, 152), kOrange, en ? QStringLiteral("Pay") : QStringLiteral("결제하기"), 48);
    } else {
        const bool vorla = kind == 3 || kind == 2;
        if (kind == 2)
            button(p, QRect(699, 1702, 191, 218), QColor(0x70, 0x70, 0x70), en ? QStringLiteral("Card\nonly") : QStringLiteral("카드\n전용"), 34);
        else
            button(p, QRect(699, 1702, 191, 218), QColor(0x2f, 0x8f, 0x4e), en ? QStringLiteral("Cash") : QStringLiteral("현금"), 40);
        button(p, QRect(890, 1702, 189, vorla ? 106 : 218), kOrange, en ? QStringLiteral("Card") : QStringLiteral("카드"), 38);
        if (vorla)
            button(p, QRect(890, 1816, 189, 104), QColor(0x3b, 0x6e, 0xc4), QStringLiteral("Vorla"), 34);
    }
    p.end();
    save(i, rel);
}

void picture(const QString &rel, const QSize &size, const std::function<void(QPainter &, const QRect &)> &draw,
             QImage::Format format = QImage::Format_ARGB32)
{
    if (!wanted(rel))
        return;
    QImage i(size, format);
    i.fill(Qt::transparent);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, i.rect());
    p.end();
    save(i, rel);
}

// The manager menu's tiles (enabled and greyed forms of the first two) and its buttons.
void managerPictures()
{
    const QColor tile(40, 90, 140), grey(90, 90, 90);
    const std::pair<const char *, const char *> tiles[] = {
        {"image/K_BTN_M1.png", "업무개시"},    {"image/K_BTN_M2.png", "업무마감"},
        {"image/K_BTN_M2_1.png", "마감취소"},  {"image/K_BTN_M4.png", "매출조회"},
        {"image/K_BTN_M5.png", "현금 입출금"}, {"image/K_BTN_M6.png", "품절관리"},
        {"image/K_BTN_M7.png", "잔액배출"},    {"image/K_BTN_M8.png", "예약주문"},
        {"image/K_BTN_M9.png", "예약결제"}};
    for (const auto &[rel, text] : tiles) {
        const bool half = QString::fromLatin1(rel).contains(QLatin1String("M8")) || QString::fromLatin1(rel).contains(QLatin1String("M9"));
        const QString caption = QString::fromUtf8(text);
        picture(QString::fromLatin1(rel), {half ? 246 : 525, 148},
                [tile, caption](QPainter &p, const QRect &r) { button(p, r, tile, caption, 44); });
    }
    picture(QStringLiteral("image/K_BTN_M1_1.png"), {525, 148},
            [grey](QPainter &p, const QRect &r) { button(p, r, grey, QStringLiteral("업무개시"), 44); });
    const std::pair<const char *, const char *> glyphs[] = {
        {"image/K_BTN_ENV.bmp", "환경설정"}, {"image/K_BTN_EXIT.bmp", "종료"}, {"image/K_BTN_OK.bmp", "확인"}};
    for (const auto &[rel, text] : glyphs) {
        const QString caption = QString::fromUtf8(text);
        picture(QString::fromLatin1(rel), {160, 130}, [caption](QPainter &p, const QRect &r) {
            p.fillRect(r, QColor(30, 30, 30));
            button(p, r, QColor(200, 120, 40), caption, 34);
        }, QImage::Format_RGB32);
    }
}

void makeAll()
{
    managerPictures();
    const std::pair<int, const char *> backs[] = {{0, "KIOSK_PG01.jpg"}, {1, "KIOSK_PG01_ETC.bmp"},
                                                  {2, "KIOSK_PG01_ETC_CARDONLY.bmp"}, {3, "KIOSK_PG01_VORLA.bmp"}};
    for (const auto &[kind, name] : backs)
        for (bool en : {false, true})
            background(kind, en, QString::fromLatin1(name));

    picture(QStringLiteral("image/LOGO.jpg"), {1080, 220}, [](QPainter &p, const QRect &r) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, kOrange);
        g.setColorAt(1, kRed.darker(120));
        p.fillRect(r, g);
        p.setPen(Qt::white);
        p.setFont(font(72));
        p.drawText(r.adjusted(0, -20, 0, 0), Qt::AlignCenter, QStringLiteral("다온 분식"));
        p.setFont(font(30, false));
        p.drawText(r.adjusted(0, 110, 0, 0), Qt::AlignCenter, QStringLiteral("Daon Korean Snack House"));
    }, QImage::Format_RGB32);
    picture(QStringLiteral("image/LB_LOGO.jpg"), {699, 338}, [](QPainter &p, const QRect &r) {
        p.fillRect(r, kCream.darker(104));
        p.setPen(kBrown.lighter(160));
        p.setFont(font(40));
        p.drawText(r, Qt::AlignCenter, QStringLiteral("주문 내역 · Your order"));
    }, QImage::Format_RGB32);

    auto tabPiece = [](const QString &rel, int w, int which, bool on) {
        picture(rel, {w, 120}, [which, on](QPainter &p, const QRect &r) {
            const QColor c = on ? kOrange : kBrown;
            QPainterPath path;
            QRect box = r.adjusted(which == 0 ? 2 : -20, 10, which == 2 ? -2 : 20, 20);
            path.addRoundedRect(box, 16, 16);
            p.setClipRect(r);
            p.fillPath(path, c);
        }, on ? QImage::Format_RGB32 : QImage::Format_ARGB32);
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
        p.fillRect(r, QColor(30, 30, 30, 120));
        p.setPen(QPen(QColor(255, 255, 255, 40), 10));
        for (int x = -r.height(); x < r.width(); x += 36)
            p.drawLine(x, r.height(), x + r.height(), 0);
    });
    picture(QStringLiteral("image/Touch2.png"), {332, 244}, [](QPainter &p, const QRect &r) {
        p.fillRect(r, kCream.darker(106));
        p.setPen(QPen(kBrown.lighter(170), 6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPoint(r.center().x(), r.center().y() - 10), 60, 60);
        
        p.setFont(font(24));
        p.drawText(r.adjusted(0, 190, 0, 0), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("준비중 · No picture"));
    });
    for (int n = 1; n <= 100; ++n)
        picture(QStringLiteral("image/%1num_on.png").arg(n), {58, 58}, [n](QPainter &p, const QRect &r) {
            p.setPen(QPen(Qt::white, 3));
            p.setBrush(kRed);
            p.drawEllipse(r.adjusted(2, 2, -2, -2));
            p.setPen(Qt::white);
            p.setFont(font(n >= 100 ? 20 : n >= 10 ? 26 : 32));
            p.drawText(r, Qt::AlignCenter, QString::number(n));
        });
    auto arrow = [](const QString &rel, const QSize &size, const QString &text) {
        picture(rel, size, [text](QPainter &p, const QRect &r) { button(p, r, kBrown, text, 30); });
    };
    arrow(QStringLiteral("image/MENU_LEFT.png"), {122, 64}, QStringLiteral("◀ 이전"));
    arrow(QStringLiteral("image/MENU_RIGHT.png"), {122, 64}, QStringLiteral("다음 ▶"));
    arrow(QStringLiteral("image/SB_UP.png"), {40, 168}, QStringLiteral("▲"));
    arrow(QStringLiteral("image/SB_DOWN.png"), {40, 168}, QStringLiteral("▼"));
    // captions small enough for their 97-pixel buttons
    picture(QStringLiteral("image/LANG_KO.png"), {97, 50}, [](QPainter &p, const QRect &r) { button(p, r, kBrown, QStringLiteral("한국어"), 22); });
    picture(QStringLiteral("image/LANG_EN.png"), {97, 50}, [](QPainter &p, const QRect &r) { button(p, r, kBrown, QStringLiteral("English"), 20); });
    picture(QStringLiteral("image/MENU_DEL.png"), {50, 50}, [](QPainter &p, const QRect &r) { button(p, r, kRed, QStringLiteral("✕"), 26); });
    picture(QStringLiteral("image/CHECK.png"), {50, 50}, [](QPainter &p, const QRect &r) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2f, 0x8f, 0x4e));
        p.drawEllipse(r.adjusted(2, 2, -2, -2));
        p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygon({QPoint(13, 26), QPoint(22, 35), QPoint(38, 16)}));
    });
    // the set dialogs' quantity steppers: minus half, plus half
    picture(QStringLiteral("image/K_BTN_QTY.png"), {200, 100}, [](QPainter &p, const QRect &r) {
        button(p, QRect(0, 0, 80, 100), kBrown, QStringLiteral("-"), 48);
        button(p, QRect(120, 0, 80, 100), kBrown, QStringLiteral("+"), 48);
    });
    picture(QStringLiteral("image/K_BTN_MINUS.png"), {70, 70}, [](QPainter &p, const QRect &r) { button(p, r, kBrown, QStringLiteral("-"), 40); });
    picture(QStringLiteral("image/K_BTN_PLUS.png"), {70, 70}, [](QPainter &p, const QRect &r) { button(p, r, kBrown, QStringLiteral("+"), 40); });
    // the manager screens' background
    picture(QStringLiteral("image/K_BACK.jpg"), {1080, 1920}, [](QPainter &p, const QRect &r) {
        p.fillRect(r, kDark);
        p.fillRect(QRect(0, 0, r.width(), 120), kBrown); // under the form's own title and clock
        p.setPen(QPen(kOrange, 4));
        p.drawLine(0, 120, r.width(), 120);
    }, QImage::Format_RGB32);
    // the set dialogs' backgrounds: header, option area, the white box of the option lines
    for (const char *name : {"KIOSK_SET_SELECT.jpg", "KIOSK_SET_TOPPING.jpg", "KIOSK_SET_SELECT_N.jpg", "KIOSK_SET_3_2_1.jpg",
                             "KIOSK_SET_SIMPLE.png"})
        for (bool en : {false, true})
            picture(QStringLiteral("image/") + (en ? QStringLiteral("en_") : QString()) + QString::fromLatin1(name), {1080, 1920},
                    [lines = qstrcmp(name, "KIOSK_SET_SIMPLE.png") != 0](QPainter &p, const QRect &r) {
                        p.fillRect(r, kCream);
                        p.fillRect(QRect(0, 0, r.width(), 218), kCream.darker(108));
                        p.setPen(QPen(kOrange, 4));
                        p.drawLine(0, 218, r.width(), 218);
                        if (!lines) // the simple dialog has no option lines
                            return;
                        p.fillRect(QRect(0, 1580, 699, 340), Qt::white);
                        p.setPen(QPen(kBrown.lighter(150), 2));
                        p.drawRect(QRect(0, 1580, 699, 339));
                    },
                    QImage::Format_RGB32);
    picture(QStringLiteral("image/STAFF_CALL.png"), {169, 50}, [](QPainter &p, const QRect &r) { button(p, r, kRed, QStringLiteral("직원호출"), 26); });
    picture(QStringLiteral("image/LIST_CLOSE.png"), {70, 70}, [](QPainter &p, const QRect &r) { button(p, r, kRed, QStringLiteral("✕"), 40); });
    picture(QStringLiteral("image/TOUCH_HINT.png"), {829, 828}, [](QPainter &p, const QRect &r) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 150));
        p.drawEllipse(r.adjusted(40, 40, -40, -40));
        p.setPen(Qt::white);
        p.setFont(font(64));
        p.drawText(r.adjusted(0, -60, 0, 0), Qt::AlignCenter, QStringLiteral("화면을 터치하세요"));
        p.setFont(font(44, false));
        p.drawText(r.adjusted(0, 80, 0, 0), Qt::AlignCenter, QStringLiteral("Touch to order"));
    });
    for (bool en : {false, true})
        picture(QStringLiteral("image/%1TAKEOUT_01.jpg").arg(en ? "en_" : ""), {834, 700}, [en](QPainter &p, const QRect &r) {
            p.fillRect(r, kCream);
            p.setPen(kDark);
            p.setFont(font(46));
            p.drawText(QRect(0, 30, r.width(), 80), Qt::AlignCenter, en ? QStringLiteral("Eat here or take out?") : QStringLiteral("드시고 가시나요?"));
            button(p, QRect(48, 146, 353, 327), kOrange, en ? QStringLiteral("Eat here") : QStringLiteral("매장"), 56);
            button(p, QRect(432, 146, 353, 327), QColor(0x2f, 0x8f, 0x4e), en ? QStringLiteral("Take out") : QStringLiteral("포장"), 56);
            button(p, QRect(224, 532, 377, 105), kBrown, en ? QStringLiteral("Cancel") : QStringLiteral("취소"), 40);
        }, QImage::Format_RGB32);

    const char *slides[][2] = {{"Guide.jpg", "어서 오세요\nWelcome"}, {"slide2.jpg", "오늘의 추천\n김치찌개 9,000원"}, {"slide3.jpg", "화면을 터치하여\n주문하세요"}};
    int hue = 20;
    for (const auto &s : slides) {
        const QString text = QString::fromUtf8(s[1]);
        const int h = hue;
        hue += 110;
        picture(QStringLiteral("K_DownLoad/") + QString::fromLatin1(s[0]), {1080, 1920}, [text, h](QPainter &p, const QRect &r) {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, QColor::fromHsv(h % 360, 160, 230));
            g.setColorAt(1, QColor::fromHsv(h % 360, 200, 90));
            p.fillRect(r, g);
            p.setPen(Qt::white);
            p.setFont(font(96));
            // above the touch hint that the idle screen lays over the middle
            p.drawText(QRect(0, 120, r.width(), 360), Qt::AlignCenter, text);
        }, QImage::Format_RGB32);
    }
}

// A drawn dish for each item and option of the sample menu that names a picture file
// (STOCKNAME2): a bowl in a colour of its own with the item's name.
void makeItemPictures(const QString &menuSql)
{
    QFile f(menuSql);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QString sql = QString::fromUtf8(f.readAll());
    static const QRegularExpression row(
        QStringLiteral("INSERT INTO HSTOCK \\(STOCKCODE, STOCKNAME, (?:STOCKNAME1, )?STOCKNAME2,[^)]*\\) VALUES \\('([^']*)', '([^']*)', (?:'[^']*', )?'([^']+\\.png)'"));
    for (auto it = row.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString code = m.captured(1), name = m.captured(2), file = m.captured(3);
        const int hue = int(qHash(code) % 360);
        picture(QStringLiteral("GMZ_image/") + file, {332, 244}, [name, hue](QPainter &p, const QRect &r) {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, QColor::fromHsv(hue, 40, 250));
            g.setColorAt(1, QColor::fromHsv(hue, 70, 220));
            p.fillRect(r, g);
            // table, bowl and what is in it
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 40));
            p.drawEllipse(QRectF(56, 112, 220, 60));
            p.setBrush(QColor(0xf7, 0xf4, 0xee));
            p.drawChord(QRectF(66, 40, 200, 140), 180 * 16, 180 * 16);
            p.setBrush(QColor::fromHsv(hue, 190, 210));
            p.drawEllipse(QRectF(70, 86, 192, 36));
            p.setBrush(QColor::fromHsv((hue + 40) % 360, 150, 240));
            for (int k = 0; k < 5; ++k)
                p.drawEllipse(QRectF(96 + k * 28, 92 + (k % 2) * 8, 22, 14));
            p.setPen(QColor(0x3a, 0x2c, 0x22));
            p.setFont(font(28));
            p.drawText(QRect(0, 184, r.width(), 52), Qt::AlignCenter, name);
        }, QImage::Format_RGB32);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make-pictures <store folder> [sample menu .sql]\n");
        return 2;
    }
    g_store = QString::fromLocal8Bit(argv[1]);
    makeAll();
    if (argc == 3)
        makeItemPictures(QString::fromLocal8Bit(argv[2]));
    std::printf("make-pictures: %d pictures drawn into %s\n", g_made, qPrintable(g_store));
    return 0;
}
