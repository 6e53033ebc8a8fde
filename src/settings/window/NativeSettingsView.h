#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class AutocorrectPreferences;
class AutosavePreferences;
class Defaults;
class NativeAccessController;
class NativeAccountSettingsPane;
class NativeAnalyticsPreferences;
class NativeCloudSyncPreferences;
class NativeCrashReportingPreferences;
class NativeEncryptionController;
class NativeListenAndAnalysisPreferences;
class NativeIntelligencePreferences;
class QAbstractButton;
class QButtonGroup;
class QKeyEvent;
class QLabel;
class QVBoxLayout;

// The settings window: five segments (Account, General, Auto-Save, Autocorrect, Privacy) over the pane
// of the selected one, 610 × 560 whatever is shown. It owns no preference: the panes it makes show and
// edit the application-wide objects it was given. It opens on Account; the selected replacement of the
// Autocorrect tab survives switching tabs.
class NativeSettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr auto identifier = "settings";

    enum class Tab {
        account,
        general,
        autosave,
        autocorrect,
        privacy
    };
    static QString rawValue(Tab tab);
    // Exactly the five titles, letter case and hyphen included.
    static std::optional<Tab> tab(const QString& rawValue);
    static constexpr Tab allTabs[] = {Tab::account, Tab::general, Tab::autosave, Tab::autocorrect, Tab::privacy};

    struct Objects {
        AutosavePreferences* autosavePreferences = nullptr;
        NativeAccessController* access = nullptr;
        NativeEncryptionController* encryption = nullptr;
        AutocorrectPreferences* preferences = nullptr;
        NativeAnalyticsPreferences* analyticsPreferences = nullptr;
        NativeCrashReportingPreferences* crashReportPreferences = nullptr;
        NativeIntelligencePreferences* intelligencePreferences = nullptr;
        // The Listen and Analysis opt-in; without it the Privacy tab leaves its section out.
        NativeListenAndAnalysisPreferences* listenAndAnalysis = nullptr;
        NativeCloudSyncPreferences* cloudPreferences = nullptr;
        // Where the preferences are kept: while the disk refuses them, a line under the tabs says so.
        Defaults* defaults = nullptr;
        std::function<void()> showDiagnostics;
        std::function<void()> showLibrary;
    };

    explicit NativeSettingsView(Objects objects, QWidget* parent = nullptr);

    Tab selectedTab() const { return m_tab; }
    void select(Tab tab);
    QAbstractButton* segment(Tab tab) const;
    // The pane shown now.
    QWidget* pane() const { return m_pane; }
    const std::optional<QUuid>& selectedReplacementID() const { return m_selectedReplacementID; }
    // The Account pane while the Account tab shows.
    NativeAccountSettingsPane* accountPane() const;
    // The line saying that changed settings cannot be saved; hidden while they are.
    QLabel* unsavedNotice() const { return m_unsaved; }

protected:
    // Escape puts the window away, as the title bar's close button does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* makePane(Tab tab);
    void showUnsaved();

    Objects m_objects;
    Tab m_tab = Tab::account;
    std::optional<QUuid> m_selectedReplacementID;
    QButtonGroup* m_segments = nullptr;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_unsaved = nullptr;
    QPointer<QWidget> m_pane;
};
