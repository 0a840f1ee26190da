#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Layout rules shared by every printout of the receipt printer (receipts, change voucher,
// order and meal tickets). A printout is a QStringList of entries: printable text or a
// control sequence alone. Widths are columns of the normal font = CP949 bytes; a Korean
// character takes two. Separators are fixed: thousands ",", date "-", time ":".
namespace receipt {

// Control entries.
inline const QString kInit = QStringLiteral("\x1b@");                       // ESC @
inline const QString kFeed = QStringLiteral("\n");                          // one line feed
inline const QString kLogo = QStringLiteral("\x1cp\x01\x33");               // FS p 1 3: stored logo 1
inline const QString kBig = QStringLiteral("\x1d!\x01");                    // GS ! 1: double height
inline const QString kNormal = QString(QStringLiteral("\x1d!")) + QChar(0); // GS ! 0
inline const QString kCentre = QStringLiteral("\x1b"
                                              "a\x01"); // ESC a 1
inline const QString kLeft = QString(QStringLiteral("\x1b"
                                                    "a"))
                             + QChar(0);                      // ESC a 0
inline const QString kPartialCut = QStringLiteral("\x1bm\n"); // ESC m LF

// The barcode entries: height 77, module width 2, digits below, centred CODE39 of data
// ended by NUL, left again.
QStringList barcodeEntries(const QString &data);

// n feed entries (none when n <= 0).
QStringList feeds(int n);

// Print columns of a text: its CP949 bytes (a Korean character takes two columns, a
// character CP949 lacks the one byte it converts to). Control characters count as nothing.
int columns(const QString &text);

// A card or identity number as paper shows it, whatever the network returned: of its digit
// positions (digits and mask characters; separators stay) at most the first six and the
// last four are kept, every other one is "*". A number of 12 positions or fewer keeps only
// its last four; one of 4 or fewer is all "*".
QString cardNumberText(const QString &number);

// Amount grouped in thousands ("12,345", "-1,000"), right-aligned in width characters;
// width 0 or a longer number: no padding.
QString amount(qint64 value, int width = 0);
// Quantity right-aligned in 3 characters.
QString qty(qint64 value);
// Text left-aligned and filled with blanks to width characters; longer text is kept whole.
QString left(const QString &text, int width);
// Text right-aligned in width characters; longer text is kept whole.
QString right(const QString &text, int width);
// The same in print columns (a Korean character takes two), for fields whose column must
// hold on paper whatever language fills them.
QString leftInColumns(const QString &text, int width);
QString rightInColumns(const QString &text, int width);

// "YYYY-MM-DD HH:NN:SS" and "YYYY-MM-DD".
QString dateTimeText(const QDateTime &moment);
QString dateText(const QDate &day);

// The rule line: RecColCnt + 2 dashes (sGuide followed by 22 dashes).
QString rule();
// The columns the receipt printer's papers are laid out to: RecColCnt + 2, the rule's width.
int paperColumns();
// `text` pushed right by `indent`, as far as the paper allows: a text that would pass the
// paper's columns behind the whole indent gets as much of it as still fits.
QString indentedWithin(const QString &indent, const QString &text);

// A name cut to maxBytes CP949 bytes, one byte shorter where the cut would split a
// double-byte character; the text is the converted bytes read back (a character CP949
// lacks is laid out as what it converts to). doubleBytes counts the double-byte
// characters of the cut name.
struct CutName
{
    QString text;
    int bytes = 0;
    int doubleBytes = 0;
};
CutName cutName(const QString &name, int maxBytes);

// The remark block of the customer papers: `rule`, then each of the shop's remark lines
// (r_Bigo1..20, a "|" printed as a blank) after a blank; nothing when none of the first four
// is set. Whether a paper carries it is the paper's choice (the receipts follow ggRecBigo).
QStringList remarkBlock(const QString &rule);
// The extra printout (Casino_Bigo1..30, CasinoPrn): "()" becomes "[billNo]", "{" and "}"
// switch the big font on and off, "[d]" is the day; then a feed, RecBotCnt feeds and `cut`.
QStringList remarkPrintout(const QString &billNo, const QDate &day, const QString &cut);

// One item, option or fee line of a receipt.
struct ItemLine
{
    QString mark; // "@" for a tax-free item, else empty
    QString name;
    QString stockCode;
    qint64 qty = 0;
    qint64 price = 0;
    qint64 amount = 0;
};
// The line in the layout of the settings (iStockLen, RecColCnt, RecDangaPrn, RecMenu2Line):
// one entry in the one-line layout, two in the two-line layout.
QStringList itemEntries(const ItemLine &line);

} // namespace receipt
