// The older-scripts card, finishing a library's encryption and re-identification, with the work of the
// encrypted cloud documents played by doubles. The writer's computer is set up and unlocked at the
// reference service, which puts the account into "migrating" where a test needs it.
#include "EncryptionControllerFixture.h"

#include "service/NativeCloudNotifications.h"
#include "service/encryption/NativeDocumentReidentification.h"
#include "service/encryption/NativeEncryptionMigration.h"
#include "service/encryption/NativeMigrationAPI.h"
#include "service/encryption/NativeOlderScriptsCopy.h"
#include "service/encryption/NativeReidentificationAPI.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

using Older = NativeEncryptionController::OlderScripts;
using RunResult = std::expected<NativeEncryptionMigration::Outcome, NativeAnyError>;

// Holds a job until the test lets it go.
struct Gate {
    // The promise has to be started before anyone awaits it; finish() then settles the future and
    // wakes whoever waits on it.
    Gate() { m_promise.start(); }
    // The gate opens once and for good: a future taken after open() is finished already, so a job
    // that awaits it then runs straight on.
    QFuture<void> future() { return m_promise.future(); }
    void open() { m_promise.finish(); }

private:
    QPromise<void> m_promise;
};

// Stands in for the service during the finishing job. A test sets `library` and `finalized` as the
// answers and reads the two counters, which are mutable because the interface's methods are const.
class FakeMigrationAPI final : public NativeMigrationAPI {
public:
    QCoro::Task<std::expected<NativeMigrationLibrary, NativeAnyError>> migrationLibrary(QString) const override
    {
        // Counted before the answer goes out, so a test can wait for `fetches` to rise by one and
        // know the finishing job has looked at the library.
        ++fetches;
        co_return library;
    }
    QCoro::Task<std::expected<bool, NativeAnyError>> finalizeEncryption(QString) const override
    {
        ++finalizes;
        co_return finalized;
    }
    // The migration itself is a double here: these are never reached.
    QCoro::Task<std::expected<std::optional<NativePlaintextCloudDocument>, NativeAnyError>>
    plaintextDocument(QString, QString) const override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::expected<std::optional<NativeStoredCloudDocument>, NativeAnyError>>
    storedDocument(QString, QString) const override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::expected<NativeMigrationSave, NativeAnyError>> saveDocument(QString, qint64, NativeSealedDocument,
                                                                                 QString) const override
    {
        co_return NativeMigrationSave::gone;
    }
    QCoro::Task<std::expected<NativeMigrationFolderSave, NativeAnyError>>
    saveFolderName(QString, NativeSealedFolderName, QString) const override
    {
        co_return NativeMigrationFolderSave::gone;
    }

    // One document still readable (the flag is false) and no folders. With this default the
    // finishing job that a refresh starts finds work left and does not ask the service to
    // finalize, so tests about other things are not disturbed by it.
    NativeMigrationLibrary library{{{u"d1"_s, false, {}}}, {}};
    bool finalized = true;
    mutable int fetches = 0;
    mutable int finalizes = 0;
};

// Plays one whole migration run from values the test sets beforehand: it reports the start, then
// each progress step, waits at the gate if there is one, and returns `outcome`. Without a gate it
// never suspends, so a test can check the controller's state right after encryptOlderScripts().
class FakeMigration final : public NativeEncryptionMigration {
public:
    QCoro::Task<RunResult> run(std::shared_ptr<const E2EEAccountKey>, QString, std::shared_ptr<NativeMigrationAPI>,
                               QString, std::function<void(Readable)> onStart, std::function<void(Progress)> onProgress,
                               std::function<bool()> cancelled) override
    {
        ++runs;
        // Kept so a test can ask, after the controller was reset, what the run would now be told.
        isCancelled = cancelled;
        // The start comes before any progress, as the controller takes its "documents=10
        // folders=2" event from these counts.
        onStart(readable);
        for (const Progress& step : progress)
            onProgress(step);
        // The gate sits after the progress steps, so a held run has already reported them: with
        // {2, 10} set the card reads "running, 2 of 10" while the job waits.
        if (gate)
            co_await gate->future();
        // Tells a test that the run got past its gate. Tests of a silent stop need this, as the
        // controller itself shows nothing they could wait for.
        released = true;
        co_return outcome;
    }

