#include "access/AccessMode.h"
#include "core/settings/Language.h"
#include "core/store/HeldScreen.h"

#include "access/AccessibleControls.h"
#include "access/FocusFrame.h"
#include "access/OrderBand.h"
#include "access/SpokenWords.h"
#include "access/TouchPart.h"
#include "cart/CartModel.h"
#include "cart/SetMenuRules.h"
#include "core/devices/InactivityWatchdog.h"
#include "core/runtime/Log.h"
#include "core/settings/AccessSettings.h"
#include "core/settings/KioskSettings.h"
#include "core/text/Message.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {

// isSignalConnected is protected; a member pointer taken through a class of our own reaches it
// for any object.
struct SignalPeek : QObject
{
    static bool connected(const QObject *o, const QMetaMethod &signal)
    {
        return (o->*(&SignalPeek::isSignalConnected))(signal);
    }
};

bool touchable(const QWidget *w)
{
    if (qobject_cast<const QAbstractButton *>(w) || w->property("accessControl").toBool())
        return true;
    const int index = w->metaObject()->indexOfSignal("clicked()");
    return index >= 0 && SignalPeek::connected(w, w->metaObject()->method(index));
}

QRect rectIn(const QWidget *window, const QWidget *w)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// The widget a touch on w lands on: a part's picture, else w itself.
const QWidget *touchTarget(const QWidget *w)
{
    if (auto *part = qobject_cast<const TouchPart *>(w))
        return part->picture();
    return w;
}

struct Title
{
    const char *cls;
    const char *ko;
    const char *en;
};
// The screens a customer meets, by their form class.
// clang-format off
const Title kTitles[] = {
    {"TfmMain", "주문 화면", "Order screen"},
    {"TfmPAYMENT_02", "결제 방법 선택", "Choose how to pay"},
    {"TfmCASH_01", "현금 결제", "Cash payment"},
    {"TfmCREDIT_01", "카드 결제", "Card payment"},
    {"TfmCASH_02_1", "현금영수증 번호 입력", "Cash receipt number"},
    {"TfmCASH_02", "현금영수증 발급", "Cash receipt"},
    {"TfmCASH_03", "현금영수증 발급 중", "Issuing the cash receipt"},
    {"TfmCOMPLETE_01", "주문 완료", "Order complete"},
    {"TfmTAKEOUT_01", "드시고 가실지 포장하실지 선택", "Eat here or take out"},
    {"TfmSelTable", "좌석 번호 선택", "Table number"},
    {"TfmNumbering", "번호 입력", "Number entry"},
    {"TfmSETMENU_SELECT", "세트 메뉴 선택", "Set menu choices"},
    {"TfmSETMENU3_2_1", "세트 메뉴 선택", "Set menu choices"},
    {"TfmSETMENU_SIMPLE", "메뉴 옵션 선택", "Menu options"},
    {"TfmSETMENU_TOPPING", "토핑 선택", "Toppings"},
    {"TfmTong", "모바일 결제", "Mobile payment"},
    {"TfmPOINTUSE_01", "포인트 사용", "Use points"},
    {"TfmMessage", "안내", "Notice"},
    {"TfmLIST", "목록 선택", "Choose from the list"},
};
// clang-format on

QString titleOf(const char *cls)
{
    for (const Title &t : kTitles)
        if (qstrcmp(cls, t.cls) == 0)
            return AccessMode::words(t.ko, t.en);
    return {};
}

// Voice speeds the speed key steps through.
const double kSpeeds[] = {0.0, 0.35, 0.7, -0.35};
const char *const kSpeedKo[] = {"보통", "빠르게", "아주 빠르게", "느리게"};
const char *const kSpeedEn[] = {"normal", "fast", "faster", "slow"};

} // namespace

AccessMode &AccessMode::instance()
{
    static AccessMode *mode = new AccessMode; // lives as long as the application's filters
    return *mode;
}

AccessMode::AccessMode()
{
    m_refit = new QTimer(this);
    m_refit->setInterval(250);
    connect(m_refit, &QTimer::timeout, this, [this] {
        for (QWidget *window : {static_cast<QWidget *>(m_first.data()), currentWindow()}) {
            if (!window || !window->isVisible() || !m_layout.applied(window))
                continue;
            const QString cut = m_layout.uncut(window);
            if (!cut.isEmpty() && cut != m_cut.value(window))
                applyLook(window);
            m_cut[window] = m_layout.uncut(window);
        }
    });
    m_speaker = std::make_unique<TtsSpeaker>();
    setMessageListener([this](const QString &text) {
        if (m_state.on)
            say(text, SpeechKind::Kept); // a message box: a payment's result among them
    });
}

void AccessMode::configure()
{
    m_keys = KeypadTable(accessSettings());
}

bool AccessMode::available() const
{
    return accessSettings().Use;
}

