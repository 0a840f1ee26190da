#include "access/ContrastPicture.h"
#include "access/TouchPart.h"
#include "AccessFixture.h"

#include "cart/CartModel.h"
#include "core/devices/CashLink.h"
#include "core/store/OrderRecord.h"
#include "core/widgets/TfmLIST.h"
#include "core/settings/IniFile.h"
#include "core/widgets/TfmMessage.h"
#include "ordering/cart/TfmSelTable.h"
#include "ordering/cart/TfmTAKEOUT_01.h"
#include "payment/TfmCOMPLETE_01.h"
#include "payment/TfmPAYMENT_02.h"
#include "payment/card/TfmCASH_02.h"
#include "payment/card/TfmCREDIT_01.h"
#include "payment/cash/TfmCASH_01.h"
#include "payment/points/TfmPOINTUSE_01.h"
#include "support/Finger.h"
#include "support/TempDir.h"
#include "support/looks/TextLooks.h"
#include "support/Visibility.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QTcpServer>
#include <QTreeWidget>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <cmath>

namespace {

// ------------------------------------------------------------------ what is checked

using textlooks::globalRect;
using textlooks::inView;

QList<QWidget *> customerControls(QWidget *window)
{
    QList<QWidget *> out;
    for (QWidget *c : window->findChildren<QWidget *>())
        if (c->window() == window && inView(c) && AccessLayout::isKey(c) && c->isEnabled()
            && !c->visibleRegion().isEmpty() // clipped away by its parent: never met, the keys skip it too
            && QRect(c->mapTo(window, QPoint(0, 0)), c->size())
                   .intersects(window->rect())) // a tile off the page is never shown
            out << c;
    return out;
}

QString shownText(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->pixmap().isNull() && !Qt::mightBeRichText(l->text()) ? l->text().trimmed() : QString();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text().trimmed();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text().trimmed();
    return {};
}

QList<QWidget *> textWidgets(QWidget *window)
{
    QList<QWidget *> out;
    for (QWidget *c : window->findChildren<QWidget *>())
        if (c->window() == window && inView(c) && !shownText(c).isEmpty()
            && QRect(c->mapTo(window, QPoint(0, 0)), c->size()).intersects(window->rect()))
            out << c;
    return out;
}

// Relative luminance and contrast ratio of two colours (sRGB, as the accessibility
// guidelines define them).
double luminance(QRgb c)
{
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How many pixels of each colour a box holds as drawn.
QHash<QRgb, int> coloursOf(const QImage &shot, const QRect &box)
{
    QHash<QRgb, int> count;
    const QRect r = box.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++count[shot.pixel(x, y) | 0xff000000];
    return count;
}

QRgb commonest(const QHash<QRgb, int> &count)
{
    QRgb back = 0;
    int most = -1;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            back = it.key();
        }
    return back;
}

// The commonest colour of a box as drawn: what its words and signs stand on.
QRgb backOf(const QImage &shot, const QRect &box)
{
    return commonest(coloursOf(shot, box));
}

// The pictures a customer reads (a control's face, a count badge) that are not photos: a photo
// is named by a caption the window shows beside it ("콜라 500" under the picture named "콜라
// 500원").
QList<QWidget *> wordPictures(QWidget *window, const QList<QWidget *> &texts)
{
    QStringList captions;
    for (QWidget *t : texts)
        if (const QString c = shownText(t).simplified(); c.size() >= 2)
            captions << c;
    QList<QWidget *> out;
    for (QWidget *c : window->findChildren<QWidget *>()) {
        const auto *l = qobject_cast<const QLabel *>(c);
        const auto *b = qobject_cast<const QAbstractButton *>(c);
        if (!(l && !l->pixmap().isNull()) && !(b && !b->icon().isNull()))
            continue;
        const QRect r(c->mapTo(window, QPoint(0, 0)), c->size());
        if (c->window() != window || !inView(c) || !r.intersects(window->rect())
            || qint64(r.width()) * r.height() * 40 > qint64(window->width()) * window->height())
            continue; // a background is no word picture
        const QString name = AccessMode::nameOf(c).simplified();
        if (!name.isEmpty() && std::any_of(captions.cbegin(), captions.cend(), [&](const QString &cap) {
                return name == cap || name == cap + QStringLiteral("원") || name == cap + QStringLiteral(" won");
            }))
            continue;
        out << c;
    }
    return out;
}

// The text's contrast as drawn: the commonest colour of its box is its background, the colour
// of its strokes the one farthest from it (anti-aliased edges lie between the two).
double drawnContrast(const QImage &shot, const QRect &box)
{
    const QHash<QRgb, int> count = coloursOf(shot, box);
    const QRgb back = commonest(count);
    double best = 1;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() >= 3) // a stray pixel is no stroke
            best = std::max(best, contrast(back, it.key()));
    return best;
}

// A wrapped caption needs the height of its lines too.
::testing::AssertionResult wholeCaption(QWidget *w)
{
    if (const QString cut = textlooks::captionCut(w, true); !cut.isEmpty())
        return ::testing::AssertionFailure() << cut.toStdString();
    return ::testing::AssertionSuccess();
}

// Each line of a list shows its words whole, inside the list, at no less than `least` points.
::testing::AssertionResult cellsFit(QAbstractItemView *view, double least)
{
    if (const QString cut = textlooks::cellsCut(view, least); !cut.isEmpty())
        return ::testing::AssertionFailure() << cut.toStdString();
    return ::testing::AssertionSuccess();
}