    QString message(const Failure& failure, const std::optional<QUrl>& keptAt) const override
    {
        // Puts the kept file's path into the text, so comparing the card's message also proves
        // that the URL returned by keep() was handed on here. For "Pilot" kept in /kept it gives
        // "Pilot was kept at /kept/Pilot.quirewell".
        return failure.title + u" was kept at "_s + (keptAt ? keptAt->toLocalFile() : u"nowhere"_s);
    }

    Readable readable{10, 2};
    QList<Progress> progress;
    std::shared_ptr<Gate> gate;
    // Ten documents encrypted and the account not finalized. The card's finished count comes from
    // this number, not from the last progress step.
    RunResult outcome = RunResult(RunResult::value_type{10, false});
    int runs = 0;
    bool released = false;
    std::function<bool()> isCancelled;
};

// Plays both uses of the copy: write() for the readable copy a writer asks for, and keep() for a
// script whose encryption could not be confirmed. Neither touches the disk.
class FakeCopy final : public NativeOlderScriptsCopy {
public:
    QCoro::Task<std::expected<Result, NativeAnyError>> write(QUrl into, std::shared_ptr<const E2EEAccountKey>, QString,
                                                             std::shared_ptr<NativeMigrationAPI>, QString,
                                                             QDateTime) override
    {
        // Recorded before the gate, so an empty `chosen` proves that write() was not entered at
        // all.
        chosen = into;
        if (gate)
            co_await gate->future();
        // An empty `written` stands for a copy that fails, here with a network timeout.
        if (!written)
            co_return std::unexpected(NativeAnyError(NativeURLError{QNetworkReply::TimeoutError}));
        co_return *written;
    }

    std::optional<QUrl> keep(const QByteArray& bytes, const QString& title, const std::optional<QUrl>& in,
                             const QUrl& fallback) override
    {
        kept.append(bytes);
        // These tests expect the controller to name no folder of its own, which is why the kept
        // file lands under `fallback`.
        EXPECT_FALSE(in.has_value());
        return QUrl::fromLocalFile(fallback.toLocalFile() + u'/' + title + u".quirewell"_s);
    }
    QUrl keptFallback() const override { return QUrl::fromLocalFile(u"/kept"_s); }

    // The folder URL ends in a slash, so its last path segment is empty. The controller still has
    // to show the name "Older Scripts 2026-12-17" for it.
    std::optional<Result> written = Result{4, QUrl::fromLocalFile(u"/scripts/Older Scripts 2026-12-17/"_s)};
    std::shared_ptr<Gate> gate;
    QUrl chosen;
    QList<QByteArray> kept;
};

// Answers a re-identification run with `answer`, held at the gate if a test sets one. Like the
// migration double it stores the cancel callback and marks when it got past the gate.
class FakeReidentification final : public NativeDocumentReidentification {
public:
    QCoro::Task<std::expected<QList<Move>, NativeAnyError>> run(std::shared_ptr<const E2EEAccountKey>, QString,
                                                                std::shared_ptr<NativeReidentificationAPI>, QString,
                                                                bool includeReadable,
                                                                std::function<bool()> cancelled) override
    {
        ++runs;
        isCancelled = cancelled;
        // Checked on every run: the controller must not ask for readable documents to be included.
        EXPECT_FALSE(includeReadable);
        if (gate)
            co_await gate->future();
        released = true;
        co_return answer;
    }

    std::expected<QList<Move>, NativeAnyError> answer = QList<Move>{};
    int runs = 0;
    std::shared_ptr<Gate> gate;
    bool released = false;
    std::function<bool()> isCancelled;
};

