#include "shared/store/NativeSharedMetaUploader.h"

#include "support/ManualClock.h"
#include "support/TaskWait.h"
#include "support/TestKeyring.h"

#include "platform/Base64.h"
#include "service/NativeSharedSyncError.h"

#include <QCoro/QCoroTask>

#include <QTest>

#include <gtest/gtest.h>

namespace {

using Answer = std::expected<void, NativeAnyError>;

struct Put {
    qint64 generation;
    QString ct;
};

QCoro::Task<Answer> answered(Answer answer)
{
    co_return answer;
}

Answer refused(NativeCollaborationCode code)
{
    return std::unexpected(NativeAnyError(NativeSharedSyncError::refused(code, {})));
}

class SharedMetaUploader : public testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<TestKeyring> keyring = std::make_shared<TestKeyring>();
    QList<Put> puts;
    QList<Answer> answers; // taken in order; success once they run out
    bool mayEdit = true;
    std::function<void()> onPut; // runs as each request reaches the service
    std::shared_ptr<NativeSharedMetaUploader> uploader = NativeSharedMetaUploader::make({
        u"doc-1"_qs,
        u"user-1"_qs,
        keyring,
        [this](qint64 generation, QString ct) {
            puts.append({generation, ct});
            if (onPut)
                onPut();
            return answered(answers.isEmpty() ? Answer() : answers.takeFirst());
        },
        clock,
        [this] { return mayEdit; },
    });

    static SharedMeta meta(qint64 words) { return {u"Night Shift"_qs, 3, words}; }

    // Lets queued uploads run: until `count` requests were made, then until every upload queued so far
    // has ended. Uploads run one after another and a flush ends after those queued before it; with no
    // summary waiting (each caller's has been sent, dropped or was the one last stored) its own sends nothing.
    void settle(qsizetype count)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return puts.size() >= count; }, 5'000));
        waitForTask(uploader->flush());
    }
    SharedMeta opened(const Put& put) const
    {
        const auto envelope = Base64::decodeUrl(put.ct);
        EXPECT_TRUE(envelope);
        const auto meta = SharedEnvelopes::openMeta(*envelope, TestKeyring::key(put.generation).key, u"user-1"_qs,
                                                    u"doc-1"_qs, put.generation);
        EXPECT_TRUE(meta);
        return meta.value_or(SharedMeta());
    }
};

} // namespace

TEST_F(SharedMetaUploader, ABurstSendsItsNewestSummaryOnceItHasBeenQuiet)
{
    uploader->update(meta(1));
    clock->advance(5);
    uploader->update(meta(2));
    EXPECT_EQ(clock->pendingCount(), 1) << "the newer summary starts the one countdown again";
    // An upload starts from the countdown or a flush alone: while the countdown still waits, none has.
    clock->advance(9.9);
    EXPECT_EQ(clock->pendingCount(), 1);
    EXPECT_TRUE(puts.isEmpty());

    clock->advance(0.1);
    settle(1);
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts[0].generation, 1);
    EXPECT_EQ(opened(puts[0]), meta(2));
    for (const QChar c : {u'+', u'/', u'='})
        EXPECT_FALSE(puts[0].ct.contains(c));

    // The summary last stored is never sent again.
    uploader->update(meta(2));
    clock->advance(10);
    settle(0);
    EXPECT_EQ(puts.size(), 1);
}

TEST_F(SharedMetaUploader, FlushSendsAtOnceAndStopIsFinal)
{
    uploader->update(meta(1));
    waitForTask(uploader->flush());
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(clock->pendingCount(), 0);
    waitForTask(uploader->flush());
    EXPECT_EQ(puts.size(), 1) << "nothing waits";

    // A flushed upload that fails with a retried failure arms a retry, which stop takes back.
    answers = {std::unexpected(NativeAnyError(NativeSharedSyncError::offline()))};
    uploader->update(meta(2));
    waitForTask(uploader->flush());
    EXPECT_EQ(clock->pendingCount(), 1);
    uploader->stop();
    EXPECT_EQ(clock->pendingCount(), 0);
    uploader->update(meta(3));
    waitForTask(uploader->flush());
    // Nothing is armed that the clock could fire, and a stopped uploader's flush queues nothing.
    EXPECT_EQ(clock->pendingCount(), 0);
    clock->advance(30);
    EXPECT_EQ(puts.size(), 2);
}

