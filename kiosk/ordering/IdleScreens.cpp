/*
 * Holds the two idle dialogs. TfmPIC_PLAY lists the download folder's pictures on first show, then
 * a one-second timer drives an idle::SlideClock. The clock blinks the touch hint and names the
 * picture to load. TfmMOVIE_PLAY sets its background and movie area on each show and starts the
 * movie one second later. A second timer then rewinds the movie each time it reaches the end. In
 * both dialogs a touch accepts the dialog; the movie one also stops playback first.
 */
#include "ordering/IdleScreens.h"

#include "core/settings/KioskSettings.h"
#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"
#include "ordering/OrderingState.h"
#include "core/widgets/ScreenWidgets.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QUrl>
#include <QVideoWidget>

namespace {
// The folder and the movie file are found through Paths::findFile. The background picture joins
// this name directly.
const QString kDownload = QStringLiteral("K_DownLoad");

// Frameless, it covers the whole 1080x1920 screen from the origin in one solid colour.
void fullScreenDialog(QDialog *d, const QColor &colour)
{
    d->setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
    d->setFixedSize(screen::kWidth, screen::kHeight);
    d->move(0, 0);
    QPalette pal = d->palette();
    pal.setColor(QPalette::Window, colour);
    d->setPalette(pal);
    d->setAutoFillBackground(true);
}
} // namespace

TfmPIC_PLAY::TfmPIC_PLAY(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("fmPIC_PLAY"));
    fullScreenDialog(this, Qt::white);
    Image1 = new ClickLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, screen::kWidth, screen::kHeight);
    // The slide fills the dialog, so its click takes most touches.
    connect(Image1, &ClickLabel::clicked, this, &QDialog::accept);
    Image2 = new ClickLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(112, 520, 829, 828);
    Image2->setPicture(loadPicture(QStringLiteral("image/TOUCH_HINT.png"), QStringLiteral("TfmPIC_PLAY")),
                       QStringLiteral("화면을 터치해 주세요\nTouch the screen"));
    // Starts hidden; each tick of the clock decides whether it shows.
    Image2->hide();
    connect(Image2, &ClickLabel::clicked, this, &QDialog::accept);
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TfmPIC_PLAY::Timer1Timer);
}

void TfmPIC_PLAY::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The folder is read only while the timer is stopped and no list is held, so a later show
    // keeps the running show. An empty folder is read again on the next show.
    if (!Timer1.isActive() && sl_img_List.isEmpty())
        FormShow();
}

void TfmPIC_PLAY::FormShow()
{
    const QString folder = Paths::findFile(kDownload);
    // Failing to create the folder is only logged; the listing below then yields no pictures.
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        SetErrorLog(QStringLiteral("PIC_PLAY: cannot create ") + folder);
    sl_img_List = idle::pictureList(folder);
    img_Count = int(sl_img_List.size());
    // A fresh clock starts the count from slide 0 for the new list.
    m_clock = idle::SlideClock(img_Count);
    Timer1.start();
}

void TfmPIC_PLAY::Timer1Timer()
{
    const idle::SlideClock::Tick t = m_clock.tick();
    Image2->setVisible(t.hintVisible);
    // −1 means nothing to load on this tick; an index outside the list is ignored too.
    if (t.load < 0 || t.load >= img_Count)
        return;
    const QString path = sl_img_List.at(t.load);
    QImageReader reader(path);
    // Reading by content lets a file with a wrong extension still load.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        // the previous slide stays for these ten seconds
        SetErrorLog(QStringLiteral("%1:%2:%3").arg(t.load).arg(path, reader.errorString()));
        return;
    }
    Image1->setPicture(QPixmap::fromImage(image));
    // Updated only when the picture decoded.
    shownIndex = t.load;
}

void TfmPIC_PLAY::mouseReleaseEvent(QMouseEvent *event)
{
    // Reached for releases that no child label took.
    accept();
    QDialog::mouseReleaseEvent(event);
}

TfmMOVIE_PLAY::TfmMOVIE_PLAY(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("fmMOVIE_PLAY"));
    fullScreenDialog(this, Qt::black);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, screen::kWidth, screen::kHeight);
    Image1 = new ClickLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(Panel1->rect());
    // A click on the background picture ends the dialog the same way as one on the movie.
    connect(Image1, &ClickLabel::clicked, this, &TfmMOVIE_PLAY::touched);
    Ole = new QVideoWidget(Panel1);
    Ole->setObjectName(QStringLiteral("Ole"));
    Ole->setGeometry(28, 660, 1024, 600);
    Ole->setAspectRatioMode(Qt::IgnoreAspectRatio);
    // The filter turns a release on the movie area or the panel into touched.
    Ole->installEventFilter(this);
    Panel1->installEventFilter(this);
    MP = new QMediaPlayer(this);
    MP->setVideoOutput(Ole);
    connect(MP, &QMediaPlayer::errorOccurred, this,
            [](QMediaPlayer::Error, const QString &text) { SetErrorLog(QStringLiteral("MOVIE_PLAY: ") + text); });
    Timer1.setInterval(1000);
    // Single shot: the movie starts once, a second after each show.
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &TfmMOVIE_PLAY::Timer1Timer);
    Timer2.setInterval(1000);
    connect(&Timer2, &QTimer::timeout, this, &TfmMOVIE_PLAY::Timer2Timer);
}

void TfmMOVIE_PLAY::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfmMOVIE_PLAY::FormShow()
{
    const TKioskSettings &k = kioskSettings();
    Timer1.start();
    const QString background = k.WaitDisplayString[2];
    // Without a named, existing background, Image1 keeps whatever it showed before.
    if (!background.isEmpty() && pictureExists(kDownload + QLatin1Char('/') + background))
        Image1->setPicture(loadPicture(kDownload + QLatin1Char('/') + background, QStringLiteral("MOVIE_PLAY")));
    // An x or y of 0 centres the area on the screen.
    Ole->setGeometry(idle::movieRect(k.WaitDisplayX, k.WaitDisplayY, k.WaitDisplayW, k.WaitDisplayH));
}

void TfmMOVIE_PLAY::Timer1Timer()
{
    Timer1.stop();
    const QString name = kioskSettings().KIOSK_MOVIE_FILE_NAME;
    // With no movie named, Timer2 never starts and only the background shows.
    if (name.isEmpty())
        return;
    const QString path = Paths::findFile(kDownload + QLatin1Char('/') + name);
    if (!QFileInfo::exists(path)) {
        SetErrorLog(QStringLiteral("MOVIE_PLAY: movie missing: ") + path);
        return;
    }
    MP->setSource(QUrl::fromLocalFile(path));
    MP->play();
    Timer2.start();
}

void TfmMOVIE_PLAY::Timer2Timer()
{
    // duration stays 0 until the media is known, so nothing loops before then. Polling each second
    // leaves up to a second at the end before the rewind.
    if (MP->duration() > 0 && MP->position() >= MP->duration()) {
        MP->setPosition(0);
        MP->play();
    }
}

bool TfmMOVIE_PLAY::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == Ole || watched == Panel1) && event->type() == QEvent::MouseButtonRelease) {
        touched();
        // The release is consumed so it reaches no other handler.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfmMOVIE_PLAY::touched()
{
    // The loop timer stops first so it cannot start the player again after the stop below.
    Timer2.stop();
    MP->stop();
    accept();
}