// Handed on to the re-identification double, never called.
class NoReidentificationCalls final : public NativeReidentificationAPI {
public:
    QCoro::Task<std::expected<QStringList, NativeAnyError>> cloudDocumentIDs(QString) const override
    {
        co_return QStringList{};
    }
    QCoro::Task<std::expected<std::optional<NativeStoredCloudDocument>, NativeAnyError>>
    storedDocument(QString, QString) const override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::expected<NativeReidentificationOutcome, NativeAnyError>>
    moveDocument(QString, QString, qint64, NativeSealedDocument, QString) const override
    {
        co_return NativeReidentificationOutcome::gone;
    }
};

// Builds one unlocked computer whose services are the doubles above. The tests keep shared
// pointers to the same doubles, so they can change answers and read counters while the controller
// is using them.
class OlderScriptsTest : public EncryptionControllerTest {
protected:
    void SetUp() override
    {
        EncryptionControllerTest::SetUp();
        // The callback swaps the doubles into the services for this computer; whatever it leaves
        // alone stays as the base fixture made it.
        writer = &device(u"ada@example.org"_s, u"keyring-a"_s, [this](Controller::Services& services) {
            services.migrationAPI = api;
            services.reidentificationAPI = std::make_shared<NoReidentificationCalls>();
            services.migration = migration;
            services.olderScriptsCopy = copy;
            services.reidentification = reidentification;
            services.notifications = &notifications;
        });
        // Every test starts with the account key in memory, since the jobs under test are handed
        // that key.
        setUpWithRecoveryKey(*writer);
        ASSERT_TRUE((*writer)->status().is(Kind::unlocked));
    }

    // Older scripts are readable again at the service; a refresh takes that in.
    void migrating()
    {
        // The state changes only at the service here; the controller learns of it from the refresh
        // that follows. That refresh also starts the finishing job and a re-identification run, so
        // tests clear their spies or take counts around this call.
        ASSERT_EQ(m_service.setEncryptionState(writer->identity->userId, u"migrating"_s), 204);
        run((*writer)->refresh());
        ASSERT_EQ((*writer)->account()->state, NativeEncryptionAccount::State::migrating);
        ASSERT_TRUE((*writer)->status().is(Kind::unlocked));
    }

    std::shared_ptr<FakeMigrationAPI> api = std::make_shared<FakeMigrationAPI>();
    std::shared_ptr<FakeMigration> migration = std::make_shared<FakeMigration>();
    std::shared_ptr<FakeCopy> copy = std::make_shared<FakeCopy>();
    std::shared_ptr<FakeReidentification> reidentification = std::make_shared<FakeReidentification>();
    // Declared ahead of the two spies because members are initialized in declaration order and
    // each spy connects to this object.
    NativeCloudNotifications notifications;
    QSignalSpy libraryRefreshes{&notifications, &NativeCloudNotifications::cloudLibraryNeedsRefresh};
    QSignalSpy reidentified{&notifications, &NativeCloudNotifications::cloudDocumentsReidentified};
    EncryptionDevice* writer = nullptr;
};

TEST_F(OlderScriptsTest, AFailureAfterThreeOfTenGivesThePartialText)
{
    migrating();
    // Two steps are reported, and the last one counts: the failure text must say 3 of 10, not 1 of
    // 10.
    migration->progress = {{1, 10}, {3, 10}};
    migration->outcome = std::unexpected(NativeAnyError(NativeURLError{QNetworkReply::HostNotFoundError}));
    // Drops notices from the set-up, so the count below belongs to this run alone.
    libraryRefreshes.clear();

    (*writer)->encryptOlderScripts();

    ASSERT_TRUE(QTest::qWaitFor([&] { return (*writer)->olderScripts().kind == Older::Kind::failed; }, 5000));
    EXPECT_EQ(
        (*writer)->olderScripts(),
        Older::failed(u"Encrypting stopped before it finished. 3 of 10 are encrypted, and the rest are as they were."_s,
                      std::nullopt, Older::Retry::encrypt));
    // The library is told once even though the run failed, as three of its documents were changed
    // by then.
    EXPECT_EQ(libraryRefreshes.count(), 1);
    EXPECT_EQ(writer->eventsNamed(u"encryption_older_scripts_started"_s),
              QStringList{u"encryption_older_scripts_started documents=10 folders=2"_s});
    const QStringList failed = writer->eventsNamed(u"encryption_older_scripts_failed"_s);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].contains(u"done=3"_s) && failed[0].contains(u"total=10"_s)) << failed[0].toStdString();

    // The card offers encrypting again: a retry runs the migration once more.
    migration->outcome = RunResult(RunResult::value_type{10, false});
    (*writer)->encryptOlderScripts();
    // A failed state does not block a new job, unlike a running one. The double repeats its steps
    // up to 3 of 10, yet the card ends at 10 because the outcome says so.
    EXPECT_EQ(migration->runs, 2);
    EXPECT_EQ((*writer)->olderScripts(), Older::finished(10));
}

