/*
 * Runs the start-up loader in a 1080x1920 window. On its first show it either stays as a splash
 * screen whose status line others write, or reads Morvent.ini. If auto download is on and GMZNO is
 * set, Timer2 runs iniDownload. That step picks the server addresses, then receives master data
 * through a TMasterLink when the database is local, and reaches afterMaster either way.
 * afterMaster downloads pictures unless KIOSK_Sale_TYPE is 1, then starts Timer1, whose single
 * 3-second shot accepts the dialog. Between the long, blocking steps, letEventsRun pumps the event
 * loop so the status line and bar repaint.
 */
#include "core/widgets/TfmLoad.h"

#include "core/settings/IniFile.h"
#include "core/settings/KioskSettings.h"
#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"
#include "core/settings/Settings.h"
#include "core/loader/MasterLink.h"
#include "core/loader/StartupPrefetch.h"
#include "core/web/PictureDownloader.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TfmLoad::TfmLoad(QSqlDatabase db, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint)
    , m_db(db)
{
    setObjectName(QStringLiteral("fmLoad"));
    const TSettings &s = settings();
    setGeometry(s.bDebug == QLatin1String("1") ? 1920 : 0, 0, 1080, 1920);
    setStyleSheet(QStringLiteral("background: white;"));
    QFont f = font();
    f.setFamily(s.ApplicationFontName);
    setFont(f);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 1080, 1920);
    Image1->setScaledContents(true);
    // A null splash leaves Image1 empty on the white background.
    const QPixmap splash = loaderPicture();
    if (!splash.isNull())
        Image1->setPixmap(splash);

    lmsg = new QLabel(this);
    lmsg->setObjectName(QStringLiteral("lmsg"));
    lmsg->setGeometry(40, 1700, 1000, 60);
    lmsg->setAlignment(Qt::AlignCenter);
    lmsg->setWordWrap(true);
    QFont big = f;
    big.setPixelSize(32);
    lmsg->setFont(big);

    PB = new QProgressBar(this);
    PB->setObjectName(QStringLiteral("PB"));
    PB->setGeometry(40, 1780, 1000, 30);
    PB->setValue(0);

    Timer1.setSingleShot(true);
    Timer1.setInterval(3000);
    // Outside SplashMode, both FormShow and afterMaster end by starting Timer1, so this accept is
    // how the loader closes itself.
    connect(&Timer1, &QTimer::timeout, this, [this] {
        Timer1.stop();
        accept();
    });
    Timer2.setSingleShot(true);
    Timer2.setInterval(500);
    // The 500 ms wait returns to the event loop first, so the loader is painted before iniDownload
    // blocks it.
    connect(&Timer2, &QTimer::timeout, this, [this] {
        Timer2.stop();
        iniDownload();
    });
}

TfmLoad::~TfmLoad() = default;

namespace {
constexpr int kMaxCCodeChars = 32;

// The central server's company code goes into Morvent.ini and into web requests: only a
// short run of printable characters is taken.
bool acceptableCCode(const QString &code)
{
    // For example, a 33-character code, or one holding a control character, is refused.
    if (code.isEmpty() || code.size() > kMaxCCodeChars)
        return false;
    for (const QChar c : code)
        if (!c.isPrint())
            return false;
    return true;
}
} // namespace

void TfmLoad::storeNewCCode(const QString &code)
{
    // A refused code leaves C_CODE in memory and in the file as it was. The log gives only its
    // length, not its text.
    if (!acceptableCCode(code)) {
        SetErrorLog(QStringLiteral("C_CODE from the master server refused: %1 characters, not a printable code")
                        .arg(code.size()));
        return;
    }
    // Memory is updated before the file, so a failed write still leaves the new code in use for
    // this run, with only a log line.
    settings().C_CODE = code;
    IniFile ini = morventIni();
    if (!ini.writeString(QStringLiteral("ETC"), QStringLiteral("C_CODE"), code) || !ini.save())
        SetErrorLog(QStringLiteral("C_CODE not written to Morvent.ini"));
}

void TfmLoad::letEventsRun()
{
    // Being static lets it be handed to the link's view as a plain function pointer.
    QCoreApplication::processEvents();
}

void TfmLoad::setStatus(const QString &text)
{
    lmsg->setText(text);
}

void TfmLoad::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent comes again each time the window is shown, and m_shown keeps FormShow to the
    // first.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfmLoad::FormShow()
{
    // In splash mode no download runs and no timer starts, so whoever shows the loader must close
    // it.
    if (SplashMode) {
        PB->hide();
        // without the bar, its room holds the longer words of a start waiting for its store
        // (the attempt, and under it a paid customer's order being saved)
        lmsg->setGeometry(40, 1660, 1000, 180);
        return;
    }
    letEventsRun();
    const IniFile ini(Paths::findFile(QStringLiteral("Morvent.ini")));
    settings().GMZ = ini.readString(QStringLiteral("Morvent"), QStringLiteral("GMZNO"));
    useAutoDown = ini.readInteger(QStringLiteral("Morvent"), QStringLiteral("useAutoDown"), 0);
    // If useAutoDown is 0 or missing, or GMZNO is empty, Timer1 closes the loader after 3 seconds
    // without downloading anything.
    if (useAutoDown > 0 && !settings().GMZ.isEmpty())
        Timer2.start();
    else
        Timer1.start();
}

