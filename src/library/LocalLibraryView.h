#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class AutosaveOnboardingView;
class AutosavePreferences;
class LocalDocumentLibrary;
class LocalLibraryPane;
class NativeCloudCopiesSection;
class NativeSharedClock;
class QListWidget;
class QSplitter;
class QVBoxLayout;

// The content of the library window: a sidebar of script sources under the wordmark, and the chosen
// source's list beside it. Signed out, the one source is "Recent", the scripts on this computer.
//
// Each time it comes on screen it rescans the local library and, until the first-run auto-save
// question has been answered, asks it in a sheet. While it is on screen it rescans when the
// application becomes active again and when "QuirewellLocalLibraryNeedsRefresh" is posted.
class LocalLibraryView : public QWidget {
    Q_OBJECT

public:
    LocalLibraryView(LocalDocumentLibrary& library, AutosavePreferences& autosavePreferences,
                     std::shared_ptr<NativeSharedClock> clock, QWidget* parent = nullptr);
    ~LocalLibraryView() override;

    bool showsAutosaveSetup() const { return m_showsAutosaveSetup; }
    // The first-run sheet while it is up.
    AutosaveOnboardingView* autosaveSheet() const;

    QListWidget* sidebar() const { return m_sidebar; }
    LocalLibraryPane* localPane() const { return m_localPane; }
    QSplitter* splitter() const { return m_splitter; }

    // What the cloud column shows above its scripts (the encryption banner and card); until the cloud
    // sources arrive it heads the detail side, and it hides itself while it has nothing to say.
    void setCloudNotices(QWidget* notices);
    // The local encrypted copies of cloud scripts, below the notices; rescanned each time the view comes
    // on screen.
    void setCloudCopies(NativeCloudCopiesSection* copies);
    NativeCloudCopiesSection* cloudCopies() const;

Q_SIGNALS:
    // The first-run sheet came or went: sheets held back for it may show now.
    void autosaveSetupChanged(bool shows);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeSidebar();
    void comeOnScreen();
    void setShowsAutosaveSetup(bool shows);

    LocalDocumentLibrary& m_library;
    AutosavePreferences& m_autosavePreferences;
    QSplitter* m_splitter = nullptr;
    QVBoxLayout* m_detail = nullptr;
    QListWidget* m_sidebar = nullptr;
    LocalLibraryPane* m_localPane = nullptr;
    bool m_onScreen = false;
    bool m_showsAutosaveSetup = false;
    QPointer<AutosaveOnboardingView> m_autosaveSheet;
    QPointer<NativeCloudCopiesSection> m_cloudCopies;
};
