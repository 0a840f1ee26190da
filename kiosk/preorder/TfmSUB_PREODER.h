#pragma once

#include <QDialog>
#include <functional>

class ClickLabel;
class QLabel;

// The customer number keypad of a pre-order save: digit keys by Tag, "BACK" and "CLEAR" by
// hint; OK (also a touch on the background) confirms the number, which the pre-order then
// stores with its own rows.
class TfmSUB_PREODER : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSUB_PREODER(QWidget *parent = nullptr);

    QLabel *lMSG, *Label1;
    ClickLabel *Image1, *Image2, *Image3;
    QList<ClickLabel *> keys; // Image4..Image15 in design order

    std::function<void(int)> playVoice; // prompt 221 on show (telephone number)

    void Image4Click(ClickLabel *key);
    void Image3Click(); // OK
    void Image2Click(); // cancel

    // The number confirmed by OK; empty until then.
    QString number() const { return m_number; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    QString m_number;
};
