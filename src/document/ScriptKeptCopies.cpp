/*
 * Makes the recovery recorder on demand, hands versions to the version store and words the notice
 * for a refused recovery copy. Both stores are optional: without one, its call does no work. The
 * script is reached only through the callbacks in `Script`; `sealed` is asked anew for each
 * version. The services are held by reference, so they must outlive this object.
 */
#include "document/ScriptKeptCopies.h"

#include "document/DocumentLogging.h"
#include "document/ScreenplayDocumentServices.h"
#include "platform/NativeSharedClock.h"

#include <QUuid>

ScriptKeptCopies::ScriptKeptCopies(const ScreenplayDocumentServices& services, Script script)
    : m_services(services)
    , m_script(std::move(script))
{}

ScriptKeptCopies::~ScriptKeptCopies() = default;

ScreenplayRecoveryRecording* ScriptKeptCopies::recovery()
{
    // Made once, under a new random UUID, then reused. Without a recovery store the caller gets
    // null, and a later call tries again.
    if (!m_recovery && m_services.stores.recovery)
        m_recovery = m_services.stores.recovery->makeRecorder(QUuid::createUuid(), 2.0, 5.0, m_script.recoverySnapshot,
                                                              m_script.recoveryKept);
    return m_recovery.get();
}

void ScriptKeptCopies::recordVersion(const QuirewellDocumentModel& model, ScreenplayVersionKind kind,
                                     const QString& title, const QString& filePath, std::optional<double> unlessWithin)
{
    const auto& versions = m_services.stores.versions;
    if (!versions)
        return;
    // The outcome arrives on the store's queue, after this script may be gone: only the thread-safe
    // support log is captured.
    std::shared_ptr<SupportLogRecording> supportLog = m_services.supportLog;
    // The callback shares ownership of the clock, so it can stamp a failure with the time it is
    // reported rather than with `now`, which is read before the version is handed over.
    std::shared_ptr<NativeSharedClock> clock = m_services.clock;
    const QDateTime now = clock ? clock->now() : QDateTime::currentDateTimeUtc();
    versions->record({model, kind, title, filePath, now, unlessWithin, m_script.sealed()},
                     [supportLog, clock](const ScreenplayVersionOutcome& outcome) {
                         if (outcome.kind != ScreenplayVersionOutcome::Kind::Failed)
                             return;
                         qCWarning(lcDocument) << "a version could not be recorded:" << outcome.failure;
                         // The support log gets just the event name and a time; the failure text
                         // goes to the warning above.
                         if (supportLog)
                             supportLog->record(QStringLiteral("document.version_record_failed"),
                                                clock ? clock->now() : QDateTime::currentDateTimeUtc());
                     });
}

QString ScriptKeptCopies::unkeptNoticeStart()
{
    return QStringLiteral("No recovery copy of this script can be kept");
}

QString ScriptKeptCopies::unkeptNotice(DiskRefusal refused)
{
    // Each reason brings its own punctuation and ends the sentence that unkeptNoticeStart() leaves
    // open: NoSpace gives "can be kept: the disk is full.", while Other adds just the full stop.
    QString why;
    switch (refused) {
    case DiskRefusal::NoSpace:
        why = QStringLiteral(": the disk is full.");
        break;
    case DiskRefusal::NoPermission:
        why = QStringLiteral(": Quirewell’s data folder can’t be written.");
        break;
    case DiskRefusal::FolderGone:
        why = QStringLiteral(": Quirewell’s data folder is gone.");
        break;
    case DiskRefusal::ReadOnlyDisk:
        why = QStringLiteral(": the disk is read-only.");
        break;
    case DiskRefusal::Other:
        why = QStringLiteral(".");
        break;
    }
    return unkeptNoticeStart() + why
        + QStringLiteral(" If Quirewell quits now, the changes not saved are lost. Quirewell keeps trying.");
}