void TfmLoad::iniDownload()
{
    const TSettings &s = settings();
    const IniFile ini(Paths::findFile(QStringLiteral("Morvent.ini")));
    ServerChoice c;
    c.WEBPOSHOST = s.WEBPOSHOST;
    c.WEBPOSHOST1 = s.WEBPOSHOST1;
    c.WEBPOSHOST2 = s.WEBPOSHOST2;
    c.WEBPOSIP = ini.readString(QStringLiteral("Morvent"), QStringLiteral("WEBPOSIP"));
    c.WEBPOSIP1 = ini.readString(QStringLiteral("Morvent"), QStringLiteral("WEBPOSIP1"));
    c.WEBPOSIP2 = ini.readString(QStringLiteral("Morvent"), QStringLiteral("WEBPOSIP2"));
    c.WEBPOSIP1_DEFAULT = s.WEBPOSIP1_DEFAULT;
    c.WEBPOSIP2_DEFAULT = s.WEBPOSIP2_DEFAULT;
    // Each time chooseServerAddresses calls back, the status steps through three LOADING texts,
    // pumping events after each one.
    const QStringList ips = chooseServerAddresses(c, [this] {
        for (const char *t : {"LOADING.", "LOADING..", "LOADING..."}) {
            setStatus(QLatin1String(t));
            letEventsRun();
        }
    });
    // These indexes rely on chooseServerAddresses returning at least three addresses.
    WEBPOSIP = ips[0];
    WEBPOSIP1 = ips[1];
    WEBPOSIP2 = ips[2];
    setStatus(QStringLiteral("LOADING....."));
    letEventsRun();

    if (s.DBIP.trimmed() == QLatin1String("127.0.0.1"))
        MasterRecv();
    else
        afterMaster();
}

void TfmLoad::MasterRecv()
{
    SetErrorLog(QStringLiteral("MasterRecv-start"));
    TSettings &s = settings();
    // With useAutoDown 2, the company code in memory is replaced by the one in Morvent.ini's ETC
    // section before the request is built.
    if (useAutoDown == 2) {
        const IniFile ini(Paths::findFile(QStringLiteral("Morvent.ini")));
        s.C_CODE = ini.readString(QStringLiteral("ETC"), QStringLiteral("C_CODE"));
    }
    const QString request = buildMasterRequest(m_db, s.GMZ, useAutoDown, s.C_CODE);
    setStatus(QStringLiteral("LOADING......"));
    letEventsRun();
    SetErrorLog(request);

    // A link left from an earlier call is deleted before a new one is made.
    delete m_link;
    m_link = new TMasterLink(m_db, this);
    m_link->addresses = {WEBPOSIP, WEBPOSIP1, WEBPOSIP2};
    m_link->port = quint16(s.WEBPOSPORT);
    m_link->useAutoDown = useAutoDown;
    m_link->connectTimeoutMs = connectTimeoutMs;
    m_link->silenceTimeoutMs = silenceTimeoutMs;
    connect(m_link, &TMasterLink::statusText, this, [this](const QString &t) {
        setStatus(t);
        letEventsRun();
    });
    // Unlike the statusText signal above, this path does not pump events after setting the text.
    m_link->view.status = [this](const QString &t) { setStatus(t); };
    m_link->view.letEventsRun = &TfmLoad::letEventsRun;
    m_link->view.progressReset = [this](int maximum, bool show) {
        // A negative maximum is clamped to 0.
        PB->setMaximum(qMax(0, maximum));
        PB->setValue(0);
        PB->setVisible(show);
    };
    // Capped at the maximum, so more steps than announced leave the bar full.
    m_link->view.progressStep = [this] { PB->setValue(qMin(PB->maximum(), PB->value() + 1)); };
    m_link->view.progressPosition = [this] { return PB->value(); };
    m_link->view.newCCode = &storeNewCCode;
    // Whatever the outcome, the bar is hidden and loading goes on to afterMaster.
    connect(m_link, &TMasterLink::finished, this, [this](TMasterLink::Outcome) {
        PB->hide();
        afterMaster();
    });
    m_link->DatabaseConn(request);
}

void TfmLoad::afterMaster()
{
    // Sale type 1 skips the pictures and closes the loader.
    if (kioskSettings().KIOSK_Sale_TYPE == 1)
        Timer1.start();
    else
        DownLoad_KIOSK_IMG();
}

void TfmLoad::DownLoad_KIOSK_IMG()
{
    const TSettings &s = settings();
    WebServiceSettings web;
    web.WEBSVCURL = s.WEBSVCURL;
    web.GMZ = s.GMZ;
    web.C_CODE = s.C_CODE;
    web.bDebug = s.bDebug;
    web.useAutoDown = useAutoDown;
    PictureDownloader downloader(web);
    PictureStepView view;
    view.begin = [this](int count) {
        PB->setMaximum(count);
        PB->setValue(0);
        PB->show();
    };
    view.advance = [this] {
        PB->setValue(qMin(PB->maximum(), PB->value() + 1));
        letEventsRun();
    };
    view.status = [this](const QString &t) {
        setStatus(t);
        letEventsRun();
    };
    view.end = [this] { PB->hide(); };
    ::DownLoad_KIOSK_IMG(m_db, downloader, view);
    // Timer1 starts once the download call returns, closing the loader 3 seconds later.
    Timer1.start();
}
