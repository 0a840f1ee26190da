#include "Finger.h"

#include "Visibility.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

bool fingerTouchAt(QWidget *w, const QPoint &local, std::source_location where)
{
    if (const ::testing::AssertionResult reached = customerCanTouchAt(w, local); !reached) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "a finger cannot touch it: " << reached.message();
        return false;
    }
    QTest::mouseClick(w, Qt::LeftButton, {}, local);
    return true;
}

bool fingerTouch(QWidget *w, std::source_location where)
{
    if (!w) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "no widget to touch (null pointer)";
        return false;
    }
    return fingerTouchAt(w, w->rect().center(), where);
}
