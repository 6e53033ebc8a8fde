#pragma once

#include "service/NativeCloudAPIClient.h"
#include "settings/diagnostics/NativeDiagnostics.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class NativeAnyError;
class NativeCloudCredentialStoring;

// The "Send Diagnostics" window's model: the report shown and sent, where sending stands, whether the
// report was copied, and the failure texts. Main thread; at most one upload runs at a time.
class NativeDiagnosticsModel final : public QObject {
    Q_OBJECT

public:
    struct Phase {
        enum class Kind {
            sent,
            failed,
            ready,
            sending
        };
        Kind kind = Kind::ready;
        std::optional<QString> reference;   // sent
        QString message;                    // failed
        std::optional<QString> supportCode; // failed

        static Phase ready() { return {}; }
        static Phase sending() { return {Kind::sending, {}, {}, {}}; }
        static Phase sent(std::optional<QString> reference) { return {Kind::sent, std::move(reference), {}, {}}; }
        static Phase failed(QString message, std::optional<QString> code)
        {
            return {Kind::failed, {}, std::move(message), std::move(code)};
        }
        friend bool operator==(const Phase&, const Phase&) = default;
    };

    // The support team's address, in the texts and failure messages.
    static constexpr auto supportAddress = "support@quirewell.app";

    // `isSignedIn` absent: whether `credentials` yields a session token now (a failed read counts as none).
    NativeDiagnosticsModel(NativeDiagnostics::Report report, NativeCloudAPIClient client,
                           std::shared_ptr<NativeCloudCredentialStoring> credentials,
                           std::optional<bool> isSignedIn = std::nullopt, QObject* parent = nullptr);

    const NativeDiagnostics::Report& report() const { return m_report; }
    const Phase& phase() const { return m_phase; }
    bool copied() const { return m_copied; }
    bool isSignedIn() const { return m_isSignedIn; }
    QString text() const { return NativeDiagnostics::text(m_report); }

    // Puts the report's text on the clipboard.
    void copy();
    // Uploads the report; does nothing when signed out, while sending, or without a token.
    QCoro::Task<void> send();

    static QString message(const NativeAnyError& error);

Q_SIGNALS:
    void changed();

private:
    void setPhase(Phase phase);

    NativeDiagnostics::Report m_report;
    Phase m_phase;
    bool m_copied = false;
    bool m_isSignedIn = false;
    NativeCloudAPIClient m_client;
    std::shared_ptr<NativeCloudCredentialStoring> m_credentials;
};