TEST_F(OlderScriptsTest, AScriptThatFailedItsReadBackIsKeptAndTheMessageSaysWhere)
{
    migrating();
    // The failure carries the script's original bytes. The controller passes them to keep() with
    // the title, and message() then words the card's text around the URL it gets back.
    NativeEncryptionMigration::Failure failure{NativeEncryptionMigration::Failure::Kind::readBack,
                                               "FADE IN:", u"Pilot"_s, u"Pilot couldn't be checked."_s};
    migration->outcome = std::unexpected(NativeAnyError(failure));

    (*writer)->encryptOlderScripts();

    EXPECT_EQ(copy->kept, QList<QByteArray>{"FADE IN:"});
    EXPECT_EQ((*writer)->olderScripts(),
              Older::failed(u"Pilot was kept at /kept/Pilot.quirewell"_s, std::nullopt, Older::Retry::encrypt));

    // Without the bytes nothing is kept and the failure's own text is shown.
    failure.original.reset();
    // The error is built anew because the earlier one holds its own copy of the failure, bytes
    // included.
    migration->outcome = std::unexpected(NativeAnyError(failure));
    (*writer)->encryptOlderScripts();
    // Still one entry, the one from the first run: the second failure did not reach keep().
    EXPECT_EQ(copy->kept.size(), 1);
    EXPECT_EQ((*writer)->olderScripts().message, u"Pilot couldn't be checked."_s);
}

TEST_F(OlderScriptsTest, AFinalizedMigrationReloadsTheAccountAndTheLibrary)
{
    migrating();
    // The second value says that the run also finalized the account, which turns the recorded
    // outcome into "finalized".
    migration->outcome = RunResult(RunResult::value_type{7, true});
    const int fetchesBefore = accountFetches();
    libraryRefreshes.clear();

    (*writer)->encryptOlderScripts();

    ASSERT_TRUE(QTest::qWaitFor([&] { return libraryRefreshes.count() == 1; }, 5000));
    EXPECT_EQ((*writer)->olderScripts(), Older::finished(7));
    // Exactly one reload, checked without a further wait: by the time the library is told, the
    // account must have been fetched again.
    EXPECT_EQ(accountFetches(), fetchesBefore + 1);
    EXPECT_EQ(writer->eventsNamed(u"encryption_older_scripts_completed"_s),
              QStringList{u"encryption_older_scripts_completed documents=7 outcome=finalized"_s});
}

TEST_F(OlderScriptsTest, OnlyAMigratingAccountIsEncryptedAndOneJobAtATime)
{
    // Encrypted already: nothing to do.
    (*writer)->encryptOlderScripts();
    EXPECT_EQ(migration->runs, 0);
    EXPECT_EQ((*writer)->olderScripts(), Older::idle());

    migrating();
    // Holds the first run open, so the two calls after it meet a job in progress.
    migration->gate = std::make_shared<Gate>();
    migration->progress = {{2, 10}};
    (*writer)->encryptOlderScripts();
    (*writer)->encryptOlderScripts();
    (*writer)->saveOlderScriptsCopy(QUrl::fromLocalFile(u"/scripts"_s));
    EXPECT_EQ(migration->runs, 1);
    // The copy shares the one-job rule with the migration: write() was not entered, so no folder
    // was recorded.
    EXPECT_TRUE(copy->chosen.isEmpty());
    EXPECT_EQ((*writer)->olderScripts(), Older::running(2, 10));

    migration->gate->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return (*writer)->olderScripts() == Older::finished(10); }, 5000));
}

