// The older scripts of an account whose library is being encrypted (the readable copy, encrypting them,
// finishing the library's encryption) and the re-identification of cloud documents after an unlock. The
// work belongs to the encrypted cloud documents; here is when it runs, one job of each kind at a time.
#include "service/encryption/NativeEncryptionController.h"

#include "service/NativeCloudNotifications.h"
#include "service/encryption/NativeDocumentReidentification.h"
#include "service/encryption/NativeEncryptionMigration.h"
#include "service/encryption/NativeMigrationAPI.h"
#include "service/encryption/NativeOlderScriptsCopy.h"

#include <QCoreApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Shown for any error of the copy; what distinguishes one failure from another is the support code
// passed beside it.
const QString copyFailedText = u"Your copy couldn't be made. Nothing was changed. Try again in a moment."_s;

QString partialText(int done, int total)
{
    // The first arg() fills %1 and the second %2, so partialText(3, 10) reads "3 of 10 are
    // encrypted".
    return u"Encrypting stopped before it finished. %1 of %2 are encrypted, and the rest are as they were."_s.arg(done)
        .arg(total);
}

// While this holds, a new readable copy is refused and hiding the card leaves its state alone.
// Copied, done and failed are results rather than work, so a retry from them is allowed.
bool isBusy(const NativeEncryptionController::OlderScripts& state)
{
    using Kind = NativeEncryptionController::OlderScripts::Kind;
    return state.kind == Kind::running || state.kind == Kind::copying;
}

} // namespace

// Writes a readable copy of the older scripts into the folder and shows the result on the card.
// There is no job handle here: the copying state itself is what turns away a second call.
void NativeEncryptionController::saveOlderScriptsCopy(const QUrl& folder)
{
    if (isBusy(m_olderScripts) || !m_services.migrationAPI || !m_services.olderScriptsCopy)
        return;
    const std::optional<QString> token = sessionToken();
    if (!m_status.is(Status::Kind::unlocked) || !m_accountKey || !m_identityInUse || !token)
        return;
    // Set before the coroutine is started, because a QCoro task runs at once up to its first real
    // wait and may already replace this state with its result.
    setOlderScripts(OlderScripts::copying());

    // Not tracked: a copy runs to its end even when the controller resets meanwhile.
    [](QPointer<NativeEncryptionController> self, std::shared_ptr<NativeOlderScriptsCopy> copier,
       std::shared_ptr<const E2EEAccountKey> key, QString userId, std::shared_ptr<NativeMigrationAPI> api,
       QString token, NativeEncryptionHooks hooks, QUrl folder, QDateTime now) -> QCoro::Task<void> {
        auto writing = copier->write(folder, key, userId, api, token, now);
        const auto written = co_await writing;
        if (written) {
            // The hooks were passed in by value, so the event is reported even if the controller
            // is gone by now; only the card needs self.
            if (hooks.capture)
                hooks.capture(u"encryption_older_scripts_copied"_s,
                              {{u"documents"_s, QString::number(written->count)}});
            if (self) {
                // fileName() is empty for a path that ends in a slash, so the slash is stripped
                // first: "/Users/me/Copy/" gives "Copy".
                const QString name = written->folder.adjusted(QUrl::StripTrailingSlash).fileName();
                self->setOlderScripts(OlderScripts::copied(written->count, name));
            }
        } else if (self) {
            self->setOlderScripts(
                OlderScripts::failed(copyFailedText, written.error().supportCode(), OlderScripts::Retry::copy));
        }
    }(QPointer(this), m_services.olderScriptsCopy, m_accountKey, m_identityInUse->userId, m_services.migrationAPI,
                                                                               *token, m_services.hooks, folder, now());
}

