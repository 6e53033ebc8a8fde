/*
 * Keeps at most one current conflict banner in a column, in step with the notice held by the sync
 * object. A button click clears the notice there, and the change signal then brings refresh() to
 * take the banner down, so the notice is the single source of what shows.
 */
#include "window/NativeCloudSyncBanners.h"

#include "cloud/sync/NativeCloudScriptSync.h"
#include "window/NativeCloudConflictBanner.h"

#include <QVBoxLayout>

NativeCloudSyncBanners::NativeCloudSyncBanners(NativeCloudScriptSync& sync, std::function<void()> onCompare,
                                               QWidget* parent)
    : QWidget(parent)
    , m_sync(&sync)
    , m_onCompare(std::move(onCompare))
{
    setObjectName(QStringLiteral("cloudSyncBanners"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    connect(&sync, &NativeCloudScriptSync::conflictNoticeChanged, this, &NativeCloudSyncBanners::refresh);
    refresh();
}

NativeCloudConflictBanner* NativeCloudSyncBanners::conflictBanner() const
{
    return m_banner;
}

NativeCloudScriptSync* NativeCloudSyncBanners::sync() const
{
    return m_sync;
}

void NativeCloudSyncBanners::refresh()
{
    if (m_banner) {
        // Its own button may be what cleared the notice.
        m_banner->hide();
        // A direct delete could destroy the button in the middle of its own clicked signal. Hidden
        // first, the old banner takes no room in the column until the event loop deletes it.
        m_banner->deleteLater();
        m_banner = nullptr;
    }
    // A destroyed sync object counts as having no notice.
    const auto notice = m_sync ? m_sync->conflictNotice() : std::nullopt;
    if (notice) {
        m_banner = new NativeCloudConflictBanner(notice->copyTitle, this);
        m_column->addWidget(m_banner);
        connect(m_banner, &NativeCloudConflictBanner::compareChosen, this, [this] {
            // Clearing comes before the action, so the notice is already gone if that action opens
            // something over the window. With no action given, Compare just clears.
            clearNotice();
            if (m_onCompare)
                m_onCompare();
        });
        connect(m_banner, &NativeCloudConflictBanner::dismissChosen, this, &NativeCloudSyncBanners::clearNotice);
        m_banner->show();
    }
    setVisible(notice.has_value());
}

void NativeCloudSyncBanners::clearNotice()
{
    // Changes the sync object alone; the banner follows through conflictNoticeChanged.
    if (m_sync)
        m_sync->setConflictNotice(std::nullopt);
}
