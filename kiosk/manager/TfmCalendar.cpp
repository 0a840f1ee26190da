/*
 * A frameless date picker whose year and month combo boxes steer a QCalendarWidget that has its
 * own navigation bar hidden. On each show, FormActivate(true) sets the combos to today, or to the
 * date written in the hidden DT1 as YYYYMMDD, and then turns the calendar to that page. A later
 * combo change calls FormActivate(false), which only turns the page. Touching any day closes the
 * dialog with mrOk.
 */
#include "manager/TfmCalendar.h"
#include "core/settings/Language.h"

#include "core/runtime/Clock.h"
#include "core/settings/KioskSettings.h"
#include "core/runtime/Paths.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>

namespace {
// Parses text as an integer and gives fallback when it is not one. An empty or garbled combo or
// DT1 part therefore falls back to today's value.
int numberOr(const QString &text, int fallback)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? n : fallback;
}
} // namespace

TfmCalendar::TfmCalendar(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("fmCalendar"));
    setFixedSize(498, 600);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rect());
    Image1->setScaledContents(true);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(30, 30, 200, 60);
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setGeometry(268, 30, 200, 60);
    // The month items are the bare numbers "1".."12", so an item's text doubles as the month that
    // numberOr reads.
    for (int m = 1; m <= 12; ++m)
        ComboBox2->addItem(QString::number(m));
    Cal = new QCalendarWidget(this);
    Cal->setObjectName(QStringLiteral("Cal"));
    Cal->setGeometry(30, 110, 438, 460);
    Cal->setFirstDayOfWeek(Qt::Sunday);
    Cal->setNavigationBarVisible(false);
    // the weekday names in the staff's language, as every other word of the manager screens
    Cal->setLocale(QLocale(storeLanguage() == 1 ? QLocale::English : QLocale::Korean));
    DT1 = new QLineEdit(this);
    DT1->setObjectName(QStringLiteral("DT1"));
    DT1->hide();

    // Both combos go to the same handler, which reads both texts, so a change to either one turns
    // the page.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TfmCalendar::ComboBox1Change);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TfmCalendar::ComboBox1Change);
    connect(Cal, &QCalendarWidget::clicked, this, &TfmCalendar::CalClick);
    FormCreate();
    if (parent)
        move(parent->geometry().center() - rect().center());
}

void TfmCalendar::FormCreate()
{
    // Blocked so that filling the list does not turn the calendar page through ComboBox1Change
    // while the dialog is still being built.
    const QSignalBlocker block(ComboBox1);
    const int thisYear = Clock::now().date().year();
    // Years run from 2002 up to the clock's current year. A DT1 year outside this range leaves the
    // non-editable combo on its previous item, because setCurrentText finds no match.
    for (int y = 2002; y <= thisYear; ++y)
        ComboBox1->addItem(QString::number(y));
    const QPixmap back(Paths::findFile(QStringLiteral("image/K_PS90M.jpg")));
    if (!back.isNull())
        Image1->setPixmap(back);
}

void TfmCalendar::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate(true);
}

void TfmCalendar::showPage(int year, int month)
{
    // Moving the page moves the picked date with it, keeping its day where the month allows.
    const QDate picked = Cal->selectedDate();
    const QDate first(year, month, 1);
    // A month of 0 or 13 makes this date invalid, and the page then stays as it was.
    if (!first.isValid())
        return;
    // Example: with 31 January picked, moving to February 2023 gives daysInMonth 28, so the
    // selection becomes 28 February 2023. With no valid selection the 1st is used.
    const int day = qMin(picked.isValid() ? picked.day() : 1, first.daysInMonth());
    Cal->setSelectedDate(QDate(year, month, day));
    Cal->setCurrentPage(year, month);
}

void TfmCalendar::FormActivate(bool asForm)
{
    const QDate today = Clock::now().date();
    if (asForm) {
        // Blocked so the setCurrentText calls below do not re-enter FormActivate(false) through
        // ComboBox1Change.
        const QSignalBlocker b1(ComboBox1), b2(ComboBox2);
        ComboBox1->setCurrentText(QString::number(today.year()));
        ComboBox2->setCurrentText(QString::number(today.month()));
        const QString dt = DT1->text();
        if (!dt.isEmpty()) {
            // Example: "20230415" gives 2023, 4 and 15. With "2023xx15" the month part does not
            // parse, so today's month is used with 2023 and 15.
            QDate d(numberOr(dt.mid(0, 4), today.year()), numberOr(dt.mid(4, 2), today.month()),
                    numberOr(dt.mid(6, 2), today.day()));
            // Example: "20230230" names no real day, so today is selected instead.
            if (!d.isValid())
                d = today;
            Cal->setSelectedDate(d);
            ComboBox1->setCurrentText(QString::number(d.year()));
            ComboBox2->setCurrentText(QString::number(d.month()));
        } else {
            Cal->setSelectedDate(today);
        }
    }
    // Both paths end here. The page follows the combos' texts, and uses today's year or month for
    // any text that cannot be read.
    showPage(numberOr(ComboBox1->currentText(), today.year()), numberOr(ComboBox2->currentText(), today.month()));
}

void TfmCalendar::ComboBox1Change()
{
    FormActivate(false);
}

void TfmCalendar::CalClick()
{
    // Any touched day accepts the dialog. The caller reads the date from Cal, since nothing is
    // passed back here.
    done(mrOk);
}
