#include "EngineLogSupport.h"
#include "EngineTestSupport.h"

#include "crypto/E2EEBytes.h"
#include "crypto/E2EEContext.h"
#include "crypto/E2EEEnvelope.h"
#include "service/NativeSharedTransport.h"
#include "shared/engine/NativeSharedSealing.h"
#include "shared/engine/NativeSharedUpkeep.h"
#include "support/TaskWait.h"

#include <QMutex>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct UploadTag {};

// The service as a script of answers to posts: each post takes the next answer, and once they run out
// every post is logged with the next number. Every other call fails offline.
class ScriptedTransport final : public NativeSharedTransport {
public:
    void answer(NativeCollaborationResult<NativePostedChange> answer)
    {
        QMutexLocker locker(&m_lock);
        m_answers.append(std::move(answer));
    }
    QList<NativeSharedChangeUpload> posts() const
    {
        QMutexLocker locker(&m_lock);
        return m_posts;
    }
    QStringList postedIds() const
    {
        QStringList ids;
        for (const auto& post : posts())
            ids.append(post.batchId);
        return ids;
    }

    Task<std::optional<NativeSharedSnapshotRow>> snapshot(QString) const override { co_return offline(); }
    Task<NativeSharedChangesPage> changes(QString, qint64) const override { co_return offline(); }
    Task<NativePostedChange> postChange(QString, NativeSharedChangeUpload upload) const override
    {
        QMutexLocker locker(&m_lock);
        m_posts.append(upload);
        if (!m_answers.isEmpty())
            co_return m_answers.takeFirst();
        co_return NativePostedChange{++m_logged, false};
    }
    Task<void> putSnapshot(QString, NativeSharedSnapshotUpload) const override { co_return offline(); }
    Task<void> rotate(QString, NativeRotationUpload) const override { co_return offline(); }

private:
    static std::unexpected<NativeAnyError> offline()
    {
        return std::unexpected(NativeAnyError(NativeSharedSyncError::offline()));
    }

    mutable QMutex m_lock;
    mutable QList<NativeSharedChangeUpload> m_posts;
    mutable QList<NativeCollaborationResult<NativePostedChange>> m_answers;
    mutable qint64 m_logged = 0;
};

} // namespace

template<> struct NativeSharedEngineTesting<UploadTag> {
    using Engine = NativeSharedDocumentEngine;

    static void run(Engine& engine, const std::function<QCoro::Task<void>(Engine&)>& body)
    {
        waitForTask(engine.onEngine<void>([&]() -> QCoro::Task<void> { co_await body(engine); }));
    }
    // As an opening leaves an engine whose outbox holds `entries`.
    static void openWith(Engine& engine, const QList<NativeSharedOutboxEntry>& entries)
    {
        run(engine, [&](Engine& e) -> QCoro::Task<void> {
            e.readable = true;
            e.opening = false;
            for (const auto& entry : entries)
                e.stored.insert(entry.batchId, entry);
            co_return;
        });
    }
    static void uploadAll(Engine& engine)
    {
        run(engine, [](Engine& e) -> QCoro::Task<void> {
            // A retry the last pass armed would hold this one back.
            e.cancelRetry();
            co_await e.uploadAll(false);
        });
    }
    // A pass as flush() and key rotation start it (forced) or as the timers do (when due), with a
    // back-off armed first: `atLeast` is the wait the service asked for, 0 for an ordinary failure.
    static void passUnderBackOff(Engine& engine, double atLeast, bool forced)
    {
        run(engine, [&](Engine& e) -> QCoro::Task<void> {
            e.backOff(atLeast);
            if (forced)
                co_await e.uploadAll(true);
            else
                co_await e.uploadIfDue();
        });
    }
    static bool rotate(Engine& engine, qint64 generation)
    {
        bool rotated = false;
        run(engine, [&](Engine& e) -> QCoro::Task<void> {
            auto rotating = e.rotate(generation);
            const auto answer = co_await std::move(rotating);
            rotated = answer && *answer;
        });
        return rotated;
    }
    // A change typed and then sealed when its wait is over, with the pass that follows the seal; `backedOff`
    // arms an ordinary failure's retry first.
    static void typedThenDue(Engine& engine, const QByteArray& change, bool backedOff)
    {
        run(engine, [&](Engine& e) -> QCoro::Task<void> {
            e.cancelRetry();
            if (backedOff)
                e.backOff(0);
            e.unsent.append(change);
            e.unsentSince = e.nowMs();
            co_await e.sendDue();
        });
    }
    struct Seen {
        QList<NativeSharedOutboxEntry> queued;
        qint64 serverSeq = 0;
        std::optional<NativeSharedSyncStatus> uploadHold;
    };
    static Seen seen(Engine& engine)
    {
        Seen seen;
        run(engine, [&](Engine& e) -> QCoro::Task<void> {
            seen.queued = co_await e.queued();
            seen.serverSeq = e.serverSeq;
            seen.uploadHold = e.uploadHold;
            co_return;
        });
        return seen;
    }
};
using Upload = NativeSharedEngineTesting<UploadTag>;

