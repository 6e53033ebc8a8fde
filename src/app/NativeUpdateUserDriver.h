#pragma once

#include <QString>

#include <functional>

struct NativeUpdateFeed;

// What the updater shows the writer: its window (NativeUpdateWindow), or a fake in tests. Each call
// replaces what was shown before; each `done` or `answer` is called once, when the writer closes or
// answers that content (closing counts as "not now").
class NativeUpdateUserDriver {
public:
    enum class Choice {
        download,
        notNow
    };

    virtual ~NativeUpdateUserDriver() = default;

    virtual void showUpdateFound(const NativeUpdateFeed& update, const QString& currentVersion,
                                 std::function<void(Choice)> answer) = 0;
    // The package is on its way; `cancel` stops it.
    virtual void showDownloading(const NativeUpdateFeed& update, std::function<void()> cancel) = 0;
    virtual void showDownloadProgress(qint64 received, qint64 total) = 0;
    virtual void showUpToDate(const QString& currentVersion, std::function<void()> done) = 0;
    // The package verified and was saved at `path`; installing is not available here.
    virtual void showDownloaded(const NativeUpdateFeed& update, const QString& path, std::function<void()> done) = 0;
    virtual void showFailure(const QString& message, std::function<void()> done) = 0;
};