TEST_F(OlderScriptsTest, DeactivatingStopsTheMigrationSilently)
{
    migrating();
    migration->gate = std::make_shared<Gate>();
    // A failure that would normally show a message and record an event, so that silence below can
    // only come from the reset.
    migration->outcome = std::unexpected(NativeAnyError(NativeURLError{QNetworkReply::HostNotFoundError}));
    (*writer)->encryptOlderScripts();
    libraryRefreshes.clear();

    (*writer)->deactivate();
    migration->gate->open();
    // Waits for the run to come back with its failure; checking sooner would prove nothing about
    // how that failure is handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return migration->released; }, 5000));

    EXPECT_EQ((*writer)->olderScripts(), Older::idle());
    EXPECT_TRUE(writer->eventsNamed(u"encryption_older_scripts_failed"_s).isEmpty());
    EXPECT_EQ(libraryRefreshes.count(), 0);
}

// A sign-out resets the controller while the run is on a script: the run is told to stop, and the script
// it then cannot vouch for is still kept, though nothing is shown or recorded.
TEST_F(OlderScriptsTest, AResetStopsTheRunAndStillKeepsTheScriptItCouldNotVouchFor)
{
    migrating();
    migration->gate = std::make_shared<Gate>();
    migration->outcome = std::unexpected(NativeAnyError(NativeEncryptionMigration::Failure{
        NativeEncryptionMigration::Failure::Kind::unchecked, "FADE IN:", u"Pilot"_s, u"Pilot wasn't checked."_s}));
    (*writer)->encryptOlderScripts();
    // A stored callback shows that the run was entered and is now held at its gate.
    ASSERT_TRUE(migration->isCancelled);
    EXPECT_FALSE(migration->isCancelled());
    libraryRefreshes.clear();

    (*writer)->deactivate();
    // The answer turns true at once, while the run is still suspended, so a run that asks before
    // its next script can stop there.
    EXPECT_TRUE(migration->isCancelled());
    migration->gate->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return migration->released; }, 5000));

    // The bytes are kept although the controller was reset before the failure arrived: dropping
    // them could lose the writer's text.
    EXPECT_EQ(copy->kept, QList<QByteArray>{"FADE IN:"});
    EXPECT_EQ((*writer)->olderScripts(), Older::idle());
    EXPECT_TRUE(writer->eventsNamed(u"encryption_older_scripts_failed"_s).isEmpty());
    EXPECT_EQ(libraryRefreshes.count(), 0);
}

TEST_F(OlderScriptsTest, AReadableCopyNamesItsFolderOrSaysItCouldNotBeMade)
{
    // No call to migrating() here: a readable copy can be made whatever state the account is in,
    // unlike encrypting.
    copy->gate = std::make_shared<Gate>();
    (*writer)->saveOlderScriptsCopy(QUrl::fromLocalFile(u"/scripts"_s));
    EXPECT_EQ((*writer)->olderScripts(), Older::copying());

    // Hiding the card while copying keeps the copy's state.
    (*writer)->hideOlderScriptsCard();
    EXPECT_TRUE((*writer)->olderScriptsCardHidden());
    EXPECT_EQ((*writer)->olderScripts(), Older::copying());

    copy->gate->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return (*writer)->olderScripts().kind == Older::Kind::copied; }, 5000));
    EXPECT_EQ(copy->chosen, QUrl::fromLocalFile(u"/scripts"_s));
    // Both values come from the double's result, the count of 4 and the last named part of its
    // folder URL.
    EXPECT_EQ((*writer)->olderScripts(), Older::copied(4, u"Older Scripts 2026-12-17"_s));
    EXPECT_EQ(writer->eventsNamed(u"encryption_older_scripts_copied"_s),
              QStringList{u"encryption_older_scripts_copied documents=4"_s});

    // Without a gate and without a result, the next copy fails within the call itself, so its
    // state is checked with no wait.
    copy->gate.reset();
    copy->written.reset();
    (*writer)->saveOlderScriptsCopy(QUrl::fromLocalFile(u"/scripts"_s));
    // The retry is `copy` here, so the card offers the job that failed rather than encrypting.
    EXPECT_EQ((*writer)->olderScripts(),
              Older::failed(u"Your copy couldn't be made. Nothing was changed. Try again in a moment."_s, std::nullopt,
                            Older::Retry::copy));

    // Hidden when nothing runs: the card goes back to idle.
    (*writer)->hideOlderScriptsCard();
    EXPECT_EQ((*writer)->olderScripts(), Older::idle());
}

