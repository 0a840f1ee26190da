#pragma once

// The picture-taking steps shared by the screen renderers: let events run, grab a widget to
// <out>/<name>.png, touch a control, and script a modal dialog while it is up.
#include "core/widgets/ScreenWidgets.h"
#include "core/widgets/TopAtPoint.h"
#include "support/looks/TextLooks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>

namespace screenshots {

inline QString g_out;
inline int g_failures = 0;
inline bool g_expecting = false; // a withModal waits for the dialog now up

inline void settle(int ms = 150)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A picture of larger text ("...-access-ko-200") is checked as the screen tests check it: every
// text whole and at least the least readable size times the scale, every list line whole.
inline void checkLargeText(QWidget *w, const QString &name)
{
    static const QRegularExpression scaled(QStringLiteral("-access-[a-z]+-(\\d+)$"));
    const QRegularExpressionMatch m = scaled.match(name);
    if (!w || !m.hasMatch() || m.captured(1).toInt() <= 100)
        return;
    for (const QString &fault : textlooks::largeTextFaults(w->window(), 9.0 * m.captured(1).toInt() / 100.0)) {
        std::printf("screens: FAILED %s: %s\n", qPrintable(name), qPrintable(fault));
        ++g_failures;
    }
}

inline void shot(QWidget *w, const QString &name)
{
    settle();
    const QString path = g_out + QLatin1Char('/') + name + QStringLiteral(".png");
    if (w && w->grab().save(path)) {
        std::printf("screens: %s\n", qPrintable(path));
    } else {
        std::printf("screens: FAILED %s\n", qPrintable(path));
        ++g_failures;
    }
    checkLargeText(w, name);
}

// The words a picture is taken for, checked as the screen tests check them: shown, lying wholly
// inside its window, nothing over it, `words` whole in its own font and readable in size.
inline void checkWords(QWidget *x, const QString &name, const QString &words)
{
    QString fault;
    if (!x) {
        fault = QStringLiteral("no widget for the words");
    } else if (!x->isVisible()) {
        fault = objectPathOf(x) + QStringLiteral(" is not shown");
    } else if (!x->window()->rect().contains(QRect(x->mapTo(x->window(), QPoint(0, 0)), x->size()))) {
        fault = objectPathOf(x) + QStringLiteral(" lies outside its window");
    } else if (const QWidget *cover = coverOfAt(x, x->rect().center())) {
        fault = objectPathOf(x) + QStringLiteral(" is covered by ") + objectPathOf(cover);
    } else if (const QString shown = textlooks::shownText(x); shown != words) {
        fault = objectPathOf(x) + QStringLiteral(" says \"%1\", not \"%2\"").arg(shown, words);
    } else if (const QString cut = textlooks::captionCut(x, true); !cut.isEmpty()) {
        fault = cut;
    } else if (textlooks::fontPoints(x) < 9.0) {
        fault = objectPathOf(x) + QStringLiteral(" is too small to read");
    }
    if (fault.isEmpty())
        return;
    std::printf("screens: FAILED %s: %s\n", qPrintable(name), qPrintable(fault));
    ++g_failures;
}

// Every key of `keys` that is shown lies wholly inside its window: a key reaching past the edge is
// cut off there.
inline void checkKeysInside(const QList<QWidget *> &keys, const QString &name)
{
    for (const QWidget *k : keys) {
        if (!k || !k->isVisible())
            continue;
        const QWidget *w = k->window();
        const QRect r(k->mapTo(w, QPoint(0, 0)), k->size());
        if (w->rect().contains(r))
            continue;
        std::printf("screens: FAILED %s: %s reaches past its window (%d,%d %dx%d)\n", qPrintable(name),
                    qPrintable(objectPathOf(k)), r.x(), r.y(), r.width(), r.height());
        ++g_failures;
    }
}

// Runs open(), which shows a modal dialog; once the dialog is up, script(dialog) runs inside
// its modal loop and must close it. A dialog that never comes up is reported.
inline void withModal(const QString &what, const std::function<void()> &open,
                      const std::function<void(QWidget *)> &script)
{
    bool seen = false;
    g_expecting = true;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *d = QApplication::activeModalWidget();
        if (!d || !d->isVisible())
            return;
        poll.stop();
        seen = true;
        script(d);
    });
    poll.start();
    open();
    poll.stop();
    g_expecting = false;
    if (!seen) {
        std::printf("screens: FAILED no dialog for %s\n", qPrintable(what));
        ++g_failures;
    }
}

inline void click(QWidget *x)
{
    if (!x) {
        std::printf("screens: FAILED a control to touch is missing\n");
        ++g_failures;
        return;
    }
    // a touch lands only where a finger would: on a shown, enabled control on top there
    if (!x->isVisible() || !x->isEnabled()) {
        std::printf("screens: FAILED %s is %s\n", qPrintable(objectPathOf(x)),
                    x->isVisible() ? "disabled" : "not shown");
        ++g_failures;
        return;
    }
    if (const QWidget *cover = coverOfAt(x, x->rect().center())) {
        std::printf("screens: FAILED %s is covered by %s\n", qPrintable(objectPathOf(x)),
                    qPrintable(objectPathOf(cover)));
        ++g_failures;
        return;
    }
    QTest::mouseClick(x, Qt::LeftButton, {}, x->rect().center());
    settle(60);
}

// The first option tiles of a set dialog, touched one after the other.
inline void pickOptions(QWidget *d, int n)
{
    for (int k = 0; k < n; ++k) {
        settle(200);
        ClickLabel *first = nullptr;
        for (ClickLabel *c : d->findChildren<ClickLabel *>())
            if (c->isVisible() && !c->testAttribute(Qt::WA_TransparentForMouseEvents)
                && (hintOf(c) == QLatin1String("F_MENU") || hintOf(c).startsWith(QLatin1String("F_SET")))) {
                first = c;
                break;
            }
        if (first)
            click(first);
    }
}

} // namespace screenshots