void AccessMode::attach(QWidget *firstScreen, std::shared_ptr<const CartModel> cart, std::function<qint64()> orderTotal)
{
    m_first = firstScreen;
    m_cart = std::move(cart);
    m_total = std::move(orderTotal);
    configure();
    installAccessibleControls();
    // A screen reader may have asked for the window's labels before the controls got their
    // interfaces: those it keeps are made again.
    if (firstScreen)
        for (QWidget *c : firstScreen->findChildren<QWidget *>())
            if (isControl(c))
                if (QAccessibleInterface *i = QAccessible::queryAccessibleInterface(c);
                    i && i->role() != QAccessible::Button)
                    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

void AccessMode::setSpeaker(std::unique_ptr<Speaker> speaker)
{
    m_speaker = std::move(speaker);
}

bool AccessMode::english()
{
    return Words::customer().english();
}

QString AccessMode::words(const char *korean, const char *english)
{
    return QString::fromUtf8(AccessMode::english() ? english : korean);
}

void AccessMode::enter()
{
    if (m_state.on || !available())
        return;
    const TAccessSettings &a = accessSettings();
    m_state.on = true;
    m_state.textScale = a.TextScale;
    m_state.contrast = a.Contrast;
    m_state.bandTop = a.BandTop;
    m_state.rate = a.VoiceSpeed / 100.0;
    m_state.volume = a.VoiceVolume / 100.0;
    m_speedStep = 0;
    m_warned = false;
    m_orderDone = false;
    m_speaker->setRate(m_state.rate);
    m_speaker->setVolume(m_state.volume);
    SetErrorLog(QStringLiteral("access: on"));
    heldscreen::setSpoken(true); // a payment held from now on is told to its customer aloud
    emit changed(true);
    m_cut.clear();
    m_refit->start();
    if (m_first)
        applyLook(m_first);
    if (QWidget *window = currentWindow(); window && window != m_first)
        applyLook(window);
    // a short start in the language on view: the keys in full are on the help key; a customer
    // who does not read Korean hears in English how to reach English
    say(words("쉬운 주문을 시작합니다.", "Easy order is on.") + QLatin1Char(' ') + startGuide());
    // only where the keys reach English from here
    if (!english() && englishReached(currentWindow()))
        sayIn(true, QStringLiteral("For English, move to English with the arrow keys and press OK."));
    if (QWidget *window = currentWindow())
        window->setProperty("accessAnnounced", false);
    m_cartSaid = cartMark();
    refocus(true);
}

void AccessMode::leave()
{
    if (!m_state.on)
        return;
    say(words("쉬운 주문을 마칩니다.", "Easy order is off."), SpeechKind::Kept);
    m_orderDone = false;
    m_state = AccessState();
    heldscreen::setSpoken(false);
    // the screens in front are met again on the next entry (dialogs gone since then took the
    // mark with them)
    if (m_first)
        m_first->setProperty("accessAnnounced", false);
    if (QWidget *window = currentWindow())
        window->setProperty("accessAnnounced", false);
    m_pendingLook.clear();
    m_removal = Removal();
    m_backFrom = nullptr;
    m_backPending = false;
    m_refit->stop();
    m_cut.clear();
    m_layout.restoreAll();
    if (m_orderView) {
        m_orderView->hide();
        m_orderView->deleteLater();
    }
    m_focus.clear();
    m_focusName.clear();
    m_known.clear();
    m_sayAgain = false;
    if (m_frame) {
        m_frame->hide();
        m_frame->deleteLater();
    }
    SetErrorLog(QStringLiteral("access: off"));
    emit changed(false);
}

void AccessMode::applyLook(QWidget *window)
{
    if (!m_state.on || !window || m_applying)
        return;
    m_applying = true;
    m_layout.setScreen(m_first);
    m_layout.setPlan([this](QWidget *main, int bandTop, AccessLayout &layout) {
        if (!m_orderView)
            m_orderView = new AccessOrderView(main);
        const bool done = layOutOrderScreen(main, bandTop, layout, m_orderView);
        if (done)
            m_orderView->showOrder(m_cart.get(), m_total ? m_total() : 0, english(), m_state.textScale,
                                   m_state.contrast);
        else
            m_orderView->hide();
        return done;
    });
    AccessLook look;
    look.textScale = m_state.textScale;
    look.contrast = m_state.contrast;
    look.bandTop = m_state.bandTop;
    m_layout.apply(window, look);
    if (m_frame && m_frame->parentWidget() == window)
        m_frame->raise();
    m_applying = false;
}

// A window drew controls anew (tiles after a touch, cart lines): its look is laid on again
// once the drawing is over.
void AccessMode::lookLater(QWidget *window)
{
    for (const QPointer<QWidget> &p : m_pendingLook)
        if (p == window)
            return;
    m_pendingLook << window;
    QTimer::singleShot(0, this, [this] {
        const QList<QPointer<QWidget>> pending = std::exchange(m_pendingLook, {});
        for (const QPointer<QWidget> &w : pending)
            if (w && w->isVisible())
                applyLook(w);
        if (m_state.on)
            keepFocus(true);
    });
}

void AccessMode::sayIn(bool english, const QString &shown, SpeechKind kind)
{
    const QString line = spoken::speakable(shown.simplified(), english);
    if (line.isEmpty())
        return;
    m_last = line;
    m_lastEnglish = english;
    m_speaker->say(line, english, kind);
}

void AccessMode::say(const QString &shown, SpeechKind kind)
{
    sayIn(english(), shown, kind);
}

QWidget *AccessMode::currentWindow() const
{
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    if (QWidget *active = QApplication::activeWindow();
        active && active->isVisible() && !(active->windowType() == Qt::Popup))
        return active;
    if (m_first && m_first->isVisible())
        return m_first;
    return nullptr;
}

QWidget *AccessMode::focused() const
{
    QWidget *window = currentWindow();
    return window ? m_focus.value(window).data() : nullptr;
}

QList<QWidget *> AccessMode::controls(QWidget *window) const
{
    QList<QWidget *> out;
    if (!window)
        return out;
    const QRect area = window->rect();
    const qint64 half = qint64(area.width()) * area.height() / 2;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || !w->isEnabled() || w->property("accessSkip").toBool() || w->window() != window
            || !touchable(w))
            continue;
        const QRect r = rectIn(window, w);
        if (r.isEmpty() || !area.contains(r.center()) || qint64(r.width()) * r.height() > half
            || w->visibleRegion().isEmpty()) // outside its parent: nothing of it is seen
            continue;
        const QWidget *target = touchTarget(w);
        QWidget *hit = window->childAt(r.center());
        if (hit && hit != target && !target->isAncestorOf(hit))
            continue; // covered: a touch there reaches something else
        out << w;
    }
    // the band is the screen's: a dialog standing at the screen's bottom lies in it whole, and
    // its controls go row by row
    int band = int(m_state.bandTop * window->height());
    if (m_first && window != m_first)
        band = m_first->mapToGlobal(QPoint(0, int(m_state.bandTop * m_first->height()))).y()
               - window->mapToGlobal(QPoint(0, 0)).y();
    auto key = [&](const QWidget *w) {
        const QRect r = rectIn(window, w);
        return std::tuple(r.center().y() >= band ? 0 : 1, r.center().y() / 24, r.x());
    };
    std::stable_sort(out.begin(), out.end(), [&](QWidget *a, QWidget *b) { return key(a) < key(b); });
    return out;
}

