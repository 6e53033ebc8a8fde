#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class NativeCloudConflictBanner;
class NativeCloudScriptSync;
class QVBoxLayout;

// The banner area of a cloud script's window: the conflict banner while the sync object holds a notice.
// Compare and Dismiss both clear the notice first; Compare then runs the window's action (the script's
// Earlier Versions). It follows the sync object and takes no room while there is nothing to show.
class NativeCloudSyncBanners : public QWidget {
    Q_OBJECT

public:
    NativeCloudSyncBanners(NativeCloudScriptSync& sync, std::function<void()> onCompare, QWidget* parent = nullptr);

    // The banner shown now, if any.
    NativeCloudConflictBanner* conflictBanner() const;
    NativeCloudScriptSync* sync() const;

private:
    void refresh();
    void clearNotice();

    QPointer<NativeCloudScriptSync> m_sync;
    std::function<void()> m_onCompare;
    QVBoxLayout* m_column = nullptr;
    QPointer<NativeCloudConflictBanner> m_banner;
};
