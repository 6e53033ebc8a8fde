#pragma once

#include <QDialog>

#include <functional>

class AutosaveIntervalControl;
class AutosavePreferences;
class QCheckBox;
class QPushButton;

// The first-run question over the library window: should open scripts also be saved into their
// files automatically, and how often. It starts with the switch on and 15 minutes whatever is
// stored, closes only by its two buttons (not by Escape), and each button stores the answer once, calls
// `onComplete` (the presenter's note that it was answered) and closes the sheet.
class AutosaveOnboardingView : public QDialog {
    Q_OBJECT

public:
    static constexpr int initialInterval = 15;

    AutosaveOnboardingView(AutosavePreferences& preferences, std::function<void()> onComplete,
                           QWidget* parent = nullptr);

    bool enablesAutosave() const;
    int intervalMinutes() const;

    QCheckBox* toggle() const { return m_toggle; }
    AutosaveIntervalControl* intervalControl() const { return m_interval; }
    QPushButton* notNowButton() const { return m_notNow; }
    QPushButton* useSettingsButton() const { return m_useSettings; }

    // "Not Now": saving in place off, the interval shown kept.
    void notNow();
    // "Use These Settings": the switch and the interval as shown.
    void useTheseSettings();

public Q_SLOTS:
    // Interactive dismissal (Escape, the window's close button) is refused.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void complete(bool enabled);

    AutosavePreferences& m_preferences;
    std::function<void()> m_onComplete;
    QCheckBox* m_toggle = nullptr;
    AutosaveIntervalControl* m_interval = nullptr;
    QPushButton* m_notNow = nullptr;
    QPushButton* m_useSettings = nullptr;
    bool m_closing = false;
};
