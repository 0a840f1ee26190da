/*
 * Gives the manager menu its screens. Each open call builds the form on the stack with the
 * caller's widget as parent, runs it modally with exec() and frees it on return. The day-opening
 * and day-close forms also receive m_printer.
 */
#include "manager/ManagerScreens.h"

#include "manager/DayClose.h"
#include "manager/TfmMNG01_01.h"
#include "manager/TfmMNG01_02.h"
#include "manager/TfmMNG04.h"
#include "manager/TfmMNG_05.h"
#include "manager/TfmMNG_ENV.h"
#include "manager/Tfrexit.h"

void TManagerScreens::openDayOpening(QWidget *parent)
{
    TfmMNG01_01 screen(parent, m_printer);
    screen.exec();
}

void TManagerScreens::openDayClose(QWidget *parent)
{
    TfmMNG01_02 screen(parent, m_printer);
    screen.exec();
}

// The parent goes unused because SaleMoveCancel is called with no form of its own.
void TManagerScreens::undoLastClose(QWidget *)
{
    SaleMoveCancel();
}

void TManagerScreens::openCashInOut(QWidget *parent)
{
    TfmMNG04 screen(parent);
    screen.exec();
}

void TManagerScreens::openSoldOut(QWidget *parent)
{
    TfmMNG_05 screen(parent);
    screen.exec();
}

void TManagerScreens::openSettings(QWidget *parent)
{
    TfmMNG_ENV screen(parent);
    screen.exec();
}

void TManagerScreens::openExit(QWidget *parent)
{
    Tfrexit screen(parent);
    screen.exec();
}
