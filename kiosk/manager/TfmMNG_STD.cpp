/*
 * Builds the shared 1080x1920 frameless frame of the manager forms: a black window with the
 * catalogue's back picture scaled over it, a date and time pair refreshed each second by Timer1, a
 * large title that derived forms replace, and an X label that closes the dialog with mrCancel. The
 * constructor wires the timer and the close label, then calls FormCreate, which starts the clock.
 */
#include "manager/TfmMNG_STD.h"

#include "core/runtime/Clock.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "core/widgets/ScreenWidgets.h"

#include <QLabel>

TfmMNG_STD::TfmMNG_STD(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint)
{
    markStaffWindow(this);
    setObjectName(QStringLiteral("fmMNG_STD"));
    setFixedSize(1080, 1920);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rect());
    Image1->setScaledContents(true);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(860, 60, 200, 40);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(860, 20, 200, 40);
    Label3 = new QLabel(QStringLiteral("관리화면"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(40, 20, 700, 80);
    // Title and clock readable from where staff stand.
    QFont titleFont = Label3->font();
    titleFont.setPointSize(28);
    titleFont.setBold(true);
    Label3->setFont(titleFont);
    QFont clockFont = Label1->font();
    clockFont.setPointSize(16);
    Label1->setFont(clockFont);
    Label2->setFont(clockFont);

    Image2 = new ClickLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(980, 120, 80, 80);
    Image2->setPicture(QPixmap(), QStringLiteral("X"));
    connect(Image2, &ClickLabel::clicked, this, [this] { Image2Click(); });

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // FormCreate is virtual but is called from the constructor, so this base version runs here
    // even for derived forms.
    FormCreate();
}

void TfmMNG_STD::FormCreate()
{
    move(0, 0);
    Timer1.start();
    QFont f = font();
    f.setFamily(settings().ApplicationFontName);
    setFont(f);
    // A missing background stays empty.
    const QImage &back = catalogue().img_BACK;
    if (!back.isNull())
        Image1->setPixmap(QPixmap::fromImage(back));
    // Called once right away so the date and time are filled before the first timeout, a second
    // later.
    Timer1Timer();
}

void TfmMNG_STD::Timer1Timer()
{
    const QDateTime now = Clock::now();
    Label2->setText(now.toString(QStringLiteral("yyyy/MM/dd")));
    Label1->setText(now.toString(QStringLiteral("HH:mm:ss")));
}

void TfmMNG_STD::Image2Click()
{
    done(mrCancel);
}