// Pictures that carry their words, as a store's are drawn: the payment tiles (dark words on a
// white face), the language keys, the staff call, the cash dialog's cancel, the staff-call list's
// close key and the order's count badges (light words on a coloured face).
void drawWordPictures(const QString &imageFolder)
{
    struct Picture
    {
        const char *file;
        const char *words;
        QRgb face, ink;
        bool round;
    };
    // clang-format off
    const Picture pictures[] = {
        {"PAYMENT_CASH.png", "현금", qRgb(255, 255, 255), qRgb(70, 50, 30), false},
        {"PAYMENT_CREDIT.png", "카드", qRgb(255, 255, 255), qRgb(70, 50, 30), false},
        {"PAYMENT_VORLA.png", "Vorla", qRgb(255, 255, 255), qRgb(70, 50, 30), false},
        {"PAYMENT_SAMSUNGPAY.png", "삼성페이", qRgb(255, 255, 255), qRgb(70, 50, 30), false},
        {"LANG_KO.png", "한국어", qRgb(90, 70, 54), qRgb(255, 255, 255), false},
        {"LANG_EN.png", "English", qRgb(90, 70, 54), qRgb(255, 255, 255), false},
        {"STAFF_CALL.png", "직원호출", qRgb(229, 57, 53), qRgb(255, 255, 255), false},
        {"KIOSK_CH01_CANCEL.png", "취소", qRgb(229, 57, 53), qRgb(255, 255, 255), false},
        {"LIST_CLOSE.png", "X", qRgb(229, 57, 53), qRgb(255, 255, 255), false},
        {"1num_on.png", "1", qRgb(229, 57, 53), qRgb(255, 255, 255), true},
        {"2num_on.png", "2", qRgb(229, 57, 53), qRgb(255, 255, 255), true},
    };
    // clang-format on
    QDir().mkpath(imageFolder);
    for (const Picture &p : pictures) {
        const QSize size = p.round ? QSize(58, 58) : QSize(240, 120);
        QImage img(size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter painter(&img);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(p.face));
        if (p.round)
            painter.drawEllipse(img.rect());
        else
            painter.drawRoundedRect(img.rect(), 12, 12);
        QFont f;
        f.setPixelSize(size.height() / 2);
        f.setBold(true);
        painter.setFont(f);
        painter.setPen(QColor(p.ink));
        painter.drawText(img.rect(), Qt::AlignCenter, QString::fromUtf8(p.words));
        painter.end();
        img.save(imageFolder + QString::fromLatin1(p.file));
    }
}

// ------------------------------------------------------------------ the screens

class AccessLook;

struct Look
{
    const char *name;
    int textScale;
    bool contrast;
};

struct ScreenCase
{
    const char *name;
    // shows the screen modally (the check runs inside it and closes it); null: the order screen
    std::function<void(AccessLook &)> open;
};

void PrintTo(const Look &l, std::ostream *os)
{
    *os << l.name;
}
void PrintTo(const ScreenCase &c, std::ostream *os)
{
    *os << c.name;
}

