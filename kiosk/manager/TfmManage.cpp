/*
 * Builds the manager menu: eight picture tiles and three corner buttons, each passing its touch to
 * an IManagerScreens implementation that opens the matching screen. FormActivate runs after a
 * screen returns, on every show and whenever the window becomes active again. It recomputes the
 * menu from the business day, today's date and the kiosk's sale type through managerMenuState,
 * then updates tile enabling and visibility, tile pictures, the state line and the count of
 * unsettled payments. Without a screens object, a default one is made whose opens do nothing and
 * whose count is zero.
 */
#include "manager/TfmManage.h"

#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"
#include "manager/ManagerMenuState.h"
#include "manager/ManagerScreens.h"
#include "core/widgets/ScreenWidgets.h"

#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QPushButton>

namespace {
// One tile of the layout. The constructor pairs kTiles by position with Image3..Image10, so
// reordering the entries moves tiles onto other handlers.
struct TileSpec
{
    const char *name;
    QRect rect;
    const char *picture;
    const char *caption; // shown when the picture is missing
};
// Six tiles in one column, two pre-order tiles side by side below them.
// clang-format off
const TileSpec kTiles[] = {
    {"Image3", {280, 426, 525, 148}, "image\\K_BTN_M1.png", "업무개시"},
    {"Image4", {280, 602, 525, 148}, "image\\K_BTN_M2.png", "업무마감"},
    {"Image5", {280, 786, 525, 148}, "image\\K_BTN_M4.png", "매출조회"},
    {"Image6", {280, 962, 525, 148}, "image\\K_BTN_M5.png", "현금 입출금"},
    {"Image7", {280, 1138, 525, 148}, "image\\K_BTN_M6.png", "품절관리"},
    {"Image8", {280, 1314, 525, 148}, "image\\K_BTN_M7.png", "잔액배출"},
    {"Image9", {280, 1490, 246, 148}, "image\\K_BTN_M8.png", "예약주문"},
    {"Image10", {559, 1490, 246, 148}, "image\\K_BTN_M9.png", "예약결제"},
};
// clang-format on

QPushButton *cornerButton(QWidget *parent, const QString &name, const QRect &r, const QString &glyph,
                          const QString &caption)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setGeometry(r);
    b->setFocusPolicy(Qt::NoFocus);
    // An empty glyph skips the file lookup and goes straight to the caption. This is how
    // btnPayChecks gets text only, with nothing logged.
    const QString path = glyph.isEmpty() ? QString() : Paths::findFile(pictureInLanguage(glyph, storeLanguage()));
    QFont f = b->font();
    f.setPointSize(20);
    f.setBold(true);
    b->setFont(f);
    // A found path and an existing file are both required. Otherwise the caption is shown, and the
    // miss is logged when a glyph was named.
    if (!path.isEmpty() && QFile::exists(path)) {
        b->setIcon(QIcon(path));
        // The icon is inset 6 px on each side, so a 180x152 button shows a 168x140 icon.
        b->setIconSize(r.size() - QSize(12, 12));
    } else {
        if (!glyph.isEmpty())
            SetErrorLog(QStringLiteral("manager menu: picture missing: ") + glyph);
        b->setText(caption);
    }
    return b;
}
} // namespace

