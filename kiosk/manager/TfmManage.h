#pragma once

#include "manager/TfmMNG_STD.h"

#include <memory>

class ClickLabel;
class IManagerScreens;
class QPushButton;

// The manager menu: the business day's state and one tile per manager screen. Each tile
// opens its screen modally; the menu refreshes its buttons on every activation.
class TfmManage : public TfmMNG_STD
{
    Q_OBJECT
public:
    explicit TfmManage(QWidget *parent = nullptr, std::shared_ptr<IManagerScreens> screens = nullptr);

    ClickLabel *Image3 = nullptr, *Image4 = nullptr, *Image5 = nullptr, *Image6 = nullptr, *Image7 = nullptr,
               *Image8 = nullptr, *Image9 = nullptr, *Image10 = nullptr;
    QLabel *Panel3 = nullptr;
    // Over a tile whose screen this kiosk does not have: why it cannot be touched.
    QLabel *Image8Reason = nullptr, *Image10Reason = nullptr;
    QPushButton *BitBtn7 = nullptr, *BitBtn1 = nullptr;
    // The payments that wait for staff, with their count; red while there are any.
    QPushButton *btnPayChecks = nullptr;

    void FormShow();
    void FormActivate();
    void BitBtn5Click(); // Image3: opening
    void BitBtn3Click(); // Image4: close or undo

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    ClickLabel *tile(const QString &name, const QRect &r, const QString &caption);
    void setTilePicture(ClickLabel *tile, const QString &relative);
    std::shared_ptr<IManagerScreens> m_screens;
    bool m_shown = false;
};