TEST_F(OlderScriptsTest, FinishingAsksTheServiceOnlyWhenNothingReadableIsLeft)
{
    struct Case {
        const char* name;
        NativeMigrationLibrary library;
        int finalizes;
        int refreshes;
    };
    // A true flag marks an item as encrypted. In the first case the document is done but folder
    // "Act One" is not, so nothing is finalized; in the second both are done, which gives one
    // finalize call and one library notice.
    const std::vector<Case> cases{
        {"one readable folder left", {{{u"d1"_s, true, {}}}, {{u"f1"_s, u"Act One"_s, false, {}}}}, 0, 0},
        {"nothing readable", {{{u"d1"_s, true, {}}}, {{u"f1"_s, {}, true, u"ct"_s}}}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before migrating(), because the refresh in there starts the job that reads it.
        api->library = c.library;
        api->finalizes = 0;
        const int fetches = api->fetches;
        libraryRefreshes.clear();

        migrating(); // the refresh finds the key in memory and starts the finishing job

        // One new fetch per pass: the count runs on across the cases, hence the comparison with
        // the value taken before.
        ASSERT_TRUE(QTest::qWaitFor([&] { return api->fetches == fetches + 1; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return libraryRefreshes.count() == c.refreshes; }, 5000));
        EXPECT_EQ(api->finalizes, c.finalizes);
    }
}

TEST_F(OlderScriptsTest, ReidentificationTellsTheLibraryOnlyWhenDocumentsMovedOrItFailed)
{
    struct Case {
        const char* name;
        std::expected<QList<NativeDocumentReidentification::Move>, NativeAnyError> answer;
        int notices;
    };
    // A failed run also sends a notice, as some documents may have moved before it stopped; only a
    // clean run with no moves stays quiet.
    const std::vector<Case> cases{
        {"nothing moved", QList<NativeDocumentReidentification::Move>{}, 0},
        {"one moved", QList<NativeDocumentReidentification::Move>{{u"old"_s, u"new"_s, 3, 4}}, 1},
        {"failed", std::unexpected(NativeAnyError(NativeURLError{QNetworkReply::TimeoutError})), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reidentification->answer = c.answer;
        const int runs = reidentification->runs;
        reidentified.clear();

        run((*writer)->refresh());

        // One refresh starts one run, and with no gate set the run is over when refresh() is.
        EXPECT_EQ(reidentification->runs, runs + 1);
        EXPECT_EQ(reidentified.count(), c.notices);
    }
}

TEST_F(OlderScriptsTest, AResetStopsAReidentificationUnderWay)
{
    reidentification->gate = std::make_shared<Gate>();
    // refresh() returns although the run is held at its gate, so re-identification goes on beside
    // it and does not delay it.
    run((*writer)->refresh());
    ASSERT_TRUE(reidentification->isCancelled);
    EXPECT_FALSE(reidentification->isCancelled());

    (*writer)->deactivate();

    EXPECT_TRUE(reidentification->isCancelled());
    // Lets the held run end before the fixture and its doubles are torn down.
    reidentification->gate->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reidentification->released; }, 5000));
}

} // namespace