bool AccessMode::isControl(const QWidget *w)
{
    return !w->property("accessSkip").toBool() && touchable(w);
}

QString AccessMode::nameOf(const QWidget *w)
{
    if (auto *part = qobject_cast<const TouchPart *>(w))
        return part->name();
    if (!w->accessibleName().isEmpty())
        return w->accessibleName();
    QString text;
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    else if (auto *l = qobject_cast<const QLabel *>(w))
        text = Qt::mightBeRichText(l->text()) ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text();
    else if (auto *e = qobject_cast<const QLineEdit *>(w))
        text = e->echoMode() == QLineEdit::Normal ? e->text() : QString(); // a number typed, never a password
    text = text.simplified();
    // a number typed (a phone number) is said digit by digit
    if (w->property("accessDigits").toBool() && !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        text = text.split(QString(), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    // an amount with its caption that shows nothing is none: said all the same ("할인금액 영 원")
    if (text.isEmpty() && w->property("accessWon").toBool() && !w->property("accessCaption").toString().isEmpty())
        text = QStringLiteral("0");
    // an amount shown without its unit ("8,000") is said as money
    if (!text.isEmpty() && w->property("accessWon").toBool())
        text += english() ? QStringLiteral(" won") : QStringLiteral("원");
    // an amount whose caption stands apart from it is said after it ("투입금액 만 원")
    if (const QString caption = w->property("accessCaption").toString(); !text.isEmpty() && !caption.isEmpty())
        text = caption + QLatin1Char(' ') + text;
    if (text.isEmpty())
        text = w->toolTip();
    if (text.isEmpty()) {
        QStringList parts; // a frame made of labels
        for (const QLabel *l : w->findChildren<QLabel *>())
            if (l->isVisible() && !l->text().trimmed().isEmpty())
                parts << l->text().simplified();
        text = parts.join(QLatin1Char(' '));
    }
    return text;
}

QString AccessMode::describe(QWidget *w, int index, int count) const
{
    QStringList parts;
    const QString name = nameOf(w);
    parts << (name.isEmpty() ? words("이름 없는", "unnamed") : name);
    parts << words("버튼", "button");
    const auto *b = qobject_cast<const QAbstractButton *>(w);
    if (w->property("accessSelected").toBool() || (b && b->isCheckable() && b->isChecked()))
        parts << words("선택됨", "selected");
    parts << spoken::position(index + 1, count, english());
    return parts.join(QStringLiteral(", "));
}

// The first screen or one of the customer's own (the eat-in question the idle entry asks
// first, the set dialogs, payment): never a staff screen.
bool AccessMode::customerScreen(const QWidget *window) const
{
    if (!window)
        return false;
    if (window == m_first)
        return true;
    for (const QMetaObject *m = window->metaObject(); m; m = m->superClass())
        for (const Title &t : kTitles)
            if (qstrcmp(m->className(), t.cls) == 0)
                return true;
    return false;
}

QString AccessMode::screenTitle(const QWidget *window)
{
    if (!window->accessibleName().isEmpty())
        return window->accessibleName();
    for (const QMetaObject *m = window->metaObject(); m; m = m->superClass())
        if (const QString title = titleOf(m->className()); !title.isEmpty())
            return title;
    return window->windowTitle();
}

QString AccessMode::cartSummary() const
{
    if (!m_cart || m_cart->lines().empty())
        return words("장바구니가 비었습니다", "The cart is empty");
    QStringList parts;
    parts << words("장바구니", "Cart");
    for (const CartLine &l : m_cart->lines()) {
        const QString name = english() && !l.enName.isEmpty() ? l.enName : l.name;
        const qint64 amount = l.amount() + l.setAmount;
        parts << (english() ? QStringLiteral("%1, %2, %3 won")
                                  .arg(name)
                                  .arg(l.qty)
                                  .arg(QLocale(QLocale::English).toString(amount))
                            : QStringLiteral("%1 %2개 %3원").arg(name).arg(l.qty).arg(amount));
        if (const QString options = optionsOf(l); !options.isEmpty())
            parts.last() += words(", 선택 ", ", with ") + options;
    }
    const qint64 total = m_total ? m_total() : 0;
    parts << (english() ? QStringLiteral("total %1 won").arg(QLocale(QLocale::English).toString(total))
                        : QStringLiteral("합계 %1원").arg(total));
    return parts.join(QStringLiteral(", "));
}

// A set line's chosen options in the language on view, each with its count where it is more
// than one per set ("치즈 두 개" / "2 Cheese").
QString AccessMode::optionsOf(const CartLine &l)
{
    const TCatalogue &c = catalogue();
    const int g = l.group(), i = l.item();
    if (l.Setm < 1 || l.Setm > cat::kSetSlots || g < 1 || g > cat::kGroups || i < 1 || i > cat::kItems)
        return {};
    const TSetSel_Rec &rec = l.composition;
    QStringList out;
    for (int k = 1; k <= setmenu::kSteps && rec.iSEQ[k] >= 1; ++k) {
        const int x = rec.iSEQ[k] / 1000, y = rec.iSEQ[k] % 1000;
        if (!setmenu::validGroup(x) || y < 1 || y > cat::kOptions)
            break;
        const QString name =
            english() && !c.en_SetMenu[x][y].trimmed().isEmpty() ? c.en_SetMenu[x][y] : c.SetMenu[x][y];
        const int n = rec.iQTY[k] / std::max(l.qty, 1);
        out << (n > 1 ? (english() ? QStringLiteral("%1 %2").arg(n).arg(name)
                                   : QStringLiteral("%1 %2개").arg(name).arg(n))
                      : name);
    }
    return out.join(QStringLiteral(", "));
}

int AccessMode::cartMark() const
{
    if (!m_cart)
        return 0;
    int mark = int(m_cart->lines().size()) * 1000;
    for (const CartLine &l : m_cart->lines())
        mark += l.qty;
    return mark;
}

void AccessMode::press(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        b->click();
        return;
    }
    if (auto *part = qobject_cast<TouchPart *>(w)) {
        // the finger lands on the picture, at the part's centre
        QWidget *picture = part->picture();
        const QPointF local = QRectF(part->geometry()).center();
        const QPointF global = picture->mapToGlobal(local);
        QPointer<QWidget> alive = picture;
        QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(picture, &down);
        if (!alive)
            return;
        QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(picture, &up);
        return;
    }
    QWidget *window = w->window();
    const QPoint at = rectIn(window, w).center();
    QWidget *target = window->childAt(at);
    if (!target || (target != w && !w->isAncestorOf(target)))
        target = w;
    const QPointF local = target->mapFrom(window, at);
    const QPointF global = window->mapToGlobal(at);
    QPointer<QWidget> alive = target;
    QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    if (!alive)
        return;
    QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &up);
}