TEST_F(SharedMetaUploader, AReaderNeverSendsUntilItMayEdit)
{
    mayEdit = false;
    uploader->update(meta(1));
    clock->advance(10);
    settle(0);
    waitForTask(uploader->flush());
    EXPECT_TRUE(puts.isEmpty());
    mayEdit = true;
    waitForTask(uploader->flush());
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(opened(puts[0]), meta(1));
}

TEST_F(SharedMetaUploader, WithoutAKeyNothingIsSentOrArmed)
{
    keyring->setEmpty(true);
    uploader->update(meta(1));
    waitForTask(uploader->flush());
    EXPECT_TRUE(puts.isEmpty());
    EXPECT_EQ(clock->pendingCount(), 0);
    EXPECT_EQ(keyring->refreshes(), 1);

    // A key generation outside 1 ... 2^53 - 1 cannot seal: the summary is dropped.
    auto zero = std::make_shared<TestKeyring>(0);
    zero->add(0);
    auto dropped = NativeSharedMetaUploader::make({u"doc-1"_qs, u"user-1"_qs, zero,
                                                   [this](qint64 g, QString ct) {
                                                       puts.append({g, ct});
                                                       return answered({});
                                                   },
                                                   clock, [] { return true; }});
    dropped->update(meta(1));
    waitForTask(dropped->flush());
    EXPECT_TRUE(puts.isEmpty());
    EXPECT_EQ(clock->pendingCount(), 0);
}

TEST_F(SharedMetaUploader, ARotatedKeyIsRefreshedAndSealedAgainOnce)
{
    answers = {refused(NativeCollaborationCode::keyRotated)};
    onPut = [this] { keyring->add(2); }; // the rotation the service refers to
    uploader->update(meta(1));
    waitForTask(uploader->flush());
    ASSERT_EQ(puts.size(), 2);
    EXPECT_EQ(keyring->refreshes(), 1);
    EXPECT_EQ(puts[0].generation, 1);
    EXPECT_EQ(puts[1].generation, 2);
    EXPECT_EQ(opened(puts[1]), meta(1));
    EXPECT_EQ(clock->pendingCount(), 0);

    answers = {refused(NativeCollaborationCode::keyRotated), refused(NativeCollaborationCode::keyRotated)};
    uploader->update(meta(2));
    waitForTask(uploader->flush());
    EXPECT_EQ(puts.size(), 4);
    EXPECT_EQ(keyring->refreshes(), 2);
    EXPECT_EQ(clock->pendingCount(), 1) << "a second refusal waits for the quiet time";
}

TEST_F(SharedMetaUploader, FailuresAreRetriedOrDroppedByKind)
{
    struct Case {
        const char* name;
        Answer failure;
        bool retried;
    };
    const QList<Case> cases{
        {"offline", std::unexpected(NativeAnyError(NativeSharedSyncError::offline())), true},
        {"rate limited", std::unexpected(NativeAnyError(NativeSharedSyncError::rateLimited(3.0))), true},
        {"transport", std::unexpected(NativeAnyError(NativeURLError{})), true},
        {"another refusal", refused(NativeCollaborationCode::notAMember), false},
        {"server", std::unexpected(NativeAnyError(NativeSharedSyncError::server(500))), false},
        {"too large", std::unexpected(NativeAnyError(NativeSharedSyncError::tooLarge())), false},
        {"signed out", std::unexpected(NativeAnyError(NativeSharedSyncError::signedOut())), false},
    };
    qint64 words = 0;
    for (const Case& c : cases) {
        puts.clear();
        answers = {c.failure};
        uploader->update(meta(++words));
        waitForTask(uploader->flush());
        ASSERT_EQ(puts.size(), 1) << c.name;
        EXPECT_EQ(clock->pendingCount(), c.retried ? 1 : 0) << c.name;
        clock->advance(10);
        settle(c.retried ? 2 : 0);
        EXPECT_EQ(puts.size(), c.retried ? 2 : 1) << c.name;
        if (c.retried) {
            EXPECT_EQ(opened(puts.last()), meta(words)) << c.name;
        }
    }
    // A dropped summary does not stop the next one.
    puts.clear();
    uploader->update(meta(++words));
    waitForTask(uploader->flush());
    EXPECT_EQ(puts.size(), 1);
}
