#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <span>

// A refusal the service explains with a code; each code belongs to one status.
class NativeCollaborationCode {
public:
    enum Value {
        notAMember,
        roleNotAllowed,
        listenAndAnalysisOffShared,
        memberLimit,
        keyRotated,
        snapshotRequired,
        snapshotStale,
        rotationStale,
        rotationNotRequired,
        shareStale,
        lastKeyHolder,
        identityKeyMissing,
        identityKeyExists,
        identityKeyMismatch,
        rootMustTransfer,
        scriptInTrash,
        documentShared,
        batchTooLarge,
    };

    constexpr NativeCollaborationCode(Value value)
        : m_value(value)
    {}

    static std::optional<NativeCollaborationCode> fromRaw(const QString& raw);
    // Every code, in declaration order.
    static std::span<const NativeCollaborationCode> allCases();

    QString rawValue() const;
    // The one HTTP status the code belongs to.
    int status() const;
    constexpr Value value() const { return m_value; }

    friend constexpr bool operator==(NativeCollaborationCode, NativeCollaborationCode) = default;

private:
    Value m_value;
};

size_t qHash(NativeCollaborationCode code, size_t seed = 0);

// The one error of the collaboration calls. A plain value: screens pick their own words from the case
// and code.
class NativeSharedSyncError {
public:
    enum class Kind {
        refused,
        rateLimited,
        server,
        offline,
        collaborationOff,
        signedOut,
        invalidRequest,
        tooLarge,
        updateRequired,
        invalidResponse,
    };

    // For "share_stale" the revision is present, holding the body's whole "revision" or no number.
    static NativeSharedSyncError refused(NativeCollaborationCode code, QString message,
                                         std::optional<std::optional<qint64>> revision = std::nullopt);
    static NativeSharedSyncError rateLimited(std::optional<double> retryAfter);
    static NativeSharedSyncError server(int status);
    static NativeSharedSyncError offline() { return NativeSharedSyncError(Kind::offline); }
    static NativeSharedSyncError collaborationOff() { return NativeSharedSyncError(Kind::collaborationOff); }
    static NativeSharedSyncError signedOut() { return NativeSharedSyncError(Kind::signedOut); }
    static NativeSharedSyncError invalidRequest() { return NativeSharedSyncError(Kind::invalidRequest); }
    static NativeSharedSyncError tooLarge() { return NativeSharedSyncError(Kind::tooLarge); }
    static NativeSharedSyncError updateRequired() { return NativeSharedSyncError(Kind::updateRequired); }
    static NativeSharedSyncError invalidResponse() { return NativeSharedSyncError(Kind::invalidResponse); }

    // The error of an answer whose status lies outside 200-299. Never fails.
    static NativeSharedSyncError from(int status, const QByteArray& body, const std::optional<QString>& retryAfter);
    // Whole seconds of a "Retry-After" header, at most 120; nothing for any other form (HTTP dates too).
    static std::optional<double> retryAfterSeconds(const std::optional<QString>& header);

    Kind kind() const { return m_kind; }
    // refused: the code, the body's "error" text (or empty) and the three-state revision.
    std::optional<NativeCollaborationCode> code() const { return m_code; }
    QString message() const { return m_message; }
    std::optional<std::optional<qint64>> revision() const { return m_revision; }
    // rateLimited: seconds to wait, when the service said.
    std::optional<double> retryAfter() const { return m_retryAfter; }
    // server: the HTTP status.
    int status() const { return m_status; }

    // A name for logs: the case, with its code or status.
    QString debugName() const;

    friend bool operator==(const NativeSharedSyncError&, const NativeSharedSyncError&) = default;

private:
    explicit NativeSharedSyncError(Kind kind)
        : m_kind(kind)
    {}

    Kind m_kind;
    std::optional<NativeCollaborationCode> m_code;
    QString m_message;
    std::optional<std::optional<qint64>> m_revision;
    std::optional<double> m_retryAfter;
    int m_status = 0;
};