class AccessLook
    : public CheckoutScreenTest<TKioskCheckout>
    , public ::testing::WithParamInterface<std::tuple<ScreenCase, Look>>
{
public:
    void SetUp() override
    {
        SaleCoreTest::SetUp();
        lang().sMSG_ARRAY[DSP_MSG_WON_STRING] = QStringLiteral("원");
        accessSettings().Use = true;
        accessSettings().BandTop = 0.5;
        accessSettings().TextScale = std::get<1>(GetParam()).textScale;
        accessSettings().Contrast = std::get<1>(GetParam()).contrast;
        accessMode().setSpeaker(std::make_unique<RecordingSpeaker>());
        cart = std::make_shared<CartController>(order, std::make_shared<SetMenuHandler>());
        co = std::make_shared<TKioskCheckout>(CheckoutDevices{}, cart, order);
        co->setDatabase(tdb.connectionName());
        screenDevices = std::make_shared<NullKioskDevices>();
        drawWordPictures(folder.file(QStringLiteral("image/")));
        beforeOpen();
        open();
        attachAccessMode(w);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        accessMode().leave();
        CheckoutScreenTest::TearDown();
    }
    TfmMain *main() const { return w; }
    virtual void beforeOpen() {}
    QSet<QString> coveredBefore;

    // Runs open(), which shows a modal dialog, first without the mode (to know which controls
    // the screen itself keeps covered), then in it: the checks run once it is up, then it closes.
    void inModal(const std::function<void()> &open, int closeWith = 2, const std::function<void(QWidget *)> &touch = {})
    {
        if (!accessMode().on()) {
            inModalDo(
                open,
                [&](QWidget *d) {
                    if (touch) {
                        touch(d);
                        waitFor(120);
                    }
                    coveredBefore = covered(d);
                },
                closeWith);
            accessMode().enter();
        }
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *d = QApplication::activeModalWidget();
            if (!d || !d->isVisible() || seen)
                return;
            seen = true;
            poll.stop();
            if (touch) { // what the customer touched first (the dialog draws some keys anew)
                waitFor(120);
                touch(d);
            }
            waitFor(400); // words the dialog puts in later are fitted too
            check(d);
            if (auto *dialog = qobject_cast<QDialog *>(d))
                dialog->done(closeWith);
        });
        poll.start();
        open();
        // a touch may open its dialog from the event loop
        EXPECT_TRUE(waitUntil([&] { return seen && !QApplication::activeModalWidget(); })) << "no dialog came up";
    }

    // Runs open(), which shows a modal dialog; script(dialog) runs once it is up, then it closes.
    void inModalDo(const std::function<void()> &open, const std::function<void(QWidget *)> &script, int closeWith = 2)
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *d = QApplication::activeModalWidget();
            if (!d || !d->isVisible() || seen)
                return;
            seen = true;
            poll.stop();
            waitFor(120);
            script(d);
            static_cast<QDialog *>(d)->done(closeWith);
        });
        poll.start();
        open();
        EXPECT_TRUE(seen) << "no dialog came up";
    }

    static void waitFor(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    void payLines(QTreeWidget *view)
    {
        new QTreeWidgetItem(view,
                            {QStringLiteral("김치찌개"), QString(), QStringLiteral("2"), QStringLiteral("16,000")});
        new QTreeWidgetItem(view,
                            {QStringLiteral("O'Brien 라면"), QString(), QStringLiteral("1"), QStringLiteral("5,000")});
    }

    // Controls the screen keeps under another widget (the months' keys under the card notice
    // below the months' amount): no customer meets them, with or without the mode.
    static QSet<QString> covered(QWidget *window)
    {
        QSet<QString> out;
        for (QWidget *c : customerControls(window) + textWidgets(window)) {
            const QPoint centre = c->mapTo(window, c->rect().center());
            QWidget *hit = window->childAt(centre);
            if (hit && hit != c && !c->isAncestorOf(hit))
                out << visibility::describe(c);
        }
        return out;
    }

    void check(QWidget *window)
    {
        const Look look = std::get<1>(GetParam());
        const int band = w->mapToGlobal(QPoint(0, 0)).y() + w->height() / 2;
        const QList<QWidget *> controls = customerControls(window);
        EXPECT_FALSE(controls.isEmpty()) << "no control on " << window->metaObject()->className();
        for (QWidget *c : controls) {
            if (coveredBefore.contains(visibility::describe(c)))
                continue;
            EXPECT_GE(globalRect(c).top(), band)
                << visibility::describe(c).toStdString() << " lies above the band at " << globalRect(c).top();
            if (auto *part = qobject_cast<TouchPart *>(c)) { // a keys' stop: the picture under it is touched
                EXPECT_TRUE(customerCanTouchAt(part->picture(), part->geometry().center()));
            } else if (c->property("accessTouch").toBool()) { // a stepper: its two ends are touched
                EXPECT_TRUE(customerCanTouchAt(c, QPoint(c->width() / 10, c->height() / 2)));
                EXPECT_TRUE(customerCanTouchAt(c, QPoint(c->width() * 9 / 10, c->height() / 2)));
            } else {
                EXPECT_TRUE(customerCanTouch(c));
            }
        }
        const QList<QWidget *> texts = textWidgets(window);
        if (look.textScale > 100) {
            // larger text: nothing under the least a customer reads, grown by the scale
            const double least = visibility::kMinPointSize * look.textScale / 100.0;
            for (QWidget *t : texts) {
                EXPECT_TRUE(wholeCaption(t));
                if (!coveredBefore.contains(visibility::describe(t)))
                    EXPECT_GE(visibility::fontPoints(t), least - 0.5)
                        << visibility::describe(t).toStdString() << ": text of " << visibility::fontPoints(t)
                        << " pt at " << look.textScale << "%";
            }
            for (auto *view : window->findChildren<QAbstractItemView *>())
                if (!qobject_cast<QHeaderView *>(view) && inView(view))
                    EXPECT_TRUE(cellsFit(view, least));
        }
        // what the screen shows is still seen: no caption the mode moved or grew lies under another
        // (a stepper's signs, a picture's or a caption's touched in parts, have its count drawn
        // between them)
        for (QWidget *t : texts)
            if (!coveredBefore.contains(visibility::describe(t)) && !t->property("accessTouch").toBool()
                && t->findChildren<TouchPart *>(Qt::FindDirectChildrenOnly).isEmpty())
                EXPECT_TRUE(customerSees(t, 0));
        if (look.contrast) {
            const QImage shot = window->grab().toImage();
            for (QWidget *t : texts) {
                if (coveredBefore.contains(visibility::describe(t)))
                    continue;
                const double ratio = drawnContrast(shot, QRect(t->mapTo(window, QPoint(0, 0)), t->size()));
                EXPECT_GE(ratio, 7.0) << visibility::describe(t).toStdString() << ": contrast " << ratio;
            }
            // words and signs drawn in pictures stand in the theme's colours too
            for (QWidget *p : wordPictures(window, texts)) {
                if (coveredBefore.contains(visibility::describe(p)))
                    continue;
                const QRect box(p->mapTo(window, QPoint(0, 0)), p->size());
                const double ratio = drawnContrast(shot, box);
                EXPECT_GE(ratio, 7.0) << visibility::describe(p).toStdString() << ": picture's contrast " << ratio;
                EXPECT_EQ(QColor(backOf(shot, box)).name(), QString::fromLatin1(accessTheme::kBack))
                    << visibility::describe(p).toStdString() << ": a picture in its own colours";
            }
            for (auto *header : window->findChildren<QHeaderView *>())
                if (inView(header) && !header->isHidden()) {
                    const double ratio =
                        drawnContrast(shot, QRect(header->mapTo(window, QPoint(0, 0)), header->size()));
                    EXPECT_GE(ratio, 7.0) << visibility::describe(header).toStdString() << ": contrast " << ratio;
                }
            for (auto *view : window->findChildren<QAbstractItemView *>())
                if (!qobject_cast<QHeaderView *>(view) && inView(view) && view->model()
                    && view->model()->rowCount() > 0) {
                    const QRect first = view->visualRect(view->model()->index(0, 0));
                    const QRect box(view->viewport()->mapTo(window, first.topLeft()),
                                    QSize(view->viewport()->width(), first.height()));
                    const double ratio = drawnContrast(shot, box);
                    EXPECT_GE(ratio, 7.0) << visibility::describe(view).toStdString() << ": contrast " << ratio;
                }
        }
    }
};