TfmManage::TfmManage(QWidget *parent, std::shared_ptr<IManagerScreens> screens)
    : TfmMNG_STD(parent)
    , m_screens(screens ? std::move(screens) : std::make_shared<IManagerScreens>())
{
    setObjectName(QStringLiteral("fmManage"));
    Label3->setText(QStringLiteral("관리화면"));
    ClickLabel **tiles[] = {&Image3, &Image4, &Image5, &Image6, &Image7, &Image8, &Image9, &Image10};
    // tiles and kTiles must keep the same length and order, and 8 is their shared count.
    for (int i = 0; i < 8; ++i) {
        *tiles[i] = tile(QString::fromLatin1(kTiles[i].name), kTiles[i].rect, QString::fromUtf8(kTiles[i].caption));
        // The picture property starts empty, so this first call loads the picture rather than
        // returning early.
        setTilePicture(*tiles[i], QString::fromLatin1(kTiles[i].picture));
    }
    Panel3 = new QLabel(QStringLiteral("사용자"), this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(48, 290, 1001, 64);
    Panel3->setAlignment(Qt::AlignCenter);
    Panel3->setStyleSheet(
        QStringLiteral("QLabel#Panel3 { background:#24415f; color:white; border:1px solid #8a8f99; }"));
    QFont pf = Panel3->font();
    pf.setPointSize(22);
    pf.setBold(true);
    Panel3->setFont(pf);

    BitBtn7 = cornerButton(this, QStringLiteral("BitBtn7"), {48, 1696, 180, 152},
                           QStringLiteral("image\\K_BTN_ENV.bmp"), QStringLiteral("환경설정"));
    BitBtn1 = cornerButton(this, QStringLiteral("BitBtn1"), {853, 1696, 180, 152},
                           QStringLiteral("image\\K_BTN_EXIT.bmp"), QStringLiteral("종료"));

    // A tile whose screen is not there is disabled and says so on its face.
    const std::pair<ClickLabel *, ManagerTile> missing[] = {{Image8, ManagerTile::ManualDispense},
                                                            {Image10, ManagerTile::PreorderPayment}};
    // hasScreen returns true by default, so reason labels appear only when an implementation
    // reports a screen missing. Otherwise Image8Reason and Image10Reason stay null.
    for (const auto &[t, which] : missing) {
        if (m_screens->hasScreen(which))
            continue;
        t->setEnabled(false);
        auto *reason = new QLabel(this);
        reason->setObjectName(t->objectName() + QStringLiteral("Reason"));
        reason->setText(QStringLiteral("준비 중: 사용할 수 없습니다"));
        reason->setAlignment(Qt::AlignCenter);
        reason->setWordWrap(true);
        // a strip along the tile's foot, below its word
        reason->setGeometry(t->x(), t->y() + t->height() - 38, t->width(), 38);
        reason->setStyleSheet(
            QStringLiteral("QLabel#%1 { background:rgba(20,20,20,210); color:#ffd24a; }").arg(reason->objectName()));
        QFont f = reason->font();
        f.setPointSize(t->width() < 300 ? 11 : 14);
        f.setBold(true);
        reason->setFont(f);
        (t == Image8 ? Image8Reason : Image10Reason) = reason;
    }
    connect(Image3, &ClickLabel::clicked, this, &TfmManage::BitBtn5Click);
    connect(Image4, &ClickLabel::clicked, this, &TfmManage::BitBtn3Click);
    // These tiles do not call FormActivate themselves. They rely on changeEvent refreshing the
    // menu once this window is active again.
    connect(Image5, &ClickLabel::clicked, this, [this] { m_screens->openSales(this); });
    connect(Image6, &ClickLabel::clicked, this, [this] { m_screens->openCashInOut(this); });
    connect(Image7, &ClickLabel::clicked, this, [this] { m_screens->openSoldOut(this); });
    connect(Image8, &ClickLabel::clicked, this, [this] { m_screens->openManualDispense(this); });
    connect(Image9, &ClickLabel::clicked, this, [this] { m_screens->openPreorder(this); });
    connect(Image10, &ClickLabel::clicked, this, [this] { m_screens->openPreorderPayment(this); });
    btnPayChecks = cornerButton(this, QStringLiteral("btnPayChecks"), {450, 1696, 180, 152}, QString(),
                                QStringLiteral("결제확인"));
    connect(btnPayChecks, &QPushButton::clicked, this, [this] {
        m_screens->openUnsettledPayments(this);
        // Refreshes right away so the count on the button reflects what was just settled.
        FormActivate();
    });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { m_screens->openSettings(this); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { m_screens->openExit(this); });
    FormActivate();
}

ClickLabel *TfmManage::tile(const QString &name, const QRect &r, const QString &caption)
{
    auto *t = new ClickLabel(this);
    t->setObjectName(name);
    t->setGeometry(r);
    // The caption is kept as a property so setTilePicture can fall back to it when a picture fails
    // to load.
    t->setProperty("caption", caption);
    QFont f = t->font();
    f.setPointSize(24);
    f.setBold(true);
    t->setFont(f);
    return t;
}

void TfmManage::setTilePicture(ClickLabel *tile, const QString &relative)
{
    // Returns early when the same picture is already set, so FormActivate can call this on every
    // activation without reloading or re-logging a missing file.
    if (tile->property("picture").toString() == relative)
        return;
    tile->setProperty("picture", relative);
    const QPixmap pixmap(Paths::findFile(pictureInLanguage(relative, storeLanguage())));
    if (pixmap.isNull())
        SetErrorLog(QStringLiteral("manager menu: picture missing: ") + relative);
    tile->setPicture(pixmap, tile->property("caption").toString());
}

void TfmManage::showEvent(QShowEvent *event)
{
    TfmMNG_STD::showEvent(event);
    // FormShow runs on the first show only, while FormActivate runs on every show.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    FormActivate();
}

void TfmManage::changeEvent(QEvent *event)
{
    TfmMNG_STD::changeEvent(event);
    // Refreshes whenever this window gains activation, for example when a modal screen opened from
    // it closes.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfmManage::FormShow()
{
    // An empty language entry keeps the Korean title set in the constructor. The reason strips
    // keep their fixed text the same way.
    if (!storeLang().sDSP_ARRAY_LABEL[DSP_LABEL_MANAGER_TITLE].isEmpty())
        Label3->setText(storeLang().sDSP_ARRAY_LABEL[DSP_LABEL_MANAGER_TITLE]);
    for (QLabel *reason : {Image8Reason, Image10Reason})
        if (reason && !storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_NOT_AVAILABLE_YET].isEmpty())
            reason->setText(storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_NOT_AVAILABLE_YET]);
}

