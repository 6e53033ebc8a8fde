// The same seeded edits give the same document bytes on every thread, each thread with its own host, all
// running at once. The library is deterministic for fixed actors and times, so a difference, a refusal or a
// trap means memory of the library was read or written wrongly somewhere between it and the host.
//
// Two rounds in every test run; scripts/stress-automerge runs it many times over with QW_AUTOMERGE_THREAD_ROUNDS
// rounds each. QW_AUTOMERGE_THREAD_SEED sets the first round's seed (1), QW_AUTOMERGE_THREADS the threads (6).

#include "AutomergeTestSupport.h"

#include "automerge/AutomergePackage.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include <pthread.h>
#include <signal.h>

namespace {

template<typename T> T take(std::expected<T, AutomergeError> result)
{
    if (!result)
        throw std::runtime_error("Automerge failed: " + result.error().message.toStdString());
    return std::move(*result);
}

void check(const std::expected<void, AutomergeError>& result)
{
    if (!result)
        throw std::runtime_error("Automerge failed: " + result.error().message.toStdString());
}

// Text of every width: ASCII, runs of spaces, two- and three-byte characters, surrogate pairs.
QString someText(QRandomGenerator& random)
{
    static const std::array<QString, 8> pieces{QStringLiteral("a"),    QStringLiteral("    "), QStringLiteral("é"),
                                               QStringLiteral("言葉"), QStringLiteral("🎬"),   QStringLiteral("INT. "),
                                               QStringLiteral("\n"),   QStringLiteral("ß")};
    QString text;
    const int count = random.bounded(40) == 0 ? 200 + random.bounded(600) : random.bounded(12);
    for (int n = 0; n < count; ++n)
        text += random.bounded(3) == 0 ? pieces[random.bounded(int(pieces.size()))]
                                       : QString(QChar(u'a' + random.bounded(26)));
    return text;
}

// Three writers edit, exchange changes, fork, roll back and reload; the digest covers every text length,
// every patch count and every saved document.
QByteArray run(const std::shared_ptr<AutomergeHost>& host, quint32 seed, int steps)
{
    QRandomGenerator random(seed);
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    QCryptographicHash digest(QCryptographicHash::Sha256);
    auto note = [&](const QByteArray& bytes) { digest.addData(bytes); };

    AutomergeDocument first = take(AutomergeDocument::create(host, actorId(QStringLiteral("aa01"))));
    const AutomergeObjectId text =
        take(first.putObject(AutomergeObjectId::root(), QStringLiteral("text"), AutomergeObjectType::Text));
    const AutomergeObjectId list =
        take(first.putObject(AutomergeObjectId::root(), QStringLiteral("list"), AutomergeObjectType::List));
    const AutomergeObjectId map =
        take(first.putObject(AutomergeObjectId::root(), QStringLiteral("map"), AutomergeObjectType::Map));
    check(first.splice(text, 0, 0, QStringLiteral("It begins.")));
    take(first.commit(std::nullopt, time));
    const QByteArray start = take(first.save());
    std::vector<AutomergeDocument> docs;
    docs.push_back(std::move(first));
    for (const QString& actor : {QStringLiteral("bb02"), QStringLiteral("cc03")})
        docs.push_back(take(AutomergeDocument::load(host, start, actorId(actor))));

    for (int step = 0; step < steps; ++step) {
        AutomergeDocument& doc = docs[random.bounded(int(docs.size()))];
        const qint64 length = take(doc.length(text));
        switch (random.bounded(10)) {
        case 0:
        case 1:
        case 2: {
            const qint64 at = random.bounded(int(length + 1));
            const qint64 cut = std::min<qint64>(random.bounded(4), length - at);
            // Never between the halves of a surrogate pair.
            const QString now = take(doc.text(text));
            if ((at > 0 && at < now.size() && now[at].isLowSurrogate())
                || (at + cut > 0 && at + cut < now.size() && now[at + cut].isLowSurrogate()))
                break;
            check(doc.splice(text, at, cut, someText(random)));
            break;
        }
        case 3:
            check(doc.put(map, QStringLiteral("k%1").arg(random.bounded(20)),
                          random.bounded(2) ? AutomergeScalar(someText(random))
                                            : AutomergeScalar(qint64(random.bounded(1000)))));
            break;
        case 4:
            check(doc.insert(list, random.bounded(int(take(doc.length(list)) + 1)), someText(random)));
            break;
        case 5: {
            check(doc.startPatches());
            check(doc.splice(text, 0, 0, someText(random)));
            note(QByteArray::number(take(doc.patchesSinceStart()).size()));
            break;
        }
        case 6:
            check(doc.splice(text, 0, 0, someText(random)));
            check(doc.rollback());
            break;
        case 7: {
            AutomergeDocument& other = docs[random.bounded(int(docs.size()))];
            if (&other == &doc)
                break;
            take(doc.commit(std::nullopt, time));
            take(other.commit(std::nullopt, time));
            const QByteArray changes = take(doc.encodeChangesSince(take(other.heads())));
            note(QByteArray::number(take(other.applyEncodedChangesWithPatches(changes)).size()));
            break;
        }
        case 8: {
            take(doc.commit(std::nullopt, time));
            AutomergeDocument copy = take(doc.fork(actorId(QStringLiteral("dd%1").arg(step, 6, 16, QChar(u'0')))));
            check(copy.splice(text, 0, 0, someText(random)));
            take(copy.commit(std::nullopt, time));
            for (AutomergeDocument& other : docs) {
                if (&other == &doc)
                    continue;
                take(other.commit(std::nullopt, time));
                note(QByteArray::number(take(other.mergeWithPatches(copy)).size()));
            }
            break;
        }
        default: {
            take(doc.commit(std::nullopt, time));
            const QByteArray saved = take(doc.save());
            note(saved);
            doc = take(AutomergeDocument::load(host, saved, doc.actor()));
            break;
        }
        }
        note(QByteArray::number(take(doc.length(text))));
    }
    for (AutomergeDocument& doc : docs) {
        take(doc.commit(std::nullopt, time));
        for (AutomergeDocument& other : docs)
            if (&other != &doc)
                check(doc.merge(other));
        note(take(doc.save()));
    }
    return digest.result();
}

int setting(const char* name, int otherwise)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : otherwise;
}

