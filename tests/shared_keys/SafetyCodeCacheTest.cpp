/*
 * Tests a cache of safety codes with compute functions that count their calls, so a stored answer
 * can be told from a fresh one. The first test takes one cache through overlapping requests, a
 * changed key id and a clear, and each expected count builds on the steps before it. The others
 * cover a failed computation and the splitting of a code into rows.
 */
#include "shared_keys/NativeSafetyCodeCache.h"

#include "crypto/E2EERandom.h"
#include "crypto/E2EEX25519.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using Party = NativeSafetyCodeCache::Party;

// The public key is freshly random on each call, so two calls with the same user id give different
// parties. Keep the returned value and reuse it where the same pair is meant.
Party party(const QString& userId, const QString& keyId = u"key"_qs)
{
    return {userId, keyId, E2EEX25519::privateKey(E2EERandom::bytes(32))->publicKey()};
}

QCoro::Task<QStringList> bothCodes(NativeSafetyCodeCache& cache, Party a, Party b)
{
    // Both requests are made before either is awaited, so the second finds the first one running.
    auto first = cache.code(a, b);
    auto second = cache.code(b, a);
    const auto one = co_await std::move(first);
    const auto two = co_await std::move(second);
    co_return QStringList{one.value_or(QString()), two.value_or(QString())};
}

} // namespace

TEST(SafetyCodeCache, ComputesEachPairOnceWhicheverOrderAndSharesARunningComputation)
{
    std::atomic<int> computed = 0;
    QSemaphore release;
    NativeSafetyCodeCache cache([&](const E2EESafetyCode::Party& a, const E2EESafetyCode::Party& b) {
        // This blocks the thread it runs on, so the cache must compute away from the test's
        // thread, which only reaches release() after making both requests.
        release.acquire(); // held until both requests are in
        ++computed;
        return E2EESafetyCode::code(a, b);
    });
    const Party ada = party(u"ada"_qs), bo = party(u"bo"_qs);
    auto both = bothCodes(cache, ada, bo);
    // The test expects three computations, each taking a permit: the shared one, the renamed key
    // and the one after clear(). The fourth is spare, so one surplus computation shows up as a
    // wrong count and not as a hang.
    release.release(4);
    const QStringList codes = waitForTask(std::move(both));
    EXPECT_EQ(computed, 1);
    EXPECT_EQ(codes[0], codes[1]);
    EXPECT_EQ(codes[0], *E2EESafetyCode::code({ada.userId, ada.publicKey}, {bo.userId, bo.publicKey}));
    EXPECT_EQ(*waitForTask(cache.code(bo, ada)), codes[0]);
    EXPECT_EQ(computed, 1);

    // The key id is part of the pair, though the code does not use it.
    Party renamed = bo;
    renamed.keyId = u"other"_qs;
    EXPECT_EQ(*waitForTask(cache.code(ada, renamed)), codes[0]);
    EXPECT_EQ(computed, 2);

    cache.clear();
    EXPECT_TRUE(waitForTask(cache.code(ada, bo)));
    EXPECT_EQ(computed, 3);
}

TEST(SafetyCodeCache, AFailureLeavesNothingBehind)
{
    std::atomic<int> computed = 0;
    NativeSafetyCodeCache cache([&](const E2EESafetyCode::Party& a, const E2EESafetyCode::Party& b) {
        ++computed;
        return E2EESafetyCode::code(a, b);
    });
    const Party ada = party(u"ada"_qs);
    const auto first = waitForTask(cache.code(ada, ada));
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().message, u"A safety code compares two different writers."_qs);
    EXPECT_FALSE(waitForTask(cache.code(ada, ada)));
    // Two calls, two computations: a remembered failure would leave the count at 1.
    EXPECT_EQ(computed, 2);
}

TEST(SafetyCodeCache, Rows)
{
    const QString twelve = u"00001 00002 00003 00004 00005 00006 00007 00008 00009 00010 00011 00012"_qs;
    const struct {
        QString code;
        QStringList rows;
    } cases[] = {
        {twelve, {u"00001 00002 00003 00004"_qs, u"00005 00006 00007 00008"_qs, u"00009 00010 00011 00012"_qs}},
        {twelve + u" 00013"_qs,
         {u"00001 00002 00003 00004"_qs, u"00005 00006 00007 00008"_qs, u"00009 00010 00011 00012"_qs, u"00013"_qs}},
        {u"  00001\n\n00002   00003\t00004 00005 \n"_qs, {u"00001 00002 00003 00004"_qs, u"00005"_qs}},
        {QString(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NativeSafetyCodeCache::rows(c.code), c.rows) << c.code.toStdString();
}
