#pragma once

#include "platform/JSONValue.h"
#include "reporting/support/NativeSupportLog.h"
#include "reporting/analytics/NativeAnalyticsEnum.h"
#include "reporting/analytics/NativeAppInfo.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class CloudDocumentLibrary;
class NativeEncryptionController;
class NativeNetworkStatus;

// The diagnostics report: which build runs on which system, the state of encryption and of cloud
// saving, and the newest service failures with their support codes. Every text in it is a fixed value,
// a version or build, or a support code or error name the support log already made safe. Its JSON text
// is both what the writer reads and, byte for byte, what is uploaded.
namespace NativeDiagnostics {

struct Client {
    QString surface = QStringLiteral("macos_native"); // the service's schema accepts only these two
    QString version;
    std::optional<qint64> build;
    BuildEnvironment environment = BuildEnvironment::Development; // production or development
    QString os = QStringLiteral("macos");
    std::optional<QString> osVersion;
    std::optional<QString> browser;
    std::optional<QString> architecture;
    friend bool operator==(const Client&, const Client&) = default;
};

struct Encryption {
    QString state;
    std::optional<bool> unlocked;
    QStringList recoveryMethods;
    friend bool operator==(const Encryption&, const Encryption&) = default;
};

struct Sync {
    std::optional<bool> online;
    qint64 pendingSaves = 0;
    qint64 pendingDeletes = 0;
    qint64 conflicts = 0;
    qint64 failedAttempts = 0;
    qint64 lockedDocuments = 0;
    std::optional<qint64> lastSuccessAgeSeconds;
    friend bool operator==(const Sync&, const Sync&) = default;
};

struct RecentError {
    std::optional<QString> supportCode;
    QString errorName;
    std::optional<int> status;
    qint64 ageSeconds = 0;
    friend bool operator==(const RecentError&, const RecentError&) = default;
};

struct Report {
    int schema = 1;
    Client client;
    Encryption encryption;
    Sync sync;
    QList<RecentError> recentErrors;
    friend bool operator==(const Report&, const Report&) = default;
};

struct EncryptionFacts {
    enum class State {
        none,
        migrating,
        encrypted
    };
    std::optional<State> state;
    std::optional<bool> unlocked;
    QList<NativeAnalyticsRecoveryMethod> methods;
};

struct OsVersion {
    int major = 0, minor = 0, patch = 0;
};

// Everything the report is made from, read on the main thread.
struct Sources {
    NativeAppInfo appInfo;
    std::optional<OsVersion> os;
    std::optional<QString> architecture;
    EncryptionFacts encryption;
    std::optional<bool> online;
    bool hasLibrary = false;
    qint64 unreadableCount = 0;
    std::optional<QDateTime> lastLoadedAt;
    QList<NativeSupportLog::Entry> entries;
    qint64 queueDepth = 0;
};

// The report of these sources at `now` (ages are measured against it, not the clock).
Report report(const Sources& sources, const QDateTime& now);
// Reads the sources: the encryption controller, the cloud library (none when absent), the support log,
// the network status and the cloud saves waiting; the running system and build.
Report current(const NativeEncryptionController& encryption, const CloudDocumentLibrary* library,
               const NativeSupportLog& supportLog, const NativeNetworkStatus& network, qint64 queueDepth,
               const QDateTime& now);

EncryptionFacts encryptionFacts(const NativeEncryptionController& controller);
// "14.0" for 14.0.0, "14.5.1"; nothing when a part is negative or above 999.
std::optional<QString> osVersionString(int major, int minor, int patch);
// The running kernel's version, as three numbers when it reads so.
std::optional<OsVersion> runningOsVersion();

JSONObject object(const Report& report);
// Pretty-printed, keys sorted, "/" as it stands; "{}" if it cannot be written.
QByteArray body(const Report& report);
QString text(const Report& report);

} // namespace NativeDiagnostics
