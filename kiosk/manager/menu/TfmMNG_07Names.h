#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

struct XlsxSheet;

// English names of the menu groups and items (foreign-language key 1).
struct EnglishGroup
{
    QString key;     // HMENUGUBUN.ISEQ as text
    QString name;    // GUBUNNM, trimmed
    QString english; // HMENUGUBUN_FOREGIN.GUBUNNM, trimmed (empty when none)
};
struct EnglishItem
{
    QString stockCode;
    QString stockName;
    QString english;
};

bool loadEnglishGroups(QSqlDatabase db, QList<EnglishGroup> *groups, QString *error);
// Every item of the group, by item code.
bool loadEnglishItems(QSqlDatabase db, int groupKey, QList<EnglishItem> *items, QString *error);

// The longest English name the store keeps, in characters.
constexpr int kEnglishNameChars = 100;
// An English name as the store keeps it: on one line (singleLineName), trimmed.
QString storedEnglishName(const QString &name);
// True when the name, as it would be stored, is longer than the store keeps.
bool englishNameTooLong(const QString &name);

// Stores the group's English name (groupKey above 0) and the items' names in one
// transaction, each as storedEnglishName gives it; an existing row is updated, a missing one
// inserted. Items without a code are skipped. On failure everything is rolled back.
bool saveEnglishNames(QSqlDatabase db, int groupKey, const QString &groupName,
                      const QList<QPair<QString, QString>> &itemNames, QString *error);

// The names a sheet gives the listed codes: rows 2 to the last row, column 1 the code
// (exact match), column 3 the name; a later row wins. Index into `codes` -> name.
QList<QPair<int, QString>> importedNames(const XlsxSheet &sheet, const QStringList &codes);