// clang-format off
const ScreenCase kScreens[] = {
    {"OrderScreen", nullptr},
    {"OrderScreenWithCart",
     [](AccessLook &t) {
         t.main()->services().cart->onItemTouched(1, 1);
         t.main()->services().cart->onItemTouched(1, 2);
     }},
    {"ToppingSet",
     [](AccessLook &t) {
         kioskSettings().useSetMenuType = 3;
         t.inModal([&] { t.main()->services().cart->onItemTouched(1, 4); });
     }},
    {"ToppingSetTaken", // a topping taken, then once more: the done key is drawn anew
     [](AccessLook &t) {
         kioskSettings().useSetMenuType = 3;
         t.inModal([&] { t.main()->services().cart->onItemTouched(1, 4); }, 2, [](QWidget *d) {
             for (int k = 0; k < 2; ++k)
                 for (auto *tile : d->findChildren<ClickLabel *>())
                     if (tile->isVisible() && hintOf(tile) == QLatin1String("F_MENU") && !tile->property("accessSkip").toBool()) {
                         fingerTouch(tile);
                         AccessLook::waitFor(60);
                         break;
                     }
         });
     }},
    {"SimpleSet",
     [](AccessLook &t) {
         kioskSettings().useSetMenuType = 4;
         t.inModal([&] { t.main()->services().cart->onItemTouched(1, 5); });
     }},
    {"TwoChoiceSet",
     [](AccessLook &t) {
         kioskSettings().useSetMenuType = 1;
         t.inModal([&] { t.main()->services().cart->onItemTouched(1, 6); });
     }},
    {"TakeOut",
     [](AccessLook &t) {
         TfmTAKEOUT_01 d(t.main());
         t.inModal([&] { d.exec(); }, 6);
     }},
    {"TableNumber",
     [](AccessLook &t) {
         TfmSelTable d(t.main());
         t.inModal([&] { d.exec(); });
     }},
    {"StaffCall", [](AccessLook &t) { t.inModal([&] { t.main()->Image13Click(); }, TfmLIST::mrCancel); }},
    {"StaffCallLongLine",
     [](AccessLook &t) {
         // a store's own reason, longer than the list at any text size
         lang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_CALL_REASON_BASE + 3] =
             QStringLiteral("신용카드 결제가 되지 않아요 직원을 불러 주세요 영수증도 다시 뽑아 주세요");
         t.inModal([&] { t.main()->Image13Click(); }, TfmLIST::mrCancel);
     }},
    {"PaymentChooser",
     [](AccessLook &t) {
         t.main()->order().record().PAY_AMT = 21000;
         TfmPAYMENT_02 d(t.main()->order(), PointServices{}, t.main());
         t.payLines(d.LV);
         t.inModal([&] { d.exec(); });
     }},
    {"Card",
     [](AccessLook &t) {
         TfmCREDIT_01 d(t.main()->order(), t.main());
         t.payLines(d.LV);
         d.Tag = 2;
         d.iPAY_AMT = 21000;
         t.inModal([&] { d.exec(); });
     }},
    {"Cash",
     [](AccessLook &t) {
         QTcpServer machine; // takes the command and answers nothing: the dialog waits for notes
         machine.listen(QHostAddress::LocalHost);
         CashLinkConfig config;
         config.port = machine.serverPort();
         CashLink link(config);
         link.start();
         link.waitConnected(2000);
         TfmCASH_01 d(t.main()->order(), &link, nullptr, t.main());
         d.addCartLine(QStringLiteral("김치찌개"), QString(), 2, 16000);
         d.iPay_Amt = 16000;
         t.inModal([&] { d.exec(); });
     }},
    {"PointsPhone",
     [](AccessLook &t) {
         TfmPOINTUSE_01 d(t.main()->order(), PointServices{}, t.main());
         d.iPayAmt = 21000;
         t.inModal([&] { d.exec(); });
     }},
    {"PointsUse",
     [](AccessLook &t) {
         TfmPOINTUSE_01 d(t.main()->order(), PointServices{}, t.main());
         d.iPayAmt = 21000;
         t.inModal([&] {
             // a member's balance found: the use page comes up over the phone page, at once once
             // the dialog is up (before the checks, however busy the machine)
             QTimer::singleShot(0, &d, [&] {
                 d.lPOINT->setText(QStringLiteral("12,500"));
                 d.Panel1->raise();
                 d.Panel1->show();
             });
             d.exec();
         });
     }},
    {"CashReceiptKind",
     [](AccessLook &t) {
         TfmCASH_02 d(t.main()->order(), t.main());
         t.inModal([&] { d.exec(); });
     }},
    {"CashReceiptNumber",
     [](AccessLook &t) {
         TfmCASH_02_1 d(t.main());
         t.inModal([&] { d.exec(); });
     }},
    {"Completion",
     [](AccessLook &t) {
         t.main()->order().record().ORDNO = 27;
         t.main()->order().record().REQ_AMT = 3500;
         TfmCOMPLETE_01 d(t.main()->order(), PointServices{}, nullptr, t.main());
         d.Tag = 2;
         t.inModal([&] { d.exec(); });
     }},
    {"MessageQuestion",
     [](AccessLook &t) {
         TfmMessage d(t.main());
         d.setTag(1);
         d.setMessage(QStringLiteral("주문을 모두 취소하시겠습니까?"));
         t.inModal([&] { d.exec(); });
     }},
};
// clang-format on