namespace {

NativeSharedOutboxEntry entry(const QString& batchId, qint64 queuedAt, qint64 generation = 1)
{
    const QByteArray plaintext = "changes of " + batchId.toUtf8();
    const auto sealed =
        NativeSharedSealing::sealChange(plaintext, TestKeyring::key(generation), u"user-1"_s, u"doc-1"_s);
    return {u"doc-1"_s, batchId, generation, E2EEBytes::base64URL(*sealed), queuedAt, false, false};
}

QStringList idsOf(const QList<NativeSharedOutboxEntry>& entries)
{
    QStringList ids;
    for (const auto& entry : entries)
        ids.append(entry.batchId);
    return ids;
}

class EngineUploadTest : public ::testing::Test {
protected:
    std::shared_ptr<NativeSharedDocumentEngine> start(const QList<NativeSharedOutboxEntry>& entries)
    {
        for (const auto& queued : entries)
            parts.store->put(queued);
        auto options = parts.options();
        options.transport = transport;
        auto engine = NativeSharedDocumentEngine::make(std::move(options));
        Upload::openWith(*engine, entries);
        return engine;
    }

    EngineParts parts;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
};

} // namespace

// Oldest first, equal times by batch id; each entry goes once and leaves the outbox once the service has
// given it a number.
TEST_F(EngineUploadTest, EntriesGoOutOldestFirstAndLeaveOnceNumbered)
{
    auto engine = start({entry(u"b"_s, 5), entry(u"a"_s, 5), entry(u"c"_s, 3)});

    Upload::uploadAll(*engine);

    EXPECT_EQ(transport->postedIds(), (QStringList{u"c"_s, u"a"_s, u"b"_s}));
    const auto seen = Upload::seen(*engine);
    EXPECT_TRUE(seen.queued.isEmpty());
    EXPECT_TRUE(parts.store->entries(u"doc-1"_s).isEmpty());
    EXPECT_EQ(seen.serverSeq, 3);
    EXPECT_EQ(seen.uploadHold, std::nullopt);
}

