#pragma once

#include <QString>

// The error of a cloud script's own checks: no key, no record, a service that went backwards, a damaged
// copy at the service that could not be kept here before saving over it, or a script the coordinator cannot
// move into the cloud.
class NativeCloudScriptSyncError {
public:
    enum class Kind {
        unavailable,
        locked,
        notInCloud,
        rolledBack,
        damagedNotKept
    };

    static NativeCloudScriptSyncError unavailable(const QString& message) { return {Kind::unavailable, message}; }
    static NativeCloudScriptSyncError locked() { return {Kind::locked, {}}; }
    static NativeCloudScriptSyncError notInCloud() { return {Kind::notInCloud, {}}; }
    static NativeCloudScriptSyncError rolledBack() { return {Kind::rolledBack, {}}; }
    // `why`: the failed write's own text.
    static NativeCloudScriptSyncError damagedNotKept(const QString& why) { return {Kind::damagedNotKept, why}; }

    Kind kind() const { return m_kind; }
    // The user-facing text: the message of `unavailable`, the fixed text of the others (with the write's
    // own text for `damagedNotKept`).
    QString errorDescription() const;

    friend bool operator==(const NativeCloudScriptSyncError&, const NativeCloudScriptSyncError&) = default;

private:
    NativeCloudScriptSyncError(Kind kind, QString message)
        : m_kind(kind)
        , m_message(std::move(message))
    {}

    Kind m_kind;
    QString m_message; // only `unavailable` and `damagedNotKept` carry one
};