TEST(AutomergeThreads, TheSameEditsGiveTheSameBytesOnEveryThreadAtOnce)
{
    const int threads = setting("QW_AUTOMERGE_THREADS", 6);
    constexpr int steps = 300;
    const int rounds = std::max(setting("QW_AUTOMERGE_THREAD_ROUNDS", 2), 1);
    const auto firstSeed = quint32(setting("QW_AUTOMERGE_THREAD_SEED", 1));
    for (int round = 0; round < rounds; ++round) {
        const quint32 seed = firstSeed + quint32(round);
        SCOPED_TRACE(seed);
        const QByteArray expected = run(take(AutomergeHost::forThisThread()), seed, steps);
        std::vector<QByteArray> got(threads);
        std::vector<std::string> errors(threads);
        std::vector<std::thread> workers;
        for (int n = 0; n < threads; ++n)
            workers.emplace_back([&, n] {
                std::shared_ptr<AutomergeHost> host;
                try {
                    // Half the threads start from a fresh host, whose module runs cold again.
                    host = n % 2 ? take(AutomergeHost::create(take(AutomergePackage::embedded())))
                                 : take(AutomergeHost::forThisThread());
                    got[n] = run(host, seed, steps);
                } catch (const std::exception& e) {
                    errors[n] = e.what();
                }
                host.reset();
                AutomergeHost::releaseThisThread();
            });
        for (auto& worker : workers)
            worker.join();
        for (int n = 0; n < threads; ++n) {
            EXPECT_EQ(errors[n], "") << "thread " << n;
            EXPECT_EQ(got[n].toHex().toStdString(), expected.toHex().toStdString()) << "thread " << n;
        }
        if (testing::Test::HasFailure())
            break;
    }
}

// The alternate signal stack a thread has as it ends, seen from a thread-specific value's destructor in its
// second round, after every destructor of the first round (the module's among them) has run.
struct StackAtThreadEnd {
    pthread_key_t key{};
    int rounds = 0;
    stack_t stack{};

    static void destroy(void* value)
    {
        auto* self = static_cast<StackAtThreadEnd*>(value);
        if (++self->rounds == 1) {
            pthread_setspecific(self->key, self);
            return;
        }
        sigaltstack(nullptr, &self->stack);
    }
};

// A thread that runs the module is given an alternate signal stack of its own (where a fault at the end of its
// stack is handled) and gives it back as it ends: threads that come and go leave no stack behind, and none is
// still installed when the C library and the sanitizers take the thread down (AddressSanitizer then stops the
// process, taking the stack for its own).
TEST(AutomergeThreads, AThreadThatRanTheModuleGivesBackItsSignalStackAsItEnds)
{
    StackAtThreadEnd atEnd;
    ASSERT_EQ(pthread_key_create(&atEnd.key, &StackAtThreadEnd::destroy), 0);
    stack_t during{};
    std::string error;
    std::thread worker([&] {
        try {
            auto host = take(AutomergeHost::create(take(AutomergePackage::embedded())));
            AutomergeDocument document = take(AutomergeDocument::create(host, actorId(QStringLiteral("aa01"))));
            check(document.splice(
                take(document.putObject(AutomergeObjectId::root(), QStringLiteral("text"), AutomergeObjectType::Text)),
                0, 0, QStringLiteral("FADE IN:")));
        } catch (const std::exception& e) {
            error = e.what();
        }
        sigaltstack(nullptr, &during);
        AutomergeHost::releaseThisThread();
        pthread_setspecific(atEnd.key, &atEnd);
    });
    worker.join();
    pthread_key_delete(atEnd.key);
    ASSERT_EQ(error, "");
    ASSERT_FALSE(during.ss_flags & SS_DISABLE) << "the module ran without an alternate signal stack";
    EXPECT_EQ(atEnd.rounds, 2);
    EXPECT_TRUE((atEnd.stack.ss_flags & SS_DISABLE) || atEnd.stack.ss_sp != during.ss_sp)
        << "the thread ended with the module's signal stack still installed";
}

} // namespace
