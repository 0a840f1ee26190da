/*
 * Builds a frameless 600×200 exit dialog with a background picture and five clickable tiles in one
 * row, each captioned in the store's language and wired to one action. Log off, power off and
 * restart all pass through endSession, which asks for confirmation, asks the companion programs to
 * end, logs the command and starts it detached. Quit calls the replaceable quitKiosk, and Close
 * only rejects the dialog. The constructor calls FormCreate once, after the tiles exist, to load
 * the session commands and the background.
 */
#include "manager/Tfrexit.h"

#include "core/settings/Settings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/widgets/MessageBox.h"
#include "core/runtime/Paths.h"
#include "core/widgets/ScreenWidgets.h"
#include "platform/Processes.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>

TSessionCommands TSessionCommands::fromSettings(const TSettings &s)
{
    TSessionCommands c;
    c.logoff = s.LogoffCommand;
    c.poweroff = s.PoweroffCommand;
    c.restart = s.RestartCommand;
    return c;
}

void closeCompanionPrograms(int timeoutMs)
{
    for (const char *name : kCompanionPrograms) {
        // Only a positive result from askToEnd is logged, together with that number; any other
        // result passes silently.
        const int asked = Processes::askToEnd(QString::fromLatin1(name), timeoutMs);
        if (asked > 0)
            SetErrorLog(QStringLiteral("companion closed: %1 (%2)").arg(QString::fromLatin1(name)).arg(asked));
    }
}

Tfrexit::Tfrexit(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("frexit"));
    setFixedSize(600, 200);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rect());
    Image1->setScaledContents(true);

    const struct
    {
        ClickLabel **image;
        const char *name;
        const char *caption, *english;
    } buttons[] = {
        {&Image2, "Image2", "로그오프", "Log off"}, {&Image3, "Image3", "전원끄기", "Power off"},
        {&Image4, "Image4", "재시작", "Restart"},   {&Image5, "Image5", "프로그램종료", "Quit"},
        {&Image6, "Image6", "닫기", "Close"},
    };
    // Tiles are 108 px wide and 118 px apart, so they start at x = 10, 128, 246, 364 and 482, and
    // the last one ends at 590, inside the 600 px dialog.
    int x = 10;
    for (const auto &b : buttons) {
        auto *l = new ClickLabel(this);
        l->setObjectName(QLatin1String(b.name));
        l->setGeometry(x, 60, 108, 108);
        const QString caption = Words::store().word(b.caption, b.english);
        l->setPicture(QPixmap(), caption);
        // the drawn face's words keep 10 px off its edges on one line ("프로그램종료" included)
        QFont f = l->font();
        f.setBold(true);
        // Tries sizes from 20 px down until the bold caption fits in the tile width minus 20 (88
        // px). If nothing down to 15 px fits, the loop exits with px at 14, a size that was never
        // measured.
        int px = 20;
        for (; px > 14; --px) {
            f.setPixelSize(px);
            if (QFontMetrics(f).horizontalAdvance(caption) <= l->width() - 20)
                break;
        }
        l->setWordWrap(false);
        // The chosen size reaches the label only through this text replacement, so it applies only
        // when the style sheet contains exactly "font-size:20px;".
        l->setStyleSheet(
            l->styleSheet().replace(QStringLiteral("font-size:20px;"), QStringLiteral("font-size:%1px;").arg(px)));
        *b.image = l;
        x += 118;
    }
    connect(Image2, &ClickLabel::clicked, this, [this] { SpeedButton2Click(false); });
    connect(Image3, &ClickLabel::clicked, this, [this] { SpeedButton2Click(true); });
    connect(Image4, &ClickLabel::clicked, this, &Tfrexit::SpeedButton3Click);
    connect(Image5, &ClickLabel::clicked, this, &Tfrexit::SpeedButton4Click);
    connect(Image6, &ClickLabel::clicked, this, &Tfrexit::SpeedButton5Click);
    FormCreate();
    // Centres the dialog over the parent's geometry; without a parent it keeps its default
    // position.
    if (parent)
        move(parent->geometry().center() - rect().center());
}

void Tfrexit::FormCreate()
{
    commands = TSessionCommands::fromSettings(settings());
    const QPixmap back(Paths::findFile(pictureInLanguage(QStringLiteral("image/PG00B.jpg"), storeLanguage())));
    if (!back.isNull())
        Image1->setPixmap(back); // a missing picture leaves the background empty
}

void Tfrexit::QCoreApplicationExit()
{
    QCoreApplication::exit(0);
}

void Tfrexit::endSession(const QString &question, const QString &command)
{
    // Any answer other than Yes, including closing the box, returns before anything is closed or
    // run.
    if (plainMessageBox(QMessageBox::Question, QStringLiteral("BRIOLA_K"), question, QMessageBox::Yes | QMessageBox::No,
                        this)
        != QMessageBox::Yes)
        return;
    // The companions are asked to end before the command starts, each with a wait of up to
    // companionTimeoutMs.
    closeCompanionPrograms(companionTimeoutMs);
    SetErrorLog(QStringLiteral("session command: ") + command);
    // A start failure is only logged, and the dialog stays open.
    if (!Processes::runDetached(command))
        SetErrorLog(QStringLiteral("session command could not be started"));
}

void Tfrexit::SpeedButton2Click(bool powerOff)
{
    endSession(Words::store().word("종료 하시겠습니까?", "End the session?"),
               powerOff ? commands.poweroff : commands.logoff);
}

void Tfrexit::SpeedButton3Click()
{
    endSession(Words::store().word("시스템을 재시작 하시겠습니까?", "Restart the system?"), commands.restart);
}

void Tfrexit::SpeedButton4Click()
{
    SetErrorLog(QStringLiteral("kiosk quit from the exit dialog"));
    // Quitting has no confirmation step, unlike the three session commands.
    quitKiosk();
}

void Tfrexit::SpeedButton5Click()
{
    reject();
}