void AccessMode::focusOn(QWidget *window, QWidget *w, bool speak)
{
    if (!window)
        return;
    m_focus[window] = w;
    m_focusName[window] = w ? nameOf(w) : QString();
    QStringList names;
    for (QWidget *c : controls(window))
        names << nameOf(c);
    m_known[window] = names;
    if (!m_frame || m_frame->parentWidget() != window) {
        if (m_frame)
            m_frame->deleteLater();
        m_frame = new FocusFrame(window);
    }
    m_frame->follow(w);
    if (!w || !speak)
        return;
    const QList<QWidget *> list = controls(window);
    say(describe(w, int(list.indexOf(w)), int(list.size())), SpeechKind::Focus);
}

void AccessMode::move(int step)
{
    QWidget *window = currentWindow();
    const QList<QWidget *> list = controls(window);
    if (list.isEmpty()) {
        say(words("누를 수 있는 것이 없습니다.", "Nothing to press here."), SpeechKind::Key);
        return;
    }
    const int at = int(list.indexOf(m_focus.value(window).data()));
    const int next = at < 0 ? (step > 0 ? 0 : int(list.size()) - 1) : (at + step + int(list.size())) % int(list.size());
    focusOn(window, list[next], true);
}

void AccessMode::refocus(bool shown)
{
    QWidget *window = currentWindow();
    if (!window)
        return;
    // A window is announced once, the first time the keys meet it (its own show, or the hide
    // of the one before it, whichever comes first).
    const bool fresh = !window->property("accessAnnounced").toBool();
    // a dialog left by its way back: the screen in front is named, a new one by its own words
    const bool back = std::exchange(m_backPending, false);
    if (fresh) {
        window->setProperty("accessAnnounced", true);
        announceWindow(window);
    } else if (back) {
        say(backTo(screenTitle(window)));
    }
    Q_UNUSED(shown);
    // back on a window met before (a dialog closed): the frame goes where the keys left it,
    // or where it lands while that one is gone, without a word (the next key says it), unless
    // the customer went back there on purpose
    focusOn(window, landing(window, controls(window)), fresh || back);
}

