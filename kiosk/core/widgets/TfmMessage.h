#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The modal message dialog: a 720x495 borderless form whose picture draws the button faces;
// the buttons are flat transparent touch areas over it. Tag 1 confirmation (OK, Cancel),
// any other tag notice (OK). Keys never close it.
class TfmMessage final : public QDialog
{
    Q_OBJECT
public:
    enum Result { mrNone = 0, mrOk = 1, mrCancel = 2, mrNo = 7 };

    explicit TfmMessage(QWidget *parent = nullptr);

    void setTag(int style) { m_tag = style; }
    int tag() const { return m_tag; }
    void setMessage(const QString &text);
    // The language of its buttons and picture; the customer's unless set.
    void setLanguage(int language) { m_language = language; }

    // "image\K_MS02B.JPG" for tag 1, "image\K_MS03B.JPG" otherwise.
    static QString pictureFor(int style);

    QLabel *Image1 = nullptr;
    QLabel *lMsg = nullptr;
    QPushButton *SpeedButton1 = nullptr; // OK (confirmation)
    QPushButton *SpeedButton2 = nullptr; // Cancel
    QPushButton *SpeedButton3 = nullptr; // OK (notice, centred)
    QPushButton *SpeedButton4 = nullptr; // No (never enabled)

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override; // Escape must not close it

private:
    void closeWith(int result);
    int m_tag = 2;
    int m_language = -1;
};
