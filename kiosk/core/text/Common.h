#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

// Small shared helpers: masks, amount texts, field cutters, MD5, files.

// The mask with each '@' replaced by the next character of the value; other mask
// characters are copied. An empty value gives an empty text.
QString InMask(const QString &value, const QString &mask);
// The characters of the text where the mask holds '@', as far as the text reaches.
QString UnMask(const QString &text, const QString &mask);

// Blanks followed by the title so that it stands centred in colCnt printer columns; widths
// are CP949 bytes. sType "ftBold" counts double width (and halves the blanks, which print
// double width too); any other type is "ftNormal". A title as wide as the paper or wider
// comes back alone. The first form takes the receipt width RecColCnt of the settings.
QString GetCenterTitle(const QString &sTitle, const QString &sType);
QString GetCenterTitle(const QString &sTitle, const QString &sType, int colCnt);
// A name for one printed line (an item, option or group name): every line break, tab and
// other control character (C0, DEL, C1) becomes a blank, so that a name from a spreadsheet
// cell, a master record or an editor never splits a line or reaches a printer as a command.
QString singleLineName(const QString &name);

// Every ',' removed; "0" when the text is blank. Surrounding blanks are kept.
QString UnComma(const QString &text);
// Every ',' removed and read as a decimal number; 0 when blank or not a number.
double NoComma(const QString &text);
// A plain decimal number (blanks around it, an optional sign, digits with at most one point);
// 0 for anything else: blank, letters, "inf", "nan", an exponent, a thousands separator.
double plainNumberOr0(const QString &text);

// Field n (from 1) of a text whose fields each end with the separator: ';' (s),
// '|' (cs), ',' (c). Empty when the text holds fewer than n separators.
QString CutString_s(const QString &text, int n);
QString CutString_cs(const QString &text, int n);
QString CutString_c(const QString &text, int n);

// Lower-case hexadecimal MD5 of the bytes.
QByteArray GetMD5(const QByteArray &bytes);

// Clears the list and fills it with the files of the folder whose extension occurs in the
// patterns ("*.jpg;*.png"; case does not matter; "*.*" takes every file with an
// extension), searching sub-folders while depth is -1 or the level is below depth.
// Files are listed by name within each folder. Returns the number of entries.
int FindFile2(const QString &folder, QStringList &list, const QString &patterns, int depth);

// Business date of a moment: its date, or the day before when `timeOrigin` ("HH:NN") is not
// "00:00" and the moment's time is earlier. When that date differs from `oSaleOrigin` and
// `originStatus` is set, `confirm` is asked with the change message: on true the date is
// stored in `oSaleOrigin` and returned, otherwise `saleOrigin` is returned.
QString GetSaleDayByOrigin(const QDateTime &moment, const QString &timeOrigin, bool originStatus, QString &oSaleOrigin,
                           const QString &saleOrigin, const std::function<bool(const QString &)> &confirm);

// True for a business date "YYYYMMDD" that is a real calendar date.
bool isBusinessDate(const QString &text);