// Where the focus is once the control it was on is gone: on the same control drawn again (a
// tile after the cart changed: its name; a stepper stop after its count changed: its name
// before the count); else on the first control the window did not have before (the next
// step's choices: the listener goes on with them); else on the first control.
QWidget *AccessMode::landing(QWidget *window, const QList<QWidget *> &list) const
{
    QWidget *w = m_focus.value(window).data();
    if (w && list.contains(w))
        return w;
    if (m_removal.window == window)
        if (QWidget *next = afterRemoval(list))
            return next;
    const QString name = m_focusName.value(window);
    if (name.isEmpty()) {
        // a window met for the first time: on the control it names its first (a list's first
        // choice rather than its close key), else the first in order
        for (QWidget *c : list)
            if (c->property("accessFirst").toBool())
                return c;
        return list.value(0);
    }
    auto head = [](const QString &n) { return n.section(QStringLiteral(", "), 0, 0); };
    for (QWidget *c : list)
        if (nameOf(c) == name)
            return c;
    for (QWidget *c : list)
        if (head(nameOf(c)) == head(name))
            return c;
    const QStringList known = m_known.value(window);
    for (QWidget *c : list)
        if (!known.contains(nameOf(c)))
            return c;
    return list.value(0);
}

QWidget *AccessMode::lineOf(QWidget *w)
{
    for (QWidget *p = w; p && !p->isWindow(); p = p->parentWidget())
        if (p->property("accessLine").toBool())
            return p;
    return nullptr;
}

QList<QWidget *> AccessMode::linesIn(const QList<QWidget *> &list)
{
    QList<QWidget *> lines;
    for (QWidget *c : list)
        if (QWidget *line = lineOf(c); line && !lines.contains(line))
            lines << line;
    return lines;
}

QWidget *AccessMode::afterRemoval(const QList<QWidget *> &list) const
{
    const QList<QWidget *> lines = linesIn(list);
    if (lines.size() >= m_removal.lines)
        return nullptr; // the lines are not drawn again yet
    m_removal.window = nullptr;
    m_removal.landed = true;
    if (!lines.isEmpty()) {
        QWidget *line = lines[qMin(m_removal.line, int(lines.size()) - 1)];
        for (QWidget *c : list)
            if (lineOf(c) == line)
                return c;
    }
    for (QWidget *c : list)
        if (c->property("accessCartFirst").toBool())
            return c;
    return list.value(0);
}

// A window drew its controls anew without a key (the next step's choices came on its timer):
// a focus whose control is gone lands again, and a listener hears where (speak), after what
// is said.
void AccessMode::keepFocus(bool speak)
{
    QWidget *window = currentWindow();
    // (a window the focus never was on is met by its own announcement)
    if (!window || !window->property("accessAnnounced").toBool() || !m_focus.contains(window))
        return;
    const QList<QWidget *> list = controls(window);
    QWidget *was = m_focus.value(window).data();
    if (was && list.contains(was)) {
        if (m_frame)
            m_frame->follow(was);
        return;
    }
    const QString before = m_focusName.value(window).section(QStringLiteral(", "), 0, 0);
    QWidget *w = landing(window, list);
    focusOn(window, w, false);
    // after a removal the listener hears where the focus went, whatever key comes next
    const bool removed = std::exchange(m_removal.landed, false);
    if ((speak || removed) && w && (removed || nameOf(w).section(QStringLiteral(", "), 0, 0) != before))
        say(describe(w, int(list.indexOf(w)), int(list.size())), SpeechKind::Focus);
}

QList<QWidget *> AccessMode::wordsOf(QWidget *window)
{
    QList<QWidget *> labels;
    for (QWidget *l : window->findChildren<QWidget *>()) {
        if (!qobject_cast<QLabel *>(l) && !qobject_cast<QLineEdit *>(l))
            continue;
        // a blinking line is read whether or not it is lit at this moment
        const bool shown =
            l->isVisible()
            || (l->property("accessBlinks").toBool() && l->parentWidget() && l->parentWidget()->isVisible());
        // a caption said with its amount ("accessMute") is not said again on its own
        if (shown && l->window() == window && !touchable(l) && !l->property("accessSkip").toBool()
            && !l->property("accessMute").toBool() && !nameOf(l).isEmpty())
            labels << l;
    }
    std::stable_sort(labels.begin(), labels.end(), [&](QWidget *a, QWidget *b) {
        const QRect ra = rectIn(window, a), rb = rectIn(window, b);
        return std::pair(ra.y() / 24, ra.x()) < std::pair(rb.y() / 24, rb.x());
    });
    return labels;
}

