/*
 * Builds a black, frameless pick list centred over its owner, with a title, a close key, an
 * optional countdown mark and a two-column list of captions and codes. The caller fills it with
 * addItem and may start Timer1. Touching a row stores that row's name and code and ends the dialog
 * with mrOK. The close key, or Timer1 running out, ends it with mrCancel. Each way out stops
 * Timer1 before done, so the countdown does not keep ticking on a closed list.
 */
#include "core/widgets/TfmLIST.h"

#include "core/settings/Language.h"
#include "core/widgets/ScreenWidgets.h"
#include "core/widgets/WrappedLines.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

TfmLIST::TfmLIST(QWidget *owner)
    : QDialog(owner, Qt::FramelessWindowHint | Qt::Dialog)
{
    // The words follow the owner's window language, so a list opened from a staff window reads in
    // the store's language.
    const Words words(windowLanguage(owner));
    setObjectName(QStringLiteral("fmLIST"));
    setFixedSize(616, 679);
    setStyleSheet(QStringLiteral("TfmLIST{background:black;}"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    Label3 = new QLabel(words.word("설정선택", "Choose"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(16, 10, 500, 60);
    Label3->setStyleSheet(QStringLiteral("color:white; font-weight:bold; font-size:32px;"));

    lCountdown = new QLabel(this);
    lCountdown->setObjectName(QStringLiteral("lCountdown"));
    lCountdown->setGeometry(452, 14, 70, 52);
    lCountdown->setAlignment(Qt::AlignCenter);
    lCountdown->setStyleSheet(QStringLiteral("color:black; background:#ffd24a; border-radius:10px; "
                                             "font-weight:bold; font-size:30px;"));
    lCountdown->hide();

    Image2 = new ClickLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(536, 6, 70, 70);
    Image2->setPicture(loadPicture(QStringLiteral("image/LIST_CLOSE.png"), QStringLiteral("TfmLIST")),
                       QStringLiteral("X"));
    Image2->setAccessibleName(words.word("닫기", "Close"));
    Image2->setProperty("accessBack", true); // by keys, the screen returned to is named
    connect(Image2, &ClickLabel::clicked, this, &TfmLIST::Image2Click);

    LV = new QTreeWidget(this);
    LV->setObjectName(QStringLiteral("LV"));
    LV->setGeometry(8, 84, 600, 587);
    LV->setColumnCount(2);
    LV->setHeaderLabels({words.word("구성명", "Name"), words.word("코드", "Code")});
    LV->setColumnWidth(0, 400);
    LV->setColumnWidth(1, 150);
    LV->setRootIsDecorated(false);
    LV->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV->header()->setSectionsClickable(false);
    LV->setWordWrap(true); // a long line goes on two, taller, never cut short with "..."
    LV->setItemDelegate(new WrappedLines(LV));
    QFont f = LV->font();
    f.setPixelSize(pixelsOfPoints(27));
    LV->setFont(f);
    LV->header()->setFont(f); // the headings as readable as the rows
    LV->setStyleSheet(
        QStringLiteral("QTreeWidget{background:white;} QTreeWidget::item{border:1px solid #ccc; padding:6px;}"));
    // A selection, not a click, ends the list, so a single touch on a row picks it.
    connect(LV, &QTreeWidget::itemSelectionChanged, this, &TfmLIST::LVSelectItem);

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TfmLIST::Timer1Timer);

    // Centres the list over the owner in global coordinates. For example, an owner 1080 wide gives
    // an x offset of (1080 - 616) / 2 = 232. Without an owner, Qt places it.
    if (owner)
        move(owner->mapToGlobal(QPoint((owner->width() - width()) / 2, (owner->height() - height()) / 2)));
}

void TfmLIST::addItem(const QString &caption, const QString &code)
{
    // LV owns the item, and rows appear in the order they were added.
    new QTreeWidgetItem(LV, {caption, code});
}

void TfmLIST::LVSelectItem()
{
    const QList<QTreeWidgetItem *> selected = LV->selectedItems();
    if (selected.isEmpty())
        return; // a row losing its selection changes nothing
    // With SelectRows the first selected item is a whole row: column 0 holds the caption and
    // column 1 the code.
    sName = selected.first()->text(0);
    sCode = selected.first()->text(1);
    Timer1.stop();
    done(mrOK);
}

void TfmLIST::Image2Click()
{
    Timer1.stop();
    done(mrCancel);
}

void TfmLIST::Timer1Timer()
{
    // timerTag starts at 0, so with timerSeconds 20 the mark shows 20 down to 0 over 21 one-second
    // ticks, and the 22nd tick cancels the list about 22 seconds after Timer1 starts.
    if (timerTag <= timerSeconds) {
        if (countdownApart) {
            // Narrowing the title to 430 wide keeps it clear of the countdown mark at x 452.
            Label3->setGeometry(16, 10, 430, 60);
            lCountdown->setText(QString::number(timerSeconds - timerTag));
            lCountdown->show();
        } else {
            // Otherwise the seconds left follow timerCaption in the title itself, replacing
            // whatever title was there.
            Label3->setText(timerCaption + QString::number(timerSeconds - timerTag));
        }
        ++timerTag;
        return;
    }
    Timer1.stop();
    done(mrCancel);
}
