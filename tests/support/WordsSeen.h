#pragma once

#include "support/Visibility.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

// The words a person reads on a shown window: the text of each label and button of it that is
// seen (customerSees: shown, inside the window, not under a cover), one entry a widget.
inline QStringList wordsSeen(const QWidget *window)
{
    QStringList seen;
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        QString text;
        if (const auto *l = qobject_cast<const QLabel *>(w))
            text = l->text();
        else if (const auto *b = qobject_cast<const QAbstractButton *>(w))
            text = b->text();
        if (!text.trimmed().isEmpty() && customerSees(w, 0))
            seen << text.trimmed();
    }
    return seen;
}

// Every text seen is in the language on view: on a Korean screen no Latin word of two letters or
// more (the names in `names` excepted: a store's, a service's), on an English one no Hangul.
inline ::testing::AssertionResult inLanguageOnView(const QStringList &seen, bool english, const QStringList &names = {})
{
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    static const QRegularExpression hangul(QStringLiteral("[\\x{AC00}-\\x{D7A3}\\x{3131}-\\x{318E}]"));
    for (const QString &text : seen) {
        if (english) {
            if (hangul.match(text).hasMatch())
                return ::testing::AssertionFailure() << "Korean on an English screen: " << text.toStdString();
            continue;
        }
        for (auto it = latin.globalMatch(text); it.hasNext();) {
            const QString word = it.next().captured();
            if (!names.contains(word))
                return ::testing::AssertionFailure()
                       << "English word \"" << word.toStdString() << "\" on a Korean screen: " << text.toStdString();
        }
    }
    return ::testing::AssertionSuccess();
}

// No line is drawn twice: no text seen holds another text seen (texts of a word or two, such
// as key captions and amounts, may repeat).
inline ::testing::AssertionResult noLineTwice(const QStringList &seen)
{
    for (int a = 0; a < seen.size(); ++a)
        for (int b = 0; b < seen.size(); ++b) {
            const QString &shorter = seen.at(b);
            if (a == b || shorter.simplified().count(QLatin1Char(' ')) < 1 || shorter.size() < 6)
                continue;
            if (seen.at(a).contains(shorter))
                return ::testing::AssertionFailure() << "\"" << shorter.toStdString() << "\" drawn twice (also in \""
                                                     << seen.at(a).toStdString() << "\")";
        }
    return ::testing::AssertionSuccess();
}