// Runs the migration that encrypts the scripts still readable at the service. m_olderScriptsTask
// is the lock: it is set before the run starts and reset when the run ends, unless the job was
// cancelled.
void NativeEncryptionController::encryptOlderScripts()
{
    if (m_olderScriptsTask || !m_services.migrationAPI || !m_services.migration)
        return;
    if (!m_account || m_account->state != NativeEncryptionAccount::State::migrating)
        return;
    const std::optional<QString> token = sessionToken();
    if (!m_status.is(Status::Kind::unlocked) || !m_accountKey || !m_identityInUse || !token)
        return;
    // A cancelled finishing job returns before it touches the controller, so its late answer
    // cannot interfere with this run. The other direction is covered by finishIfNothingReadable(),
    // which does nothing while m_olderScriptsTask is set.
    cancel(m_finishTask);
    setOlderScripts(OlderScripts::running(0, 0));
    m_olderScriptsTask = std::make_shared<NativeEncryptionJob>();

    // Everything the coroutine needs is a parameter, because parameters are kept in its own frame
    // while captures would die with this temporary lambda. The shared pointers keep the migration,
    // the key and the API alive even if the controller is destroyed during the run.
    [](QPointer<NativeEncryptionController> self, Job job, std::shared_ptr<NativeEncryptionMigration> migration,
       std::shared_ptr<NativeOlderScriptsCopy> copier, std::shared_ptr<const E2EEAccountKey> key, QString userId,
       std::shared_ptr<NativeMigrationAPI> api, QString token, NativeEncryptionHooks hooks,
       QDateTime startedAt) -> QCoro::Task<void> {
        const auto capture = [&hooks](const QString& event, const QMap<QString, QString>& properties) {
            if (hooks.capture)
                hooks.capture(event, properties);
        };
        // Holds its own copy of the hook instead of a reference into the coroutine, so it stays
        // valid for as long as the run keeps it.
        const auto onStart = [capture = hooks.capture](NativeEncryptionMigration::Readable readable) {
            if (capture)
                capture(u"encryption_older_scripts_started"_s,
                        {{u"documents"_s, QString::number(readable.documents)},
                         {u"folders"_s, QString::number(readable.folders)}});
        };
        // Progress may come from any thread; it is shown on the main thread, and only for this job.
        const auto onProgress = [self, job](NativeEncryptionMigration::Progress progress) {
            // The handle is compared when the call arrives on the main thread, not when progress
            // was reported. A report delivered after the run has ended, or after a newer one has
            // begun, therefore cannot overwrite what the card shows.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, job, progress] {
                if (self && self->m_olderScriptsTask == job)
                    self->setOlderScripts(OlderScripts::running(progress.done, progress.total));
            });
        };

        // A reset of the controller (a sign-out, another account) stops the run: nothing more is sent with
        // this token.
        auto running =
            migration->run(key, userId, api, token, onStart, onProgress, [job] { return job->isCancelled(); });
        const auto outcome = co_await running;

        // A completed run is reported before the checks below, so it counts even after a reset.
        // Without the controller the duration comes from the system clock and is held at zero or
        // more: a start that lies two seconds ahead of the clock gives 0, not -2000.
        if (outcome) {
            capture(u"encryption_older_scripts_completed"_s,
                    {{u"documents"_s, QString::number(outcome->documents)},
                     {u"outcome"_s, outcome->finalized ? u"finalized"_s : u"pending"_s},
                     {u"duration_ms"_s,
                      self ? self->elapsed(startedAt)
                           : QString::number(qMax<qint64>(0, startedAt.msecsTo(QDateTime::currentDateTimeUtc())))}});
            if (!self || job->isCancelled())
                co_return;
            self->setOlderScripts(OlderScripts::finished(outcome->documents));
            // Released before the reload, which waits: the run is over, and progress still queued
            // no longer matches the handle.
            self->m_olderScriptsTask.reset();
            // Only a finalized run has changed the account's state at the service, so only then is
            // the account fetched again. The library is told in either case, with self tested
            // again because the reload may have outlived the controller.
            if (outcome->finalized) {
                auto reloading = self->reloadAccount();
                co_await reloading;
            }
            if (self && self->m_services.notifications)
                self->m_services.notifications->postCloudLibraryNeedsRefresh();
            co_return;
        }

        const NativeAnyError& error = outcome.error();
        // A script the run could not vouch for is kept before anything else, even when the controller was
        // reset meanwhile: its plaintext may be the only copy known to be whole.
        using Kind = NativeEncryptionMigration::Failure::Kind;
        const auto* failure = error.as<NativeEncryptionMigration::Failure>();
        const bool keepsOriginal =
            failure && failure->original && (failure->kind == Kind::unchecked || failure->kind == Kind::readBack);
        // Stays empty when nothing had to be kept or there is no copier; message() receives it in
        // that form and words the text accordingly.
        std::optional<QUrl> kept;
        if (keepsOriginal && copier)
            kept = copier->keep(*failure->original, failure->title, std::nullopt, copier->keptFallback());
        if (job->isCancelled())
            co_return; // deactivate() already reset the card
        // The last progress shown is read before the card turns to failed. If it was running(7,
        // 20), the event carries 7 and 20 and the general text says "7 of 20"; without a
        // controller both stay 0.
        int done = 0;
        int total = 0;
        if (self && self->m_olderScripts.kind == OlderScripts::Kind::running) {
            done = self->m_olderScripts.done;
            total = self->m_olderScripts.total;
        }
        // A cancellation is not counted as a failure, and without a category hook the event says
        // "unknown".
        if (!error.isCancellation() && hooks.capture) {
            const QString category = hooks.failureCategory ? hooks.failureCategory(error) : u"unknown"_s;
            capture(
                u"encryption_older_scripts_failed"_s,
                {{u"failure"_s, category}, {u"done"_s, QString::number(done)}, {u"total"_s, QString::number(total)}});
        }

        QString message;
        if (failure) {
            message = keepsOriginal ? migration->message(*failure, kept) : failure->errorDescription();
        } else {
            message = partialText(done, total);
        }
        if (!self)
            co_return;
        self->setOlderScripts(OlderScripts::failed(message, error.supportCode(), OlderScripts::Retry::encrypt));
        // Until the handle is released, the first check of encryptOlderScripts() would turn the
        // card's retry away. The library is told after a failure too, as some scripts may already
        // be encrypted.
        self->m_olderScriptsTask.reset();
        if (NativeCloudNotifications* notices = self->m_services.notifications)
            notices->postCloudLibraryNeedsRefresh();
    }(QPointer(this), m_olderScriptsTask, m_services.migration, m_services.olderScriptsCopy, m_accountKey,
                            m_identityInUse->userId, m_services.migrationAPI, *token, m_services.hooks, now());
}