QHash<QWidget *, QString> AccessMode::spokenLabels(QWidget *window)
{
    QHash<QWidget *, QString> out;
    for (QWidget *l : wordsOf(window))
        out.insert(l, nameOf(l));
    return out;
}

QStringList AccessMode::unsaid(const QList<QWidget *> &labels, QStringList said)
{
    QStringList out;
    for (QWidget *l : labels) {
        const QString text = nameOf(l);
        // an amount is said each time, with its own caption
        if (l->property("accessWon").toBool()) {
            out << text;
            continue;
        }
        QStringList fresh;
        for (QString sentence : text.split(QRegularExpression(QStringLiteral("\\.(\\s+|$)")), Qt::SkipEmptyParts)) {
            sentence = sentence.simplified();
            if (!sentence.isEmpty() && !said.contains(sentence)) {
                fresh << sentence;
                said << sentence;
            }
        }
        if (!fresh.isEmpty())
            out << fresh.join(QStringLiteral(". "));
    }
    return out;
}

QString AccessMode::sentences(const QStringList &parts)
{
    QStringList out;
    for (QString p : parts) {
        p = p.simplified();
        while (p.endsWith(QLatin1Char('.')))
            p.chop(1);
        if (!p.isEmpty())
            out << p;
    }
    return out.join(QStringLiteral(". "));
}

void AccessMode::sayCartIfChanged()
{
    // the cart after a change, once (a dialog's press and the press that opened it both end here)
    if (currentWindow() != m_first || cartMark() == m_cartSaid)
        return;
    m_cartSaid = cartMark();
    // the order's end empties the cart: the listener hears the completion and then the mode
    // ending, not the cart emptied
    if (m_orderDone && cartMark() == 0)
        return;
    say(cartSummary(), SpeechKind::Cart);
}

void AccessMode::announceWindow(QWidget *window)
{
    QStringList lines{screenTitle(window)};
    // A dialog's own words (amounts, guidance) follow its title; message boxes were spoken
    // when they were asked for.
    const bool message = window->inherits("TfmMessage") || window->inherits("QMessageBox");
    if (window != m_first && !message)
        lines << unsaid(wordsOf(window), lines);
    if (std::exchange(m_guideAgain, false))
        lines << startGuide();
    // the completion screen is the order's end: heard also after a stuck engine
    say(sentences(lines), window->inherits("TfmCOMPLETE_01") ? SpeechKind::Kept : SpeechKind::Notice);
}

// A screen not yet announced says its words with its title.
bool AccessMode::announced(const QWidget *from) const
{
    const QWidget *window = from ? from->window() : currentWindow();
    return window && window->property("accessAnnounced").toBool();
}

void AccessMode::tell(const QWidget *from, const QString &shown)
{
    if (m_state.on && announced(from))
        say(shown);
}

void AccessMode::completedUnseen(const QStringList &shown)
{
    if (!m_state.on)
        return;
    say(sentences(QStringList{titleOf("TfmCOMPLETE_01")} + shown), SpeechKind::Kept);
    m_orderDone = true;
}

void AccessMode::cashCounted(const QWidget *from, qint64 received, qint64 remainder)
{
    if (!m_state.on || !announced(from))
        return;
    const bool en = english();
    QString line = en ? QStringLiteral("Inserted %1 won").arg(QLocale(QLocale::English).toString(received))
                      : QStringLiteral("투입금액 %1원").arg(received);
    if (remainder > 0)
        line += en ? QStringLiteral(", still to pay %1 won").arg(QLocale(QLocale::English).toString(remainder))
                   : QStringLiteral(", 남은금액 %1원").arg(remainder);
    else if (remainder < 0)
        line += en ? QStringLiteral(", change %1 won").arg(QLocale(QLocale::English).toString(-remainder))
                   : QStringLiteral(", 거스름돈 %1원").arg(-remainder);
    say(line, SpeechKind::Kept);
}

