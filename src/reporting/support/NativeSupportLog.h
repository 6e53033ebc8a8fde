#pragma once

#include "reporting/support/SupportLogRecording.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QRecursiveMutex>
#include <QString>

#include <memory>
#include <optional>

class Defaults;
class NativeAnyError;

// The record of the newest failures of calls to the service, kept on this computer for the writer's
// support requests: which kind of error, its HTTP status, the request's support code and when. It
// holds no free text: codes are validated and error names made safe before they are kept, so the
// stored list stays clean even when the stored data was edited by hand.
//
// The log records what it is given; callers leave out cancellations (NativeAnyError::isCancellation).
// Safe from any thread. The list is stored under "support.recentFailures" of its defaults as
// compact UTF-8 JSON, an array of {"supportCode"?, "errorName", "status"?, "at"} objects, oldest
// first, with "at" in seconds since 2001-01-01 00:00:00 UTC.
//
// Open documents record their failures here too, through the document's support-log interface. The
// application's assembly keeps the application's one, over the standard defaults, and hands it down; the
// crash reports' before-send hook holds it too, so a report sent while the application goes still reads it.
class NativeSupportLog final : public SupportLogRecording {
public:
    struct Entry {
        std::optional<QString> supportCode;
        QString errorName;
        std::optional<int> status;
        QDateTime at;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    static constexpr int capacity = 20;
    static constexpr auto defaultsKey = "support.recentFailures";

    // Loads the stored list from `defaults`; without defaults the list lives in memory only.
    explicit NativeSupportLog(Defaults* defaults);

    NativeSupportLog(const NativeSupportLog&) = delete;
    NativeSupportLog& operator=(const NativeSupportLog&) = delete;

    // Records a failure. A missing code or status is taken from the error (a NativeAPIFailure's).
    void record(const NativeAnyError& error, std::optional<QString> supportCode = std::nullopt,
                std::optional<int> status = std::nullopt, const QDateTime& at = QDateTime::currentDateTimeUtc());
    // Records a failure by name, such as "shared_editor.edit_failed".
    void record(const QString& errorName, std::optional<QString> supportCode = std::nullopt,
                std::optional<int> status = std::nullopt, const QDateTime& at = QDateTime::currentDateTimeUtc());
    // A document's failure, by name, with no code or status.
    void record(const QString& errorName, const QDateTime& at) override;

    // Up to `limit` support codes, newest first; repeated codes stay repeated.
    QList<QString> recentSupportCodes(int limit) const;
    // All entries, oldest first.
    QList<Entry> entries() const;

    // The log as a call that may outlive it holds it (a request still at the service when the assembly that
    // made the log goes): lock() gives the log while it lives and nothing once it has gone. The log goes on
    // the thread whose calls hold it.
    std::weak_ptr<NativeSupportLog> held();

    // The name to log for an error: "NativeCloudError" for a NativeAPIFailure, "URLError" for a
    // transport error, else the error's type name without its namespaces; always safe.
    static QString name(const NativeAnyError& error);
    // An ASCII letter followed by up to 79 ASCII letters, digits, "_" and "."; a generic type's
    // arguments are dropped ("Box<Int>" gives "Box"); anything else gives "Error".
    static QString safeName(const QString& name);

private:
    void append(const Entry& entry);

    Defaults* const m_defaults;
    mutable QMutex m_lock; // guards m_stored
    // Serialises writes to the defaults, so that the value written last is the newest list.
    QRecursiveMutex m_writeLock;
    QList<Entry> m_stored;
    // Declared last, so it goes first: held() references find nothing from the start of the destructor on.
    const std::shared_ptr<void> m_alive = std::make_shared<char>();
};
