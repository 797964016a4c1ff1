// The Preferences window: its controls edit the settings store directly and
// at once; colour and print-font choices go through the colour and font
// dialogs. It is made the first time it is asked for, then only hidden and
// shown again; nothing here writes the defaults.
#pragma once

#include "PimPrefSettings.h"

#include <QFont>
#include <QWidget>

#include <array>

class MKFontPanel;
class QCheckBox;
class QColorDialog;
class QComboBox;
class QPushButton;
class QTextEdit;
class QToolButton;

class PimPrefWindow : public QWidget {
    Q_OBJECT
public:
    // Makes the window at the first call, then brings it to the front and
    // gives it the keyboard; the Preferences command calls this.
    static void showPreferences();
    // The window once made, else null.
    static PimPrefWindow* existingWindow();

    // Asks every day view to redraw.
    void redrawJournal();
    // Puts the colours back to their defaults, then redraws.
    void resetColors();
    // Lays the journal list out again at the current day, for the date order.
    void changeDateFormat();
    // Opens the colour dialog on a colour setting; its choice goes to changeColor.
    void chooseColor(PimPref pref);
    // Stores a colour setting, shows it and redraws.
    void changeColor(PimPref pref, const QColor& color);
    // Opens the shared font panel on the print font, as its delegate.
    void selectFont();
    // The font panel's choice: becomes the print font.
    Q_INVOKABLE void changeFont(MKFontPanel* sender);
    // Makes `chosen` the print font and measures the print metrics again.
    void changeFont(const QFont& chosen);
    // Shows the print font's name and size, drawn in that font.
    void showFontDescription();

    QTextEdit* fontDisplay() const { return m_fontDisplay; }
    // Opens the guide's chapter on preferences.
    QPushButton* helpButton() const { return m_helpButton; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    explicit PimPrefWindow(QWidget* parent = nullptr);
    QWidget* makeGeneralBox();
    QWidget* makeColourBox();
    QWidget* makePrintFontBox();
    QWidget* makeTypingBox();
    QCheckBox* addSwitch(PimPref pref, const QString& label, bool redraws);
    void showSettings();
    void showColor(PimPref pref);
    // Writes the settings file at once.
    void storeSettings();

    // Indexed by PimPref; null for settings without such a control.
    std::array<QCheckBox*, kPimPrefCount> m_switches{};
    std::array<QToolButton*, kPimPrefCount> m_swatches{};
    QComboBox* m_dateOrder = nullptr;
    QComboBox* m_completion = nullptr;
    QTextEdit* m_fontDisplay = nullptr;
    QColorDialog* m_colorDialog = nullptr;
    QPushButton* m_helpButton = nullptr;
};

// Destroys the window so that the next showPreferences makes a new one. For tests.
void ResetPrefWindow();
