#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class EncryptionSettingsSection;
class NativeAccessController;
class NativeAccountSettingsPane;
class NativeAutoSaveSettingsSection;
class NativeAutoSaveCoordinating;
class NativeCloudSyncPreferences;
class NativeEncryptionController;

// The settings window. Its sections arrive with the preferences they show. The AutoSave-to-cloud
// section heads the window while a writer is signed in (the coordinator hides AutoSave otherwise).
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr auto identifier = "settings";

    // Signed out: over preferences in the standard defaults and a coordinator that hides AutoSave.
    explicit SettingsWindow(QWidget* parent = nullptr);
    SettingsWindow(NativeCloudSyncPreferences& cloudPreferences, NativeAutoSaveCoordinating& coordinator,
                   QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // Present while a writer is signed in.
    NativeAutoSaveSettingsSection* cloudSection() const;

    // Shows the Account pane over `access` at the top of the window, once.
    void showAccount(NativeAccessController& access);
    NativeAccountSettingsPane* accountPane() const;

    // Shows "Privacy and encryption" over the application's encryption controller below the Account
    // pane, once; `showLibrary` brings the library window forward for the sheets it opens.
    void showEncryption(NativeEncryptionController& controller, std::function<void()> showLibrary);
    EncryptionSettingsSection* encryptionSection() const;

private:
    SettingsWindow(std::unique_ptr<NativeCloudSyncPreferences> ownPreferences,
                   std::unique_ptr<NativeAutoSaveCoordinating> ownCoordinator,
                   NativeCloudSyncPreferences* cloudPreferences, NativeAutoSaveCoordinating* coordinator,
                   QWidget* parent);
    void refreshCloudSection();

    // What the signed-out window holds of its own.
    std::unique_ptr<NativeCloudSyncPreferences> m_ownPreferences;
    std::unique_ptr<NativeAutoSaveCoordinating> m_ownCoordinator;
    NativeCloudSyncPreferences& m_cloudPreferences;
    QPointer<NativeAutoSaveCoordinating> m_coordinator;
    QPointer<NativeAutoSaveSettingsSection> m_cloudSection;
    QPointer<NativeAccountSettingsPane> m_accountPane;
    QPointer<EncryptionSettingsSection> m_encryptionSection;
};
