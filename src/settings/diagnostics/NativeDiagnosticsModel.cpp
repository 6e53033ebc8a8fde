/*
 * Holds one diagnostics report while it is shown, copied and uploaded. The displayed text and the
 * uploaded bytes both come from the report given at construction, which nothing here changes.
 * send() sets the phase to sending and then to sent or failed; setPhase() and copy() emit
 * changed(), on which the view redraws itself. The stored token is read when a send starts, and
 * also at construction if the caller gave no sign-in state.
 */
#include "settings/diagnostics/NativeDiagnosticsModel.h"

#include "errors/NativeAnyError.h"
#include "service/NativeCloudCredentialStore.h"
#include "reporting/support/NativeSupportCode.h"
#include "settings/diagnostics/NativeDiagnosticsUpload.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> tokenFrom(NativeCloudCredentialStoring* credentials)
{
    if (!credentials)
        return std::nullopt;
    const auto token = credentials->loadSessionToken();
    // Three cases count as having no token: the read failed, it succeeded but found none, or the
    // text is empty.
    if (!token || !*token || (*token)->isEmpty())
        return std::nullopt;
    return **token;
}

} // namespace

NativeDiagnosticsModel::NativeDiagnosticsModel(NativeDiagnostics::Report report, NativeCloudAPIClient client,
                                               std::shared_ptr<NativeCloudCredentialStoring> credentials,
                                               std::optional<bool> isSignedIn, QObject* parent)
    : QObject(parent)
    , m_report(std::move(report))
    , m_client(std::move(client))
    , m_credentials(std::move(credentials))
{
    m_isSignedIn = isSignedIn.value_or(tokenFrom(m_credentials.get()).has_value());
}

void NativeDiagnosticsModel::copy()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text());
    }
    m_copied = true;
    Q_EMIT changed();
}

QCoro::Task<void> NativeDiagnosticsModel::send()
{
    if (!m_isSignedIn || m_phase.kind == Phase::Kind::sending)
        co_return;
    // Read again because m_isSignedIn dates from construction and the token may have gone since;
    // the phase then stays as it was.
    const std::optional<QString> token = tokenFrom(m_credentials.get());
    if (!token)
        co_return;
    // Set before the first suspension, so that a second call finds the phase at sending and
    // returns above.
    setPhase(Phase::sending());
    // The presenter may drop this model during the upload; the coroutine then resumes with self
    // null and must not touch a member.
    const QPointer self(this);
    auto sending = sendDiagnostics(m_client, NativeDiagnostics::body(m_report), *token);
    const NativeCloudResult<NativeDiagnosticsReceipt> result = co_await sending;
    if (!self)
        co_return;
    if (result)
        setPhase(Phase::sent(NativeSupportCode::validated(result->reportId)));
    else
        setPhase(Phase::failed(message(result.error()), result.error().supportCode()));
}

QString NativeDiagnosticsModel::message(const NativeAnyError& error)
{
    const QString address = QString::fromLatin1(supportAddress);
    const std::optional<NativeCloudError> cloud = error.cloudError();
    // The first match wins, so the order matters; a failure that fits none of the three gets the
    // general text at the end.
    if (cloud && cloud->kind() == NativeCloudError::Kind::unauthorized)
        return u"Sign in again to send this, or copy it into an email to "_s + address + u"."_s;
    if (error.httpStatus() == 429)
        return u"Diagnostics were sent a few times already. Try again later, or copy them into an email to "_s + address
            + u"."_s;
    if (error.as<NativeURLError>())
        return u"Quirewell couldn't reach the server. Check your connection, or copy this into an email to "_s + address
            + u"."_s;
    return u"Quirewell couldn't send this. Copy it into an email to "_s + address + u" instead."_s;
}

void NativeDiagnosticsModel::setPhase(Phase phase)
{
    m_phase = std::move(phase);
    Q_EMIT changed();
}