// A wait the service asked for holds every pass, a forced one too; after an ordinary failure only the
// passes the timers start wait for the retry, while a forced pass goes at once.
TEST_F(EngineUploadTest, ABackOffHoldsPassesAsTheServiceAsked)
{
    struct Case {
        const char* name;
        double atLeast;
        bool forced;
        bool posts;
    };
    const QList<Case> cases{
        {"Retry-After of 90 s, forced pass", 90, true, false},
        {"Retry-After of 90 s, pass when due", 90, false, false},
        {"ordinary failure, forced pass", 0, true, true},
        {"ordinary failure, pass when due", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        transport = std::make_shared<ScriptedTransport>();
        parts.store = std::make_shared<FaultySharedStore>();
        auto engine = start({entry(u"waiting"_s, 1)});

        Upload::passUnderBackOff(*engine, c.atLeast, c.forced);

        EXPECT_EQ(transport->postedIds(), c.posts ? QStringList{u"waiting"_s} : QStringList{});
        EXPECT_EQ(parts.store->entries(u"doc-1"_s).size(), c.posts ? 0 : 1);
    }
}

// A post that fails ends the pass with the rest kept in order; the failed entry is marked as posted, so
// the next pass sends it again under the same id and the service's "duplicate" answer counts as success.
TEST_F(EngineUploadTest, AFailedPostIsSentAgainUnderItsIdAndNothingIsDoubled)
{
    auto engine = start({entry(u"first"_s, 1), entry(u"second"_s, 2), entry(u"third"_s, 3)});
    transport->answer(NativePostedChange{1, false});
    transport->answer(std::unexpected(NativeAnyError(NativeURLError{QNetworkReply::RemoteHostClosedError})));

    Upload::uploadAll(*engine);

    EXPECT_EQ(transport->postedIds(), (QStringList{u"first"_s, u"second"_s}));
    const auto stored = parts.store->entries(u"doc-1"_s);
    EXPECT_EQ(idsOf(stored), (QStringList{u"second"_s, u"third"_s}));
    EXPECT_TRUE(stored[0].attempted);
    EXPECT_FALSE(stored[1].attempted);
    EXPECT_EQ(Upload::seen(*engine).uploadHold, NativeSharedSyncStatus::offline);

    // The service had taken the batch before the connection closed.
    transport->answer(NativePostedChange{2, true});
    transport->answer(NativePostedChange{3, false});
    Upload::uploadAll(*engine);

    const QList<NativeSharedChangeUpload> posts = transport->posts();
    EXPECT_EQ(transport->postedIds(), (QStringList{u"first"_s, u"second"_s, u"second"_s, u"third"_s}));
    EXPECT_EQ(posts[1], posts[2]);
    const auto seen = Upload::seen(*engine);
    EXPECT_TRUE(seen.queued.isEmpty());
    EXPECT_TRUE(parts.store->entries(u"doc-1"_s).isEmpty());
    EXPECT_EQ(seen.serverSeq, 3);
    EXPECT_EQ(seen.uploadHold, std::nullopt);
}

// A batch sealed for the pass that runs at once reaches the store in one write, already marked as
// attempted, so its post needs no second write of it; a killed process finds it marked and posts it again
// under its id. One sealed while a back-off holds the passes is stored unmarked.
TEST_F(EngineUploadTest, ABatchSealedForThePassAtHandIsStoredOnceAndMarked)
{
    struct Case {
        const char* name;
        bool backedOff;
        bool postFails;
        qsizetype posts;
        int writes;
        QList<bool> storedAttempted;
    };
    const QList<Case> cases{
        {"the service takes it: its write and its removal", false, false, 1, 2, {}},
        {"the post fails: one write, marked", false, true, 1, 1, {true}},
        {"a back-off holds the pass: one write, unmarked", true, false, 0, 1, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        transport = std::make_shared<ScriptedTransport>();
        parts.store = std::make_shared<FaultySharedStore>();
        auto engine = start({});
        if (c.postFails)
            transport->answer(std::unexpected(NativeAnyError(NativeURLError{QNetworkReply::RemoteHostClosedError})));

        Upload::typedThenDue(*engine, "typed", c.backedOff);

        EXPECT_EQ(transport->postedIds().size(), c.posts);
        EXPECT_EQ(parts.store->writes(), c.writes);
        const auto stored = parts.store->entries(u"doc-1"_s);
        QList<bool> attempted;
        for (const auto& kept : stored)
            attempted.append(kept.attempted);
        EXPECT_EQ(attempted, c.storedAttempted);
        if (!c.postFails)
            continue;
        // The next pass posts it again under the same id and writes only its removal.
        Upload::uploadAll(*engine);
        const QStringList ids = transport->postedIds();
        ASSERT_EQ(ids.size(), 2);
        EXPECT_EQ(ids[0], ids[1]);
        EXPECT_EQ(ids[0], stored[0].batchId);
        EXPECT_EQ(parts.store->writes(), c.writes + 1);
        EXPECT_TRUE(parts.store->entries(u"doc-1"_s).isEmpty());
    }
}

// A refusal because the key was rotated re-seals the waiting entries under the new generation, keeping
// their ids and places, and the pass goes on with them.
TEST_F(EngineUploadTest, AKeyRotatedRefusalReSealsTheQueueUnderTheNewGeneration)
{
    auto engine = start({entry(u"one"_s, 1), entry(u"two"_s, 2)});
    parts.keyring->add(2);
    transport->answer(std::unexpected(
        NativeAnyError(NativeSharedSyncError::refused(NativeCollaborationCode::keyRotated, u"rotated"_s))));

    Upload::uploadAll(*engine);

    const QList<NativeSharedChangeUpload> posts = transport->posts();
    ASSERT_EQ(transport->postedIds(), (QStringList{u"one"_s, u"one"_s, u"two"_s}));
    EXPECT_EQ(posts[0].generation, 1);
    for (const qsizetype i : {1, 2}) {
        EXPECT_EQ(posts[i].generation, 2);
        const E2EEContext context{
            E2EEEnvelopeKind::sharedChange, u"user-1"_s, u"doc-1"_s, 2, std::nullopt, std::nullopt};
        const auto opened = E2EEEnvelope::open(*E2EEBytes::data(posts[i].ct), TestKeyring::key(2).key, context);
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(*opened, "changes of " + posts[i].batchId.toUtf8());
    }
    EXPECT_TRUE(Upload::seen(*engine).queued.isEmpty());
}

// A rotation to a newer generation re-seals only what is older than it; batch ids and queue places stay.
// A refresh that answers no newer key re-seals nothing and waits for one.
TEST_F(EngineUploadTest, RotationReSealsOnlyOlderEntriesInPlace)
{
    const NativeSharedOutboxEntry newest = entry(u"g3"_s, 30, 3);
    auto engine = start({entry(u"g1"_s, 10, 1), entry(u"g2"_s, 20, 2), newest});
    parts.keyring->add(2);
    parts.keyring->add(3);

    EXPECT_FALSE(Upload::rotate(*engine, 3));
    EXPECT_EQ(Upload::seen(*engine).uploadHold, NativeSharedSyncStatus::waitingForKey);

    ASSERT_TRUE(Upload::rotate(*engine, 1));

    const auto queued = Upload::seen(*engine).queued;
    ASSERT_EQ(idsOf(queued), (QStringList{u"g1"_s, u"g2"_s, u"g3"_s}));
    for (const auto& resealed : queued) {
        EXPECT_EQ(resealed.generation, 3) << resealed.batchId.toStdString();
        const E2EEContext context{
            E2EEEnvelopeKind::sharedChange, u"user-1"_s, u"doc-1"_s, 3, std::nullopt, std::nullopt};
        EXPECT_TRUE(E2EEEnvelope::open(*E2EEBytes::data(resealed.ct), TestKeyring::key(3).key, context).has_value());
    }
    EXPECT_EQ(queued[0].queuedAt, 10);
    EXPECT_EQ(queued[1].queuedAt, 20);
    EXPECT_EQ(queued[2], newest);
    EXPECT_EQ(idsOf(parts.store->entries(u"doc-1"_s)), (QStringList{u"g1"_s, u"g2"_s, u"g3"_s}));
}

// An entry too large to post that holds several changes goes out as parts, in the order of its changes,
// under the ids every client gives them; together they carry exactly the entry's changes.
TEST_F(EngineUploadTest, AnEntryTooLargeToPostGoesOutInParts)
{
    StartingScript script;
    ScriptWriter writer = script.writer(QStringLiteral("cccc2222"));
    QRandomGenerator random(7);
    QByteArray plaintext;
    for (int change = 0; change < 6; ++change) {
        QString text(200'000, u'a');
        for (QChar& letter : text)
            letter = QChar(u'a' + random.bounded(26));
        plaintext += writer.type(text);
    }
    const auto sealed = NativeSharedSealing::sealChange(plaintext, TestKeyring::key(1), u"user-1"_s, u"doc-1"_s);
    const NativeSharedOutboxEntry parent{
        u"doc-1"_s, u"9b2e6c1d-4f3a-4e8b-a1c2-d3e4f5a6b7c8"_s, 1, E2EEBytes::base64URL(*sealed), 5'000, false, false};
    ASSERT_GT(parent.ct.size(), 2'097'152);
    auto engine = start({parent});

    Upload::uploadAll(*engine);

    const QList<NativeSharedChangeUpload> posts = transport->posts();
    ASSERT_GE(posts.size(), 2);
    QByteArray carried;
    for (qsizetype i = 0; i < posts.size(); ++i) {
        EXPECT_EQ(posts[i].batchId, NativeSharedUpkeep::partBatchId(parent.batchId, i, posts.size()));
        EXPECT_LE(posts[i].ct.size(), 2'097'152);
        const E2EEContext context{
            E2EEEnvelopeKind::sharedChange, u"user-1"_s, u"doc-1"_s, 1, std::nullopt, std::nullopt};
        carried +=
            E2EEEnvelope::open(*E2EEBytes::data(posts[i].ct), TestKeyring::key(1).key, context).value_or(QByteArray());
    }
    EXPECT_EQ(carried, plaintext);
    EXPECT_TRUE(Upload::seen(*engine).queued.isEmpty());
    EXPECT_TRUE(parts.store->entries(u"doc-1"_s).isEmpty());
}
