#pragma once

#include "core/settings/AccessSettings.h"
#include "manager/settings/KioskSettingsKeys.h"
#include "manager/TfmMNG_STD.h"

#include <QLineEdit>

#include <QColor>
#include <QFont>
#include <QList>
#include <QPair>
#include <memory>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ClickLabel;
class ShapeFrame;

// The dialogs the settings screen asks: pick list, font, colour and file. Tests answer them.
class ISettingsDialogs
{
public:
    virtual ~ISettingsDialogs() = default;
    // The code of the item chosen, nothing when cancelled. Items: (caption, code).
    virtual std::optional<QString> pick(QWidget *owner, const QList<QPair<QString, QString>> &items);
    // Font and its colour, preset by the arguments; false when cancelled.
    virtual bool chooseFont(QWidget *owner, QFont *font, QColor *colour);
    virtual std::optional<QColor> chooseColour(QWidget *owner, const QColor &initial);
    // The file chosen, empty when cancelled.
    virtual QString chooseFile(QWidget *owner, const QString &title, const QString &filter);
};

// A key of the barrier-free mode's keypad: the key pressed while the field has the focus is
// taken (its name shown); Backspace or Delete leaves the action without a key, Tab moves on.
class KeyField : public QLineEdit
{
    Q_OBJECT
public:
    explicit KeyField(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The editors the settings screen opens: pictures and English names. Nothing until they exist.
class ISettingsEditors
{
public:
    virtual ~ISettingsEditors() = default;
    virtual void openPictureEditor(QWidget *) {} // TfmENV_PIC
    virtual void openEnglishNames(QWidget *) {}  // TfmMNG_07
};

// The kiosk's own settings: look of the ordering screen, set menus, idle display, cash
// machine, printing, take-out, mobile payment, pager, languages and points. Saving writes
// "KIOSK.ini" and "Morvent.ini", updates the settings in memory and closes.
class TfmMNG_ENV : public TfmMNG_STD
{
    Q_OBJECT
public:
    explicit TfmMNG_ENV(QWidget *parent = nullptr, std::shared_ptr<ISettingsDialogs> dialogs = nullptr,
                        std::shared_ptr<ISettingsEditors> editors = nullptr);

    // A choice row: a panel showing the chosen item, its code in the property "Tag".
    struct Choice
    {
        ClickLabel *panel = nullptr;
        QString key;
        QList<QPair<QString, QString>> items; // (caption, code), rebuilt on every touch
        std::function<QList<QPair<QString, QString>>()> list;
    };
    // A font row: name, size and colour panels, the bold check box, the preview labels.
    struct FontRow
    {
        ClickLabel *name = nullptr, *size = nullptr, *colour = nullptr, *boldPanel = nullptr;
        QCheckBox *bold = nullptr;
        QList<QLabel *> preview;
        QString nameKey, sizeKey, colourKey, boldKey;
    };

    QList<Choice> choices;
    Choice *choice(const QString &panelName);
    FontRow tabs, names, prices;
    ClickLabel *Panel16 = nullptr, *Panel18 = nullptr; // tile background and border colours
    ClickLabel *Panel50 = nullptr, *pContent1 = nullptr, *pContent2 = nullptr;
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr,
              *CheckBox5 = nullptr, *CheckBox9 = nullptr, *CheckBox10 = nullptr, *CheckBox11 = nullptr,
              *CheckBox12 = nullptr, *ch_Kor = nullptr, *ch_Eng = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr,
              *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr, *Edit9 = nullptr, *Edit13 = nullptr;
    QLineEdit *edGuide[6] = {};
    QRadioButton *rb1 = nullptr, *rb2 = nullptr, *rb_Kor_def = nullptr, *rb_Eng_Def = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr;
    ShapeFrame *Shape1 = nullptr, *Shape5 = nullptr;
    QLabel *Shape4 = nullptr;
    QLabel *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr,
           *Label9 = nullptr;
    QString languageMarker; // "" Korean, "en" English guide texts on view
    // The barrier-free mode: allowed, the low band's top, the voice, a key per keypad action.
    QCheckBox *chAccess = nullptr;
    QLineEdit *edBandTop = nullptr, *edVoiceSpeed = nullptr, *edVoiceVolume = nullptr;
    QLabel *lBandHeight = nullptr; // how high the band's top typed lies on the kiosk's mounting
    KeyField *edKey[TAccessSettings::kKeyCount] = {};

    void FormShow();
    void showBandHeight();
    // Replaces the words of the program-wide choice lists by those of the language on view.
    static void translateLists();
    void choiceClick(Choice &c);
    void fontClick(FontRow &row);
    void colourClick(ClickLabel *panel);
    void contentClick(ClickLabel *panel);
    void switchGuideLanguage(const QString &marker);
    void BitBtn3Click();
    void BitBtn2Click();
    // What a save writes, key by key, from the controls.
    SettingValues valuesToSave() const;
    // The barrier-free mode's settings of the controls; the fault in words (empty when none).
    TAccessSettings accessToSave(QString *fault) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Rows;
    void buildControls();
    void buildOrderingRows(Rows &rows);
    void buildPaymentRows(Rows &rows);
    void buildLanguageAndPointRows(Rows &rows);
    void buildGuideRows(Rows &rows, int guideTop);
    void buildPreview(int py);
    void buildButtons(int py);
    void buildAccessRows(Rows &rows, int ay);
    void loadChoices();
    void loadFonts();
    void loadFields();
    void loadIdleAndLanguageRows();
    void loadAccess();
    void captionsFromLanguage();
    void setChoice(Choice &c, int code, const QString &caption);
    void afterChoice(Choice &c);
    void updatePreview();
    QString guideKey(int n) const;
    std::shared_ptr<ISettingsDialogs> m_dialogs;
    std::shared_ptr<ISettingsEditors> m_editors;
    bool m_shown = false;
};
