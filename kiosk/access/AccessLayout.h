#pragma once

#include "core/settings/AccessSettings.h"

#include <QFont>
#include <QHash>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

class QAbstractItemDelegate;
class QWidget;

// What the barrier-free mode changes in the look of a window, and how it puts it back.
struct AccessLook
{
    int textScale = 100; // percent
    bool contrast = false;
    double bandTop = 0.5; // fraction of the screen height where the low band starts
};

// Theme colours: white and yellow on black (21:1 and 19.6:1).
namespace accessTheme {
inline constexpr const char *kText = "#ffffff";
inline constexpr const char *kBack = "#000000";
inline constexpr const char *kEdge = "#ffd400";
} // namespace accessTheme

// Lays a customer window out for the mode and puts it back exactly as it was:
// - low band: every customer control lies below the band's top; what is only read (amounts,
//   the order's lines) moves above it. A dialog smaller than the screen sits at the bottom of
//   the screen; a full-screen one is folded: its rows of controls go to the bottom in their
//   order, its rows of text to the top in theirs. The order screen has a plan of its own.
// - text scale: every font grows by the factor; a caption that no longer fits its box wraps,
//   or, failing that, takes the largest size between its own and the scaled one that fits.
// - contrast: text white on black, controls edged in yellow; pictures that only decorate give
//   way to black, and a control shown by a picture shows its name instead.
// Each value changed is remembered with what was set; applying again (the window drew new
// tiles or cart lines) starts from the remembered values, and a value the window changed in
// between is taken as its own.
class AccessLayout
{
public:
    // The order screen's plan: lays its band out and returns true, or false for the generic
    // fold. Given the window, the band's top in its coordinates and the layout itself.
    using Plan = std::function<bool(QWidget *window, int bandTop, AccessLayout &layout)>;

    void setScreen(QWidget *screenWindow) { m_screen = screenWindow; }
    void setPlan(Plan plan) { m_plan = std::move(plan); }

    void apply(QWidget *window, const AccessLook &look);
    bool applied(const QWidget *window) const;
    void restore(QWidget *window);
    void restoreAll();

    // The captions of window that do not fit their boxes now (a window that put new words in
    // a label since it was laid out) and, in the theme, the keys whose picture the window changed
    // since (a key's face for a new state), as one text to compare; empty when none.
    QString uncut(QWidget *window) const;

    // Change helpers for plans: each remembers the widget's own value first.
    void setGeometry(QWidget *w, const QRect &r);
    void setVisible(QWidget *w, bool visible);
    void setPixmap(QWidget *label, const QPixmap &p);
    void setStyleSheet(QWidget *w, const QString &css);
    void raise(QWidget *w);

    // A control for the layout: one a customer presses (AccessMode::isControl) or a picture
    // touched in parts ("accessTouch").
    static bool isKey(const QWidget *w);

    // Band top in the window's coordinates for the screen's band fraction.
    int bandTopIn(const QWidget *window, double fraction) const;
    // The band fraction the layout can honour: controls need room below it.
    static double usableBand(double fraction);
    static constexpr double kMaxBand = kAccessBandTopMax;

    // A control a customer reads by its picture (a label's pixmap, a button's icon).
    static bool shownByPicture(const QWidget *w);
    // The size a picture's words are shown at in the theme (before the text scale), and the
    // least at which its name still goes in words rather than as the picture in two colours.
    static constexpr int kWordsPx = 28, kLeastWordsPx = 18;
    // The least text size a customer reads, in points, before the text scale.
    static constexpr double kLeastPoints = 9.0;

private:
    struct Saved
    {
        QPointer<QWidget> w;
        QString hint; // a control the window threw away loses its hint: it is left alone
        std::optional<QRect> geo, geoSet;
        std::optional<QFont> font, fontSet;
        bool hadFont = false;
        bool hadPalette = true; // a palette of its own before a sheet of ours
        std::optional<QString> css, cssSet;
        std::optional<bool> shown, shownSet;
        std::optional<bool> wrap, wrapSet;
        std::optional<QPixmap> pix;
        std::optional<qint64> pixSet; // a picture of ours in its place (cache key)
        std::optional<QIcon> icon;
        std::optional<qint64> iconSet;
        std::optional<Qt::Alignment> align;
        std::optional<QString> text, buttonText;
        std::optional<QString> words, wordsSet; // a label's words respaced to fit (a stepper's signs)
        std::optional<bool> fill;
        std::optional<QPalette> pal;
        std::optional<QPoint> pos, posSet;                        // a window's place on the screen
        std::optional<QList<int>> columns;                        // a list's column widths, then its least
        std::optional<QPointer<QAbstractItemDelegate>> nameLines; // its name column's own drawer
        int leastColumn = 0;
    };
    struct WindowState
    {
        QPointer<QWidget> window;
        QHash<QWidget *, Saved> saved;
        QList<QWidget *> order; // first change first
        bool contrast = false;
    };

    Saved &saved(QWidget *w);
    void putBack(WindowState &s);
    void scaleText(QWidget *window, int percent);
    void widenColumns(QWidget *window, int percent);
    void spreadKeys(QWidget *window);
    void fitCaption(QWidget *w, int percent);
    bool growCaption(QLabel *l, double scaled, double least);
    void setFontPixels(QWidget *w, double px);
    void theme(QWidget *window);
    void themePicture(QWidget *w, const QStringList &captions);
    void lowBand(QWidget *window, int bandTop);
    void fold(QWidget *window, int bandTop);

    QPointer<QWidget> m_screen;
    Plan m_plan;
    QHash<QWidget *, WindowState> m_windows;
    WindowState *m_current = nullptr;
    int m_textScale = 100; // of the look being applied
};