void TfmManage::FormActivate()
{
    const TBusinessDay &day = businessDay();
    const ManagerMenuState s = managerMenuState(day.OpenStatus, day.SALEORIGIN, day.CloseDate, Clock::now().date(),
                                                kioskSettings().KIOSK_Sale_TYPE);
    Image3->setEnabled(s.openingEnabled);
    setTilePicture(Image3, s.openingPicture);
    Image4->setProperty("Tag", s.closeTag);
    Image4->setEnabled(s.closeEnabled);
    setTilePicture(Image4, s.closePicture);
    // Keep leaves the state line untouched. Any other value rebuilds the line from the sale origin
    // and close date.
    if (s.stateText != ManagerMenuState::StateText::Keep)
        Panel3->setText(managerStateText(s.stateText, day.SALEORIGIN, day.CloseDate));
    Image9->setVisible(s.preorderVisible);
    Image10->setVisible(s.preorderVisible);
    const int waiting = m_screens->unsettledPayments();
    const QString caption = storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_PAYMENT_CHECKS].isEmpty()
                                ? QStringLiteral("결제확인")
                                : storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_PAYMENT_CHECKS];
    // Example: with 3 payments waiting, the button shows the caption over "3" on a red background.
    // At 0 the style sheet is cleared back to the default look.
    btnPayChecks->setText(caption + QStringLiteral("\n%1").arg(waiting));
    btnPayChecks->setStyleSheet(
        waiting > 0 ? QStringLiteral("QPushButton#btnPayChecks { background:#c0392b; color:white; }") : QString());
    // The reason strip is a sibling of the tile, not a child, so it must be hidden with the tile
    // or it would stay on screen by itself.
    if (Image10Reason)
        Image10Reason->setVisible(s.preorderVisible);
}

void TfmManage::BitBtn5Click()
{
    m_screens->openDayOpening(this);
    // Refreshed at once so the tiles show the day state that the opening screen left.
    FormActivate();
}

void TfmManage::BitBtn3Click()
{
    // A Tag of 1 from managerMenuState turns the close tile into undoing the last close. Any other
    // value opens day close.
    if (Image4->property("Tag").toInt() == 1)
        m_screens->undoLastClose(this);
    else
        m_screens->openDayClose(this);
    FormActivate();
}
