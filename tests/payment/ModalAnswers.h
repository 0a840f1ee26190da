#pragma once

#include "support/WaitUntil.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers each modal dialog once, as soon as it is the active one. The answer is queued, so
// the nested dialogs it opens run their own loops outside this timer's slot (a timer is not
// delivered again while its slot still runs).
class ModalAnswers : public QObject
{
public:
    std::function<void(QWidget *)> answer;
    explicit ModalAnswers(std::function<void(QWidget *)> a)
        : answer(std::move(a))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (w && m_clock.elapsed() > kGiveUpMs) { // a dialog that never ends fails the test, not hangs it
                if (auto *dialog = qobject_cast<QDialog *>(w))
                    dialog->done(-1);
                return;
            }
            if (!w || m_answered.contains(w))
                return;
            m_answered.insert(w);
            connect(w, &QObject::destroyed, this, [this, w] { m_answered.remove(w); });
            QTimer::singleShot(0, w, [this, w] { answer(w); });
        });
        m_timer.start(20);
        m_clock.start();
    }

private:
    static constexpr qint64 kGiveUpMs = kWaitLimit.count();
    QTimer m_timer;
    QElapsedTimer m_clock;
    QSet<QWidget *> m_answered;
};