void AccessMode::languageShown()
{
    if (!m_state.on || !m_first)
        return;
    // the screen drawn again in the other language is said again in it once it is laid out
    // again, with the control the focus is on. The screen reloads its tiles by a command it
    // posts after the change: the words wait for it (two hops through the event queue).
    if (std::exchange(m_sayAgain, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    QWidget *window = currentWindow();
                    if (!std::exchange(m_sayAgain, false) || !m_state.on || !window)
                        return;
                    flushLooks();
                    // a question in front of the screen (eat-in or take-out) was drawn again in
                    // the language too: it is said again, and the screen when it is met again
                    if (window != m_first) {
                        applyLook(window);
                        m_first->setProperty("accessAnnounced", false);
                    }
                    window->setProperty("accessAnnounced", false);
                    m_guideAgain = true; // the keys too: the start told them in the language before
                    refocus(true);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

bool AccessMode::englishReached(QWidget *window) const
{
    if (!window)
        return false;
    const QList<QWidget *> list = controls(window);
    return std::any_of(list.begin(), list.end(),
                       [](const QWidget *c) { return c->property("accessEnglish").toBool(); });
}

QString AccessMode::backTo(const QString &title)
{
    if (english())
        return QStringLiteral("Back to %1.").arg(title);
    // "으로" after a final consonant other than ㄹ, else "로"
    const char16_t last = title.isEmpty() ? u'a' : title.back().unicode();
    const int final = last >= 0xAC00 && last <= 0xD7A3 ? (last - 0xAC00) % 28 : 0;
    return title + (final != 0 && final != 8 ? QStringLiteral("으로") : QStringLiteral("로"))
           + QStringLiteral(" 돌아왔습니다.");
}

QString AccessMode::startGuide()
{
    return words("화살표 키로 움직이고 확인 키로 누르세요. 모든 키의 안내는 도움말 키를 누르세요.",
                 "Move with the arrow keys and press OK. For every key, press help.");
}

QString AccessMode::keysGuide()
{
    return words("위아래 화살표 키로 움직이고 확인 키로 누르세요. 다시 듣기 키는 마지막 말을 다시 들려줍니다. "
                 "소리 크게 키와 소리 작게 키로 소리를 바꾸고, 빠르기 키로 말 빠르기를 바꿉니다. "
                 "직원을 부르시려면 직원호출 버튼에서 확인 키를 누르세요. 뒤로 키는 쉬운 주문을 마칩니다. "
                 "도움말 키를 누르면 안내를 다시 듣습니다.",
                 "Use the up and down arrow keys to move and OK to press. Repeat says the last line again. "
                 "Louder and softer change the volume, and speed changes how fast the voice speaks. "
                 "To call staff, press OK on Staff call. Back ends easy order. "
                 "Press help to hear this again.");
}

void AccessMode::help()
{
    QWidget *window = currentWindow();
    QStringList lines{screenTitle(window ? window : m_first.data())};
    if (window == m_first)
        lines << cartSummary();
    lines << keysGuide();
    say(sentences(lines), SpeechKind::Key);
}

void AccessMode::warnReset(int seconds)
{
    if (!m_state.on || m_warned)
        return;
    m_warned = true;
    say(english()
            ? QStringLiteral("The kiosk returns to the start in %1 seconds. Press any key to go on.").arg(seconds)
            : QStringLiteral("%1초 뒤에 처음 화면으로 돌아갑니다. 계속하시려면 아무 키나 누르세요.").arg(seconds));
}

// A key acts on the screen as it is laid out: a look still waiting to be laid on (controls a
// window has just drawn) is laid on first, so the places said are those the customer meets.
void AccessMode::flushLooks()
{
    if (m_pendingLook.isEmpty() || m_applying)
        return;
    const QList<QPointer<QWidget>> pending = std::exchange(m_pendingLook, {});
    for (const QPointer<QWidget> &w : pending)
        if (w && w->isVisible())
            applyLook(w);
}

void AccessMode::act(AccessAction a)
{
    flushLooks();
    keepFocus(false); // a focus whose control is gone lands first; the key says where it goes
    m_removal = Removal();
    switch (a) {
    case AccessAction::Up:
    case AccessAction::Left: move(-1); break;
    case AccessAction::Down:
    case AccessAction::Right: move(+1); break;
    case AccessAction::Ok: {
        QWidget *window = currentWindow();
        QPointer<QWidget> w = m_focus.value(window).data();
        if (!w || !controls(window).contains(w.data())) {
            move(+1);
            break;
        }
        const QString name = nameOf(w);
        QPointer<QWidget> pressedIn = window;
        const QHash<QWidget *, QString> shown = window == m_first ? QHash<QWidget *, QString>() : spokenLabels(window);
        m_removal = Removal();
        m_backFrom = w->property("accessBack").toBool() ? window : nullptr;
        m_backPending = false;
        if (QWidget *line = lineOf(w)) {
            const QList<QWidget *> lines = linesIn(controls(window));
            m_removal = Removal{window, int(lines.indexOf(line)), int(lines.size()), false};
        }
        press(w);
        // what the touch changed is read once its own events have run
        QTimer::singleShot(0, this, [this, w, name, pressedIn, shown] {
            if (!m_state.on)
                return;
            QWidget *window = currentWindow();
            sayCartIfChanged();
            if (!window || window != pressedIn)
                return; // another window came or went: its show or hide speaks for it
            if (window != m_first) {
                // a dialog that stays: what its words now say (a number typed, a count, the
                // next step's guide), else the pressed control if its own name changed
                QList<QWidget *> news;
                for (QWidget *l : wordsOf(window))
                    if (shown.value(l) != nameOf(l))
                        news << l;
                QStringList changed = unsaid(news, {});
                if (changed.isEmpty() && w && controls(window).contains(w.data()) && nameOf(w) != name)
                    changed << nameOf(w);
                if (!changed.isEmpty())
                    say(sentences(changed), SpeechKind::Changed);
            }
            refocus(false);
            if (std::exchange(m_removal.landed, false))
                if (QWidget *f = m_focus.value(window).data()) {
                    const QList<QWidget *> list = controls(window);
                    say(describe(f, int(list.indexOf(f)), int(list.size())), SpeechKind::Focus);
                }
        });
        break;
    }
    case AccessAction::Back:
        if (currentWindow() == m_first)
            leave();
        else
            say(words("이 화면의 취소 또는 닫기 버튼을 누르세요.", "Press this screen's cancel or close button."),
                SpeechKind::Key);
        break;
    case AccessAction::Help:
    case AccessAction::Start: help(); break;
    case AccessAction::Repeat:
        if (!m_last.isEmpty())
            m_speaker->say(m_last, m_lastEnglish, SpeechKind::Key);
        break;
    case AccessAction::VolumeUp:
    case AccessAction::VolumeDown:
        m_state.volume = qBound(0.1, m_state.volume + (a == AccessAction::VolumeUp ? 0.1 : -0.1), 1.0);
        m_speaker->setVolume(m_state.volume);
        say(english() ? QStringLiteral("Volume %1").arg(qRound(m_state.volume * 10))
                      : QStringLiteral("소리 %1").arg(spoken::sinoKorean(qRound(m_state.volume * 10))),
            SpeechKind::Key);
        break;
    case AccessAction::Speed:
        m_speedStep = (m_speedStep + 1) % 4;
        m_state.rate = kSpeeds[m_speedStep];
        m_speaker->setRate(m_state.rate);
        say(words("말 빠르기 ", "Speech speed ") + words(kSpeedKo[m_speedStep], kSpeedEn[m_speedStep]),
            SpeechKind::Key);
        break;
    case AccessAction::None: break;
    }
}

bool AccessMode::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Show && watched->isWidgetType())
        refreshAccessibleControl(static_cast<QWidget *>(watched));
    switch (e->type()) {
    case QEvent::KeyPress: {
        const AccessAction a = m_keys.action(static_cast<QKeyEvent *>(e)->key());
        if (a == AccessAction::None)
            return false;
        if (!m_state.on) {
            // outside the mode the keypad's start and help keys start it, on the first screen
            // or another customer screen (not OK: a barcode scanner ends each code with Enter)
            if ((a == AccessAction::Start || a == AccessAction::Help) && available() && m_first
                && customerScreen(currentWindow()) && !static_cast<QKeyEvent *>(e)->isAutoRepeat()) {
                TimeOutReset();
                enter();
                return true;
            }
            return false;
        }
        TimeOutReset();
        m_warned = false;
        act(a);
        emit keyHandled();
        return true;
    }
    case QEvent::KeyRelease:
        return m_state.on && m_keys.action(static_cast<QKeyEvent *>(e)->key()) != AccessAction::None;
    case QEvent::WindowActivate: {
        // On a busy machine a window can come to the front after the turn its show asked for:
        // one not yet met is met once it is in front, as long after as a show's own turn (so
        // that, in front in time, its show's turn meets it first, its words laid out).
        auto *w = qobject_cast<QWidget *>(watched);
        if (m_state.on && w && w->isWindow() && w != m_frame && !w->property("accessAnnounced").toBool())
            QTimer::singleShot(30, this, [this, w = QPointer<QWidget>(w)] {
                if (m_state.on && w && w == currentWindow() && !w->property("accessAnnounced").toBool())
                    refocus(true);
            });
        break;
    }
    case QEvent::Show:
    case QEvent::Hide: {
        auto *w = qobject_cast<QWidget *>(watched);
        if (!m_state.on || !w || w == m_frame || m_applying)
            break;
        if (!w->isWindow()) {
            if (e->type() == QEvent::Show && m_layout.applied(w->window()) && !w->property("accessOwn").toBool()
                && !w->inherits("FocusFrame"))
                lookLater(w->window());
            break;
        }
        const bool shown = e->type() == QEvent::Show;
        if (!shown && m_backFrom == w) {
            m_backFrom = nullptr;
            m_backPending = true; // left by its way back: the window in front is named
        }
        if (shown && w->inherits("TfmCOMPLETE_01"))
            m_orderDone = true; // the completion screen: the order is over
        if (shown) {
            applyLook(w);
            lookLater(w); // again once the window's own show has run (it may place itself, fill in words)
        } else if (w != m_first) {
            m_layout.restore(w);
            // a dialog opened again starts on its first choice, never on the key that left it
            m_focus.remove(w);
            m_focusName.remove(w);
            m_known.remove(w);
        }
        QTimer::singleShot(shown ? 30 : 0, this, [this, shown] {
            if (!m_state.on)
                return;
            sayCartIfChanged();
            refocus(shown);
        });
        break;
    }
    default: break;
    }
    return false;
}
