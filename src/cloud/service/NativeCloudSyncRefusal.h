#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// A sealed save the service refuses for a reason the writer must act on; its text is shown as the script's
// failure.
class NativeCloudSyncRefusal {
public:
    enum class Kind {
        tooLarge,
        notSetUp
    };

    static NativeCloudSyncRefusal tooLarge() { return NativeCloudSyncRefusal(Kind::tooLarge); }
    static NativeCloudSyncRefusal notSetUp() { return NativeCloudSyncRefusal(Kind::notSetUp); }

    Kind kind() const { return m_kind; }
    QString errorDescription() const;
    std::optional<QString> failureReason() const { return std::nullopt; }
    std::optional<QString> recoverySuggestion() const { return std::nullopt; }
    std::optional<QString> helpAnchor() const { return std::nullopt; }

    // Whether an answer says the script has become a shared script: 410 with {"code": "document_shared"}.
    static bool isDocumentShared(int status, QByteArrayView body);

    friend bool operator==(const NativeCloudSyncRefusal&, const NativeCloudSyncRefusal&) = default;

private:
    explicit NativeCloudSyncRefusal(Kind kind)
        : m_kind(kind)
    {}

    Kind m_kind;
};