// clang-format off
const Look kLooks[] = {
    {"Plain", 100, false},
    {"Large150", 150, false},
    {"ContrastDouble", 200, true},
};
// clang-format on

// In the mode every customer screen has its controls in the low band, where each can be
// touched; with the theme every text stands out at least 7:1 as drawn; at 1.5x and 2x no
// caption is cut.
TEST_P(AccessLook, ControlsLieInTheLowBandAndTextFitsAndStandsOut)
{
    const ScreenCase screen = std::get<0>(GetParam());
    if (QString::fromLatin1(screen.name).startsWith(QLatin1String("OrderScreen"))) {
        coveredBefore = covered(w);
        accessMode().enter();
        ASSERT_TRUE(accessMode().on());
        if (screen.open)
            screen.open(*this);
        waitFor(300);
        check(w);
        return;
    }
    screen.open(*this); // the dialog without the mode, then in it
    EXPECT_TRUE(accessMode().on());
}

INSTANTIATE_TEST_SUITE_P(Screens, AccessLook,
                         ::testing::Combine(::testing::ValuesIn(kScreens), ::testing::ValuesIn(kLooks)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

} // namespace

namespace {

// Every widget of a window as the customer sees it, keyed by its place in the window (a tile
// drawn again has the same key as the one it replaced).
QMap<QString, QString> looks(QWidget *window)
{
    QMap<QString, QString> out;
    for (QWidget *c : window->findChildren<QWidget *>()) {
        if (c->inherits("FocusFrame") || !c->isVisible())
            continue;
        QString key = visibility::describe(c) + QLatin1Char('/') + hintOf(c) + QString::number(tagOf(c));
        while (out.contains(key))
            key += QLatin1Char('+');
        const auto *l = qobject_cast<const QLabel *>(c);
        out[key] = QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                       .arg(QString::number(c->x()) + QLatin1Char(',') + QString::number(c->y()) + QLatin1Char(' ')
                                + QString::number(c->width()) + QLatin1Char('x') + QString::number(c->height()),
                            c->font().toString(), c->styleSheet(), c->palette().color(QPalette::Window).name(),
                            QString::number(c->autoFillBackground()), l ? l->text() : QString(),
                            QString::number(l && !l->pixmap().isNull()) + QString::number(l && l->wordWrap()));
        if (auto *view = qobject_cast<const QTreeView *>(c)) // a list's columns too
            for (int col = 0; col < view->header()->count(); ++col)
                out[key] += QLatin1Char(' ') + QString::number(view->columnWidth(col));
    }
    out[QStringLiteral("window")] =
        window->palette().color(QPalette::Window).name() + window->font().toString() + window->styleSheet();
    return out;
}

// What differs between two looks, one line per widget ("" when none).
std::string changes(const QMap<QString, QString> &a, const QMap<QString, QString> &b)
{
    QStringList out;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (b.value(it.key()) != it.value())
            out << it.key() + QStringLiteral(": ") + it.value() + QStringLiteral(" -> ")
                       + b.value(it.key(), QStringLiteral("(gone)"));
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        if (!a.contains(it.key()))
            out << it.key() + QStringLiteral(": (new) ") + it.value();
    return out.join(QLatin1Char('\n')).toStdString();
}

class AccessLookBack : public AccessLook
{
};

// Leaving the mode puts the order screen back as it was, also when the screen drew its tiles and
// cart lines anew while the mode was on; a dialog the mode laid out is as it was when shown again
// after the mode.
TEST_P(AccessLookBack, LeavingTheModePutsTheScreensBackAsTheyWere)
{
    w->services().cart->onItemTouched(1, 1);
    waitFor(60);
    const QMap<QString, QString> before = looks(w);
    accessMode().enter();
    waitFor(60);
    EXPECT_NE(changes(before, looks(w)), ""); // the mode changed something
    w->services().cart->onItemTouched(1, 2);
    waitFor(60);
    w->MenuFree();
    w->ShowMenu();
    waitFor(60);
    w->services().cart->onItemTouched(1, 2); // removed again below
    waitFor(60);
    accessMode().leave();
    waitFor(60);
    // the cart differs by the two touches: put it back as it was
    ASSERT_EQ(cart->model.lines().size(), 2u);
    cart->model.clear();
    w->FormClear();
    w->services().cart->onItemTouched(1, 1);
    waitFor(60);
    EXPECT_EQ(changes(before, looks(w)), "");

    TfmPAYMENT_02 chooser(order, PointServices{}, w);
    payLines(chooser.LV);
    QMap<QString, QString> plain, again;
    inModalDo([&] { chooser.exec(); }, [&](QWidget *d) { plain = looks(d); });
    accessMode().enter();
    inModalDo([&] { chooser.exec(); }, [&](QWidget *d) { EXPECT_NE(changes(plain, looks(d)), ""); });
    accessMode().leave();
    inModalDo([&] { chooser.exec(); }, [&](QWidget *d) { again = looks(d); });
    EXPECT_EQ(changes(plain, again), "");
}

INSTANTIATE_TEST_SUITE_P(Looks, AccessLookBack,
                         ::testing::Combine(::testing::Values(kScreens[0]), ::testing::Values(kLooks[0], kLooks[2])),
                         [](const auto &info) { return std::string(std::get<1>(info.param).name); });

} // namespace

namespace {

// What staff can set is what the kiosk lays out: a band top the order screen has no room under
// is taken as the lowest it has room under, whatever the file asks for; a value that is no band
// at all keeps the default.
TEST(AccessBandTop, AFileAsksForNoMoreThanTheLayoutTakes)
{
    // clang-format off
    const std::pair<const char *, double> cases[] = {
        {"0.2", 0.2}, {"0.6", 0.6}, {"0.7", 0.6}, {"0.8", 0.6}, {"0.95", 0.6},
        {"0.1", 0.5}, {"1.5", 0.5}, {"half", 0.5},
    };
    // clang-format on
    for (const auto &[stored, used] : cases) {
        TestProgramFolder folder;
        const QString file = folder.file(QStringLiteral("KIOSK.ini"));
        {
            IniFile ini(file);
            ini.writeString(QStringLiteral("ACCESS"), QStringLiteral("BandTop"), QString::fromLatin1(stored));
            ASSERT_TRUE(ini.save());
        }
        TAccessSettings a;
        readAccessIni(IniFile(file), a);
        EXPECT_DOUBLE_EQ(a.BandTop, used) << stored;
        EXPECT_DOUBLE_EQ(AccessLayout::usableBand(a.BandTop), used) << stored;
    }
}

} // namespace

namespace {

// A picture's face turns black and what stands apart from it white, also when the face is shaded
// over many close colours and its stroke is one exact colour (the scroll keys' arrows), and
// whichever of the two is lighter; clear corners stay clear.
TEST(AccessContrastPicture, FaceBlackSignsWhite)
{
    struct Case
    {
        const char *name;
        QColor faceTop, faceBottom, stroke;
    };
    // clang-format off
    const Case cases[] = {
        {"shaded brown face, white arrow", QColor(92, 70, 52), QColor(122, 96, 74), Qt::white},
        {"white face, brown words", Qt::white, Qt::white, QColor(70, 50, 30)},
        {"red face, white cross", QColor(229, 57, 53), QColor(229, 57, 53), Qt::white},
    };
    // clang-format on
    for (const Case &c : cases) {
        QImage img(120, 80, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        for (int y = 10; y < 80; ++y)
            for (int x = 0; x < 120; ++x) {
                const double t = (y - 10) / 69.0;
                img.setPixelColor(x, y,
                                  QColor(int(c.faceTop.red() + t * (c.faceBottom.red() - c.faceTop.red())),
                                         int(c.faceTop.green() + t * (c.faceBottom.green() - c.faceTop.green())),
                                         int(c.faceTop.blue() + t * (c.faceBottom.blue() - c.faceTop.blue()))));
            }
        for (int y = 40; y < 50; ++y) // the stroke: one colour, more pixels than any one shade
            for (int x = 20; x < 100; ++x)
                img.setPixelColor(x, y, c.stroke);
        const QImage out = contrastPicture(QPixmap::fromImage(img)).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(qAlpha(out.pixel(5, 5)), 0) << c.name;
        for (const QPoint face : {QPoint(5, 12), QPoint(60, 20), QPoint(110, 78)})
            EXPECT_EQ(out.pixel(face) & 0xffffff, 0x000000u) << c.name << " face at " << face.x() << "," << face.y();
        EXPECT_EQ(out.pixel(60, 45) & 0xffffff, 0xffffffu) << c.name;
    }
}

} // namespace

namespace {

class AccessLookVorla : public AccessLook
{
    void beforeOpen() override
    {
        kioskSettings().useETCPayUI = false; // the multi-pay layout: one pay key
        kioskSettings().useVorla = true;
    }
};

// The multi-pay layout offers Vorla in the chooser: no Vorla key of the separate layout lies
// over the pay key, in the mode or out of it, and in the mode the pay key is touched whole.
TEST_P(AccessLookVorla, AKeyThatIsOffUnderThePayKeyIsNotDrawn)
{
    QWidget *vorla = w->findChild<QWidget *>(QStringLiteral("imVorla"));
    QWidget *pay = w->findChild<QWidget *>(QStringLiteral("imPAYMENT"));
    ASSERT_TRUE(vorla && pay);
    EXPECT_FALSE(vorla->isVisible());
    accessMode().enter();
    waitFor(100);
    EXPECT_FALSE(vorla->isVisible());
    EXPECT_TRUE(customerCanTouch(pay));
    EXPECT_FALSE(accessMode().controls(w).contains(vorla));
    accessMode().leave();
    waitFor(60);
    EXPECT_FALSE(vorla->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Looks, AccessLookVorla,
                         ::testing::Combine(::testing::Values(kScreens[0]), ::testing::Values(kLooks[2])),
                         [](const auto &info) { return std::string(std::get<1>(info.param).name); });

} // namespace

namespace {

// The pick list shows a line longer than its width whole on more lines, its row taller, without
// the mode too; its short lines keep one line's height.
TEST(PickListLines, ALongLineGoesOnMoreLinesWhole)
{
    TfmLIST list(nullptr);
    list.LV->setHeaderHidden(true);
    list.LV->setColumnHidden(1, true);
    list.LV->setColumnWidth(0, list.LV->width() - 4);
    list.addItem(QStringLiteral("기타"), QStringLiteral("1"));
    list.addItem(QStringLiteral("신용카드 결제가 되지 않아요 직원을 불러 주세요 영수증도 다시 뽑아 주세요"),
                 QStringLiteral("2"));
    list.show();
    QApplication::processEvents();
    EXPECT_TRUE(cellsFit(list.LV, visibility::kMinPointSize));
    const QModelIndex shortLine = list.LV->model()->index(0, 0), longLine = list.LV->model()->index(1, 0);
    EXPECT_GE(list.LV->visualRect(longLine).height(), 2 * list.LV->visualRect(shortLine).height() - 16);
}

} // namespace

namespace {

class AccessLookOnce : public AccessLook
{
};

// A dialog the order screen owns takes the larger text once: the order screen laid out again
// while the dialog is up (its cart drawn anew) leaves the dialog's look alone.
TEST_P(AccessLookOnce, ADialogOverTheOrderScreenTakesTheLargerTextOnce)
{
    accessMode().enter();
    TfmLIST list(w);
    list.addItem(QStringLiteral("기타"), QStringLiteral("1"));
    int title = 0, lines = 0;
    inModalDo([&] { list.exec(); },
              [&](QWidget *) {
                  w->services().cart->onItemTouched(1, 1);
                  waitFor(300);
                  list.Label3->ensurePolished();
                  title = list.Label3->font().pixelSize();
                  lines = list.LV->font().pixelSize();
              });
    EXPECT_EQ(title, 48); // 32 px, times 1.5
    EXPECT_EQ(lines, 54); // 27 pt = 36 px, times 1.5
}

INSTANTIATE_TEST_SUITE_P(Looks, AccessLookOnce,
                         ::testing::Combine(::testing::Values(kScreens[0]), ::testing::Values(kLooks[1])),
                         [](const auto &info) { return std::string(std::get<1>(info.param).name); });

} // namespace

namespace {

class AccessLookWrapBack : public AccessLook
{
};

// A list whose names went on more lines in the mode (a name far too long for one) is whole there,
// and as it was after the mode: one line a row, its own drawer, its own widths.
TEST_P(AccessLookWrapBack, AListWrappedInTheModeIsPutBack)
{
    TfmCREDIT_01 d(order, w);
    new QTreeWidgetItem(d.LV, {QStringLiteral("Spicy Soybean Paste Stew with Beef Brisket and Tofu"), QString(),
                               QStringLiteral("1"), QStringLiteral("16,000")});
    d.Tag = 2;
    d.iPAY_AMT = 16000;
    QMap<QString, QString> plain, again;
    inModalDo([&] { d.exec(); }, [&](QWidget *shown) { plain = looks(shown); });
    accessMode().enter();
    inModalDo([&] { d.exec(); },
              [&](QWidget *) {
                  EXPECT_TRUE(d.LV->wordWrap());
                  EXPECT_TRUE(cellsFit(d.LV, visibility::kMinPointSize * 2));
              });
    accessMode().leave();
    inModalDo([&] { d.exec(); }, [&](QWidget *shown) { again = looks(shown); });
    EXPECT_FALSE(d.LV->wordWrap());
    EXPECT_EQ(d.LV->itemDelegateForColumn(0), nullptr);
    EXPECT_EQ(changes(plain, again), "");
}

INSTANTIATE_TEST_SUITE_P(Looks, AccessLookWrapBack,
                         ::testing::Combine(::testing::Values(kScreens[0]), ::testing::Values(kLooks[2])),
                         [](const auto &info) { return std::string(std::get<1>(info.param).name); });

} // namespace

namespace {

// Larger text never goes under the least a customer reads (9 pt times the scale): a caption whose
// box is too small for it takes the free room around it, the picture it names gives up some of
// its size, a grown amount keeps off the screen's edge, a stepper's signs keep their larger size
// with fewer spaces between them; leaving the look puts every box, size and word back.
TEST(AccessLayoutText, ACaptionTakesRoomRatherThanGoUnderTheLeast)
{
    for (const int scale : {150, 200}) {
        QWidget window;
        window.setGeometry(0, 0, 1080, 1920);
        auto key = [&](ClickLabel *l) { QObject::connect(l, &ClickLabel::clicked, &window, [] {}); };
        // an option tile: its picture, its name in a box one line of the plain size high, its
        // price under the name
        auto *picture = new ClickLabel(&window);
        picture->setGeometry(100, 1200, 130, 100);
        picture->setScaledContents(true);
        QPixmap bowl(130, 100);
        bowl.fill(Qt::darkGreen);
        picture->setPixmap(bowl);
        key(picture);
        QFont small;
        small.setPointSize(12);
        auto *name = new ClickLabel(&window);
        name->setGeometry(100, 1305, 130, 20);
        name->setAlignment(Qt::AlignCenter);
        name->setFont(small);
        name->setText(QStringLiteral("Scorched Rice Soup"));
        key(name);
        auto *price = new ClickLabel(&window);
        price->setGeometry(100, 1325, 130, 22);
        price->setAlignment(Qt::AlignCenter);
        price->setFont(small);
        price->setText(QStringLiteral("+1,000"));
        key(price);
        // the amount, right-aligned 8 px off the screen's right edge
        auto *amount = new QLabel(&window);
        amount->setGeometry(576, 1000, 496, 71);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont big;
        big.setPixelSize(48);
        amount->setFont(big);
        amount->setText(QStringLiteral("16,000"));
        // a stepper: its signs at its two ends, each end touched
        auto *stepper = new ClickLabel(&window);
        stepper->setGeometry(400, 1600, 132, 60);
        stepper->setPicture(QPixmap(), QStringLiteral("-          +"));
        new TouchPart(stepper, {0, 0, 45, 60}, [] { return QStringLiteral("one less"); });
        new TouchPart(stepper, {87, 0, 45, 60}, [] { return QStringLiteral("one more"); });
        window.show();
        QApplication::processEvents();
        const QMap<QString, QString> before = looks(&window);
        const QRect pictureBefore = picture->geometry();

        AccessLayout layout;
        layout.setScreen(&window);
        layout.apply(&window, ::AccessLook{scale, false, 0.5});
        QApplication::processEvents();
        const double least = visibility::kMinPointSize * scale / 100.0;
        for (QWidget *t : QList<QWidget *>{name, price, amount, stepper}) {
            EXPECT_GE(visibility::fontPoints(t), least - 0.01) << scale << " " << visibility::describe(t).toStdString();
            EXPECT_TRUE(wholeCaption(t)) << scale;
        }
        // the tile's parts do not run into each other, and the picture keeps at least half its size
        EXPECT_FALSE(name->geometry().intersects(price->geometry())) << scale;
        EXPECT_FALSE(name->geometry().intersects(picture->geometry())) << scale;
        EXPECT_GE(picture->height() * 2, pictureBefore.height()) << scale;
        EXPECT_LE(amount->geometry().right(), 1080 - 8 - 1) << scale;
        // the signs at the scaled size of the stepper's own 20 px, still in their ends
        EXPECT_EQ(stepper->font().pixelSize(), 20 * scale / 100) << scale;
        EXPECT_TRUE(stepper->text().startsWith(QLatin1Char('-')) && stepper->text().endsWith(QLatin1Char('+')));

        layout.restore(&window);
        QApplication::processEvents();
        EXPECT_EQ(changes(before, looks(&window)), "") << scale;
        EXPECT_EQ(stepper->text(), QStringLiteral("-          +"));
    }
}

} // namespace

namespace {

// In the theme a tile's frame gives way to the control's own edge: the frame the look hides is no
// wall for the words beside it (a price whose box already runs past the frame, as a wide one does,
// still grows to show its words at the least).
TEST(AccessLayoutText, AFrameTheThemeHidesIsNoWall)
{
    QWidget window;
    window.setGeometry(0, 0, 1080, 1920);
    auto *frame = new ShapeFrame(&window);
    frame->setGeometry(104, 1195, 122, 154);
    auto *price = new ClickLabel(&window);
    price->setGeometry(100, 1320, 130, 26);
    price->setAlignment(Qt::AlignCenter);
    QFont small;
    small.setPointSize(12);
    price->setFont(small);
    price->setText(QStringLiteral("+1,500"));
    QObject::connect(price, &ClickLabel::clicked, &window, [] {});
    window.show();
    QApplication::processEvents();
    AccessLayout layout;
    layout.setScreen(&window);
    layout.apply(&window, ::AccessLook{200, true, 0.5});
    QApplication::processEvents();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_GE(visibility::fontPoints(price), visibility::kMinPointSize * 2 - 0.01);
    EXPECT_TRUE(wholeCaption(price));
}

// In the theme the tiles' frames give way to the controls' own edges, but the frame of the option
// chosen stays, drawn white and thick so the choice is seen; leaving the look puts both back.
TEST(AccessLayoutTheme, TheChosenOptionKeepsItsFrameInWhite)
{
    QWidget window;
    window.setGeometry(0, 0, 1080, 1920);
    ShapeFrame *frames[2];
    for (int i = 0; i < 2; ++i) {
        frames[i] = new ShapeFrame(&window);
        frames[i]->setGeometry(100 + 200 * i, 1200, 140, 160);
        frames[i]->setColours(Qt::white, i == 0 ? Qt::blue : Qt::gray, i == 0 ? 5 : 2);
        frames[i]->setProperty("accessChosen", i == 0);
    }
    window.show();
    QApplication::processEvents();
    const QMap<QString, QString> before = looks(&window);

    AccessLayout layout;
    layout.setScreen(&window);
    layout.apply(&window, ::AccessLook{100, true, 0.5});
    QApplication::processEvents();
    EXPECT_TRUE(frames[0]->isVisible());
    EXPECT_FALSE(frames[1]->isVisible());
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(102, 1280)).name(), QStringLiteral("#ffffff"));               // its left edge
    EXPECT_EQ(QColor(shot.pixel(170, 1280)).name(), QString::fromLatin1(accessTheme::kBack)); // unfilled

    layout.restore(&window);
    QApplication::processEvents();
    EXPECT_EQ(changes(before, looks(&window)), "");
    EXPECT_FALSE(frames[0]->property("accessPen").isValid());
}

} // namespace