void NativeEncryptionController::hideOlderScriptsCard()
{
    // Hiding does not stop work: a running job keeps its state and still stores its result behind
    // the hidden card. A finished or failed state is cleared to idle.
    setOlderScriptsCardHidden(true);
    if (!isBusy(m_olderScripts))
        setOlderScripts(OlderScripts::idle());
}

// Ends a migration that has nothing left to encrypt: it fetches the library, asks the service to
// finalize if nothing readable remains, and reloads the account once that is confirmed.
void NativeEncryptionController::finishIfNothingReadable()
{
    if (m_finishTask || m_olderScriptsTask || !m_services.migrationAPI)
        return;
    if (!m_account || m_account->state != NativeEncryptionAccount::State::migrating)
        return;
    const std::optional<QString> token = sessionToken();
    if (!m_status.is(Status::Kind::unlocked) || !m_accountKey || !token)
        return;
    m_finishTask = std::make_shared<NativeEncryptionJob>();

    [](QPointer<NativeEncryptionController> self, Job job, std::shared_ptr<NativeMigrationAPI> api,
       QString token) -> QCoro::Task<void> {
        bool finalized = false;
        auto fetching = api->migrationLibrary(token);
        const auto library = co_await fetching;
        if (library) {
            const auto readable = NativeEncryptionMigration::readable(*library);
            // Folders count as well as documents, so 0 documents and 1 folder leave the account
            // migrating.
            if (readable.documents == 0 && readable.folders == 0) {
                auto finalizing = api->finalizeEncryption(token);
                const auto answer = co_await finalizing;
                // A failed call and an answer of false are treated alike: not finalized, so no
                // reload and no notice.
                finalized = answer && *answer;
            }
        }
        // A failure is dropped: the next unlock or refresh tries again.
        if (!self || job->isCancelled())
            co_return;
        // Reached only by a job that was not cancelled. After a cancellation the member may
        // already hold a newer job's handle, which must not be reset here.
        self->m_finishTask.reset();
        if (!finalized)
            co_return;
        auto reloading = self->reloadAccount();
        co_await reloading;
        if (self && self->m_services.notifications)
            self->m_services.notifications->postCloudLibraryNeedsRefresh();
    }(QPointer(this), m_finishTask, m_services.migrationAPI, *token);
}

// Starts one re-identification run for an unlocked account whose state is anything but none; a
// migrating account qualifies too.
void NativeEncryptionController::startReidentificationIfNeeded()
{
    if (m_reidentificationTask || !m_services.reidentificationAPI || !m_services.reidentification)
        return;
    if (!m_status.is(Status::Kind::unlocked) || !m_account || m_account->state == NativeEncryptionAccount::State::none)
        return;
    const std::optional<QString> token = sessionToken();
    if (!m_accountKey || !m_identityInUse || !token)
        return;
    m_reidentificationTask = std::make_shared<NativeEncryptionJob>();

    [](QPointer<NativeEncryptionController> self, Job job, std::shared_ptr<NativeDocumentReidentification> mover,
       std::shared_ptr<const E2EEAccountKey> key, QString userId, std::shared_ptr<NativeReidentificationAPI> api,
       QString token, QPointer<NativeCloudNotifications> notices) -> QCoro::Task<void> {
        auto moving = mover->run(key, userId, api, token, false, [job] { return job->isCancelled(); });
        const auto moves = co_await moving;
        // A failure still tells the library to look again: some documents may have moved before it.
        if (!moves && notices)
            notices->postCloudDocumentsReidentified();
        // The failure notice above comes before this check and goes through its own pointer, so it
        // is posted even after a cancellation or the controller's end. A success is announced only
        // past this point, and only if at least one document moved.
        if (!self || job->isCancelled())
            co_return;
        self->m_reidentificationTask.reset();
        if (moves && !moves->isEmpty() && notices)
            notices->postCloudDocumentsReidentified();
    }(QPointer(this), m_reidentificationTask, m_services.reidentification, m_accountKey, m_identityInUse->userId,
                                                                  m_services.reidentificationAPI, *token,
                                                                  m_services.notifications);
}
