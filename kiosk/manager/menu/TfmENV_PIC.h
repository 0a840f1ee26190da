#pragma once

#include "ordering/GridRules.h"

#include <QDialog>
#include <QList>
#include <QSqlDatabase>
#include <functional>
#include <memory>

class QLabel;
class ClickLabel;
class ShapeFrame;

// The file the picture dialog chooses (empty when cancelled). Tests answer it.
class IPictureChooser
{
public:
    virtual ~IPictureChooser() = default;
    // An open dialog for JPEG, PNG, GIF and BMP files with a preview of the file selected.
    virtual QString choosePicture(QWidget *owner);
};

// Where the picture editor puts a tile piece of a menu grid: the ordering screen's placement
// with the grid's top at 342; and the grid's font sizes of the name and the price.
QRect picEditorTileRect(int menuArray, int position, grid::Piece piece);
int picEditorNameFontSize(int menuArray);
int picEditorPriceFontSize(int menuArray);

// Mock-up of the ordering screen: touching the top logo, the lower-left picture or an
// item's picture replaces it with a picture file, which is placed in "GMZ_image".
class TfmENV_PIC : public QDialog
{
    Q_OBJECT
public:
    explicit TfmENV_PIC(QWidget *parent = nullptr, QSqlDatabase db = QSqlDatabase(),
                        std::shared_ptr<IPictureChooser> chooser = nullptr);

    QLabel *Image1 = nullptr;                        // background
    ClickLabel *Image2 = nullptr, *Image3 = nullptr; // top logo and its marker
    ClickLabel *Image5 = nullptr, *Image4 = nullptr; // lower-left picture and its marker
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *lMSG = nullptr;
    ClickLabel *imLEFT = nullptr, *imRIGHT = nullptr;
    ClickLabel *SpeedButton1 = nullptr; // OK
    ShapeFrame *MarkerBox = nullptr;    // the selected tab's shape
    QList<ClickLabel *> tabs;           // Tag: group number
    struct Tile
    {
        int item = 0;
        ShapeFrame *frame = nullptr;
        ClickLabel *picture = nullptr;
        QLabel *name = nullptr;
        QLabel *price = nullptr;
    };
    QList<Tile> tiles;
    int iPage = 0;

    // Replaceable for tests: the data module's tile-highlight timer, the command posted to
    // the ordering screen and the notice dialog.
    std::function<void()> stopHighlightTimer;
    std::function<void(int)> postCommand;
    std::function<void(const QString &)> notice;

    void FormShow();
    void tabClick(int group);
    void imLEFTClick();
    void imRIGHTClick();
    void chooseTopLogo();
    void chooseLowerLeft();
    void chooseTilePicture(int item);
    void SpeedButton1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString pickAndPlace(QPixmap *picture);
    bool storeLogo(const QString &key, const QString &name);
    void chooseLogo(const QString &key, ClickLabel *picture, ClickLabel *markerLabel);
    void loadLogo(ClickLabel *picture, ClickLabel *marker, const QString &name);
    void buildTiles();
    void colourTabs();
    int tabWidth() const;
    QSqlDatabase m_db;
    std::shared_ptr<IPictureChooser> m_chooser;
    bool m_shown = false;
};
