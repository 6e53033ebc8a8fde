#pragma once

#include <QString>

// The error of a call to the Quirewell Cloud service. Each family of service calls maps the answers
// it understands to these cases; the cases that carry a message hold its user-facing text.
class NativeCloudError {
public:
    enum class Kind {
        credential,
        message,
        conflict,
        notFound,
        listenAndAnalysisOff,
        listenAndAnalysisOffShared,
        invalidResponse,
        unauthorized,
        updateRequired,
    };

    static NativeCloudError credential(const QString& message) { return {Kind::credential, message}; }
    static NativeCloudError message(const QString& message) { return {Kind::message, message}; }
    static NativeCloudError conflict(const QString& message) { return {Kind::conflict, message}; }
    static NativeCloudError notFound(const QString& message) { return {Kind::notFound, message}; }
    static NativeCloudError listenAndAnalysisOff(const QString& message)
    {
        return {Kind::listenAndAnalysisOff, message};
    }
    static NativeCloudError listenAndAnalysisOffShared(const QString& message)
    {
        return {Kind::listenAndAnalysisOffShared, message};
    }
    static NativeCloudError invalidResponse() { return {Kind::invalidResponse, {}}; }
    static NativeCloudError unauthorized() { return {Kind::unauthorized, {}}; }
    static NativeCloudError updateRequired() { return {Kind::updateRequired, {}}; }

    Kind kind() const { return m_kind; }
    bool carriesMessage() const;
    // The message of a case that carries one; empty for the others.
    QString messageText() const { return m_message; }

    // The user-facing text: the carried message unchanged, or the fixed text of the case.
    QString errorDescription() const;

    friend bool operator==(const NativeCloudError&, const NativeCloudError&) = default;

private:
    NativeCloudError(Kind kind, QString message)
        : m_kind(kind)
        , m_message(std::move(message))
    {}

    Kind m_kind;
    QString m_message;
};
