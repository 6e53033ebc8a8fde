// Local edits of a shared script: what edit() writes, queues and tells, how a change too large to seal
// is refused before it lands, and the bookkeeping of local work behind the collision search.

#include "EngineTestSupport.h"
#include "LocalEditsProbe.h"
#include "support/FaultySharedStore.h"
#include "support/TaskWait.h"

#include "../SharedModelTestSupport.h"

#include "shared/authorship/NativeAttribution.h"
#include "shared/engine/NativeSharedLocalStore.h"
#include "shared/model/NativeStrandedDrafts.h"
#include "shared/model/SharedAutomergeChange.h"

#include <QMutex>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using Kind = NativeSharedEngineError::Kind;

// The engine's log callback appends to this list while a test counts in it. Both sides take the
// mutex, so the engine may report from a thread other than the test's.
struct Problems {
    QMutex mutex;
    QList<NativeSharedProblem> list;
    int count(NativeSharedProblem::Kind kind)
    {
        QMutexLocker lock(&mutex);
        return int(
            std::count_if(list.cbegin(), list.cend(), [&](const auto& problem) { return problem.kind == kind; }));
    }
};

class EngineLocalEdits : public ::testing::Test {
protected:
    // The order of these members matters: the initializer of `engine` calls make(), which reads
    // `parts`, `store`, `problems` and `batchCount`, and members are initialized in the order they
    // are declared. Moving `engine` up would hand make() members that do not exist yet.
    EngineParts parts;
    std::shared_ptr<FaultySharedStore> store = std::make_shared<FaultySharedStore>();
    std::shared_ptr<Problems> problems = std::make_shared<Problems>();
    std::shared_ptr<std::atomic<int>> batchCount = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<NativeSharedDocumentEngine> engine = make();

    // Builds a new engine on whatever `store` points to now, so a test that wants an empty store
    // replaces `store` first and calls this afterwards. Problems and batch numbers carry on from
    // one engine to the next within a test.
    std::shared_ptr<NativeSharedDocumentEngine> make()
    {
        auto options = parts.options();
        options.store = store;
        // Tests look this actor up by its hex form, thirty-two times the letter e, when they read
        // claims and evidence.
        options.actor = actor('e');
        // The callback holds its own reference to the list, so a report that comes late still has
        // somewhere to go after the fixture has let go of its pointer.
        options.log = [problems = problems](const NativeSharedProblem& problem) {
            QMutexLocker lock(&problems->mutex);
            problems->list.append(problem);
        };
        // The counter is raised before it is used, so the first id is batch-1. It is shared by the
        // engines of a test, so a second engine cannot hand out an id that the first already used.
        options.newBatchId = [count = batchCount] { return QStringLiteral("batch-%1").arg(++*count); };
        return NativeSharedDocumentEngine::make(options);
    }

    // Puts a script into the engine without going through edit(), so no local change is queued by
    // it. The default lines have the ids 1 and 2, and most tests retype the second one, at index
    // 1.
    void holdScript(const QList<ScreenplayElement>& lines = {line(1, u"INT. HOUSE - DAY"_qs, u"sceneHeading"_qs),
                                                             line(2, u"Rain on the roof."_qs)})
    {
        LocalEditsProbe::holdScript(*engine, script(lines), u"owner-0"_qs);
    }

    // The lines the engine shows, copied where they live.
    QList<ScreenplayElement> shown()
    {
        QList<ScreenplayElement> elements;
        for (const auto& visible : LocalEditsProbe::shownLines(*engine))
            elements.append(visible.element);
        return elements;
    }

    // The writer retypes line `index` as `text`, at the heads the editor shows.
    NativeSharedDocumentEngine::EditOutcome type(qsizetype index, const QString& text)
    {
        // Lines and heads are read in two steps and belong together only if nothing changes the
        // document in between, which holds here because the test is the only writer. Text equal to
        // what is shown is still sent as an edit, and some tests depend on that.
        const auto before = shown();
        auto after = before;
        after[index].setText(text);
        return edit({NativeSharedEdit::Elements{before, after, waitForTask(engine->heads()), std::nullopt, false}});
    }

    // Blocks the test until the engine has answered, so consecutive calls are carried out one
    // after the other.
    NativeSharedDocumentEngine::EditOutcome edit(NativeSharedEdit edit)
    {
        auto task = engine->edit(std::move(edit));
        return waitForTask(std::move(task));
    }

    // Counts what the log has collected so far, so drain() has to come first or recent events are
    // missed.
    static int localEvents(const EventLog& log)
    {
        return int(std::count_if(log.events.cbegin(), log.events.cend(), [](const NativeSharedEngineEvent& event) {
            return std::holds_alternative<NativeSharedEngineEvent::Local>(event.value);
        }));
    }

    // Gives nullopt for a successful edit and also for an error of another type. Comparing the
    // answer with a Kind therefore fails in both cases, but a bare nullopt does not prove that the
    // edit went through.
    static std::optional<Kind> refusal(const NativeSharedDocumentEngine::EditOutcome& outcome)
    {
        if (outcome)
            return std::nullopt;
        const auto* engineError = std::get_if<NativeSharedEngineError>(&outcome.error());
        return engineError ? std::optional(engineError->kind) : std::nullopt;
    }
};

// Each case must refuse with its own kind and leave no trace: nothing unsent, the same heads, no
// write to the store.
TEST_F(EngineLocalEdits, EditsAreRefusedWhileClosedRemovedOrNotOpen)
{
    struct Case {
        const char* name;
        std::function<void(NativeSharedDocumentEngine&)> arrange;
        Kind refused;
    };
    const QList<Case> cases{
        {"never opened", [](NativeSharedDocumentEngine&) {}, Kind::notOpen},
        {"frozen", [](NativeSharedDocumentEngine& e) { e.freeze(); }, Kind::closed},
        {"removed", [](NativeSharedDocumentEngine& e) { LocalEditsProbe::markRemoved(e); }, Kind::removed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store per case keeps the write count at zero from the start, and the new engine
        // carries over no frozen or removed state from the case before.
        store = std::make_shared<FaultySharedStore>();
        engine = make();
        // The never-opened case needs an engine that holds no script. The other two need one, or
        // they would be refused as not open before their own state counted.
        if (c.refused != Kind::notOpen)
            holdScript();
        const auto headsBefore = LocalEditsProbe::state(*engine).heads;
        c.arrange(*engine);

        const auto outcome = edit({NativeSharedEdit::ResolveCollision{1, u"EXT. HOUSE - NIGHT"_qs}});
        // Flushing gives a change that was queued by mistake the chance to reach the store.
        // Without it, the zero writes expected below would prove little.
        waitForTask(engine->flush());

        EXPECT_EQ(refusal(outcome), c.refused);
        EXPECT_FALSE(engine->holdsUnsent());
        EXPECT_EQ(LocalEditsProbe::state(*engine).heads, headsBefore);
        EXPECT_EQ(store->writes(), 0);
    }
}

// Two real edits and one repeat: the serial rises by one for the second edit and stays for the
// repeat, which also brings no event and no third unsent change.
TEST_F(EngineLocalEdits, EachChangingEditIsQueuedAnnouncedAndClaimedOnce)
{
    holdScript();
    EventLog log(*engine);

    const auto first = type(1, u"Rain on the tin roof."_qs);
    // The pause separates the two edits in time. `unsentSince` must then lie 100 ms before now,
    // which shows that it keeps the moment of the first waiting change and is not moved on by the
    // second.
    parts.clock->advance(0.1);
    const auto second = type(1, u"Rain on the old tin roof."_qs);
    const auto nothing = type(1, u"Rain on the old tin roof."_qs);
    log.drain();

    ASSERT_TRUE(first && second && nothing);
    EXPECT_EQ(second->serial, first->serial + 1);
    EXPECT_EQ(nothing->serial, second->serial);
    EXPECT_EQ(nothing->heads, second->heads);
    EXPECT_FALSE(first->merged.has_value());
    EXPECT_EQ(first->marks.size(), 1);
    int locals = 0;
    for (const auto& event : log.events)
        if (const auto* local = std::get_if<NativeSharedEngineEvent::Local>(&event.value)) {
            ++locals;
            // `locals` has already been raised for this event, so 1 stands for the first edit and
            // 2 for the second. This checks the order of the events as well as their number.
            EXPECT_EQ(local->change.serial, locals == 1 ? first->serial : second->serial);
        }
    EXPECT_EQ(locals, 2);
    EXPECT_EQ(shown().at(1).text(), u"Rain on the old tin roof."_qs);

    const auto state = LocalEditsProbe::state(*engine);
    EXPECT_EQ(state.unsent.size(), 2);
    EXPECT_EQ(state.localWork, 2);
    EXPECT_EQ(state.unsentSince, parts.clock->now().toMSecsSinceEpoch() - 100);
    EXPECT_TRUE(state.claimed);
    QMap<QString, QSet<QString>> claims;
    LocalEditsProbe::reading(*engine, [&](AutomergeDocument& doc) { claims = NativeAttribution::scriptClaims(doc); });
    EXPECT_EQ(claims.value(QString(32, u'e')), QSet<QString>{u"user-1"_qs});
    // Only 0.1 s of the 0.3 s upload delay has passed, so neither change is sealed or stored and
    // the timer is still armed.
    EXPECT_EQ(engine->memoryOnly(), 2);
    EXPECT_TRUE(state.sealTimerArmed);
}

// A paste of three-byte characters under the editor's 4,194,304-unit limit, into the title or into one
// line of the script, and a small edit whose change still comes out too large, are all refused before
// they land: nothing of them stays or waits.
TEST_F(EngineLocalEdits, ChangeTooLargeToSealIsRefusedAndNothingStays)
{
    struct Case {
        const char* name;
        std::function<NativeSharedEdit(NativeSharedDocumentEngine&)> make;
    };
    // Each character is one UTF-16 unit but three bytes in UTF-8. The paste thus stays below the
    // editor's limit with 4,190,000 units and still comes to 12,570,000 bytes.
    const QString paste(4'190'000, QChar(0x20AC));
    const QList<Case> cases{
        {"pasted title",
         [&](NativeSharedDocumentEngine& e) {
             auto fields = waitForTask(e.documentFields());
             auto after = **fields;
             after.title = paste;
             return NativeSharedEdit{NativeSharedEdit::Fields{**fields, after}};
         }},
        {"pasted line",
         [&](NativeSharedDocumentEngine& e) {
             // The line after the paste stands still: only the pasted line is weighed, and still too much.
             const auto before = shown();
             auto after = before;
             after[0].setText(paste);
             return NativeSharedEdit{
                 NativeSharedEdit::Elements{before, after, waitForTask(e.heads()), std::nullopt, false}};
         }},
        {"small edit, large change",
         [&](NativeSharedDocumentEngine&) {
             // A member entry put back under a user id as long as the paste: the edit itself weighs little.
             NativeMembershipRestore restore;
             restore.userId = paste;
             restore.member = NativeSharedMembership::Entry{NativeMembershipRole::Owner, u"user-1"_qs, std::nullopt};
             return NativeSharedEdit{
                 NativeSharedEdit::Membership{NativeMembershipEdit{NativeMembershipEdit::Restore{restore}}}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with an empty store, because the count of entries at its end must
        // cover this case alone.
        store = std::make_shared<FaultySharedStore>();
        engine = make();
        holdScript();
        // An ordinary edit first, so the actor's claim is already written and one change is
        // waiting. The refusal must then leave that change as it was, which an empty queue could
        // not show.
        const auto warmed = type(1, u"Rain."_qs);
        ASSERT_TRUE(warmed);
        const auto before = LocalEditsProbe::state(*engine);
        // The problem list is shared by all cases, so the check below compares with the count so
        // far and not with zero.
        const int reported = problems->count(NativeSharedProblem::Kind::changeTooLarge);

        const auto outcome = edit(c.make(*engine));

        // This has to be an ASSERT: the next line takes the engine error out of the variant and
        // follows its result pointer, which only makes sense once the refusal is known.
        ASSERT_EQ(refusal(outcome), Kind::tooLargeToSeal);
        // The refusal carries a result of its own, with the heads and serial that still hold, here
        // those of the edit before it.
        const auto& result = *std::get<NativeSharedEngineError>(outcome.error()).result;
        EXPECT_EQ(result.heads, before.heads);
        EXPECT_EQ(result.serial, warmed->serial);
        EXPECT_EQ(problems->count(NativeSharedProblem::Kind::changeTooLarge), reported + 1);
        const auto after = LocalEditsProbe::state(*engine);
        EXPECT_EQ(after.heads, before.heads);
        EXPECT_EQ(after.unsent, before.unsent);
        // The change was turned away before it was queued, so the engine must not fall into the
        // state of holding work it cannot seal. It remains durable and does not report the script
        // as too large.
        EXPECT_FALSE(after.unsealable);
        EXPECT_TRUE(engine->durable());
        EXPECT_NE(engine->status(), NativeSharedSyncStatus::tooLarge);

        // Typing goes on and is sealed as before.
        const auto next = type(1, u"Rain, again."_qs);
        ASSERT_TRUE(next);
        // The refused edit used up no serial: the next one follows directly on the warming edit.
        EXPECT_EQ(next->serial, warmed->serial + 1);
        LocalEditsProbe::sealUnsent(*engine);
        EXPECT_TRUE(LocalEditsProbe::state(*engine).unsent.isEmpty());
        // Two changes were waiting, the warming edit and this one, and they are sealed together
        // into a single entry.
        EXPECT_EQ(store->entries(u"doc-1"_qs).size(), 1);
    }
}

// The limit is the 300 ms upload delay plus 1000 ms, and it must be exceeded: work open for 1300
// ms does not start a search, work open for 1301 ms does.
TEST_F(EngineLocalEdits, CollisionSearchWindowIsTheUploadDelayAndOneSecond)
{
    const qint64 now = parts.clock->now().toMSecsSinceEpoch();
    struct Case {
        const char* name;
        // When a piece of local work began and when it was sent, in milliseconds. Without a second
        // time it is still unsent and its age runs up to now.
        QList<std::pair<qint64, std::optional<qint64>>> work;
        std::optional<NativeSharedSyncStatus> hold;
        bool searches;
    };
    // In the 1301 ms case, the work ran from now - 5000 to now - 3699. The fresh piece beside it
    // has an age of zero, so one long piece is enough. The last case is 9000 ms old and would
    // search if the hold did not prevent it.
    const QList<Case> cases{
        {"no work", {}, std::nullopt, false},
        {"sent after 1300 ms", {{now - 5000, now - 3700}}, std::nullopt, false},
        {"sent after 1301 ms", {{now - 5000, now - 3699}, {now, std::nullopt}}, std::nullopt, true},
        {"unsent for 1300 ms", {{now - 1300, std::nullopt}}, std::nullopt, false},
        {"unsent for 1301 ms", {{now - 1301, std::nullopt}}, std::nullopt, true},
        {"read only while pending", {{now - 9000, std::nullopt}}, NativeSharedSyncStatus::readOnlyPending, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalEditsProbe::setLocalWork(*engine, c.work);
        EXPECT_EQ(LocalEditsProbe::searchesForCollisions(*engine, c.hold), c.searches);
    }
}

// A frozen engine refuses edit(), so the change is put in through the probe. It must be kept and
// counted as local work, but a closed engine may not arm a timer to seal it.
TEST_F(EngineLocalEdits, ALocalChangeOnAClosedEngineWaitsWithoutATimer)
{
    engine->freeze();

    LocalEditsProbe::localChange(*engine, "change");

    const auto state = LocalEditsProbe::state(*engine);
    EXPECT_EQ(state.unsent.size(), 1);
    EXPECT_EQ(state.localWork, 1);
    EXPECT_FALSE(state.sealTimerArmed);
}

// The changes are a, ab and abc. A remote change made at the heads of ab has a and ab among its
// ancestors, so its author had seen both. Only abc was written without the other side knowing, and
// one piece of local work remains out of three.
TEST_F(EngineLocalEdits, RemoteWorkBuiltOnTheSecondOfThreeChangesForgetsTheFirstTwo)
{
    holdScript();
    ASSERT_TRUE(type(1, u"a"_qs));
    const auto second = type(1, u"ab"_qs);
    ASSERT_TRUE(second && type(1, u"abc"_qs));
    // The heads before the remote change arrives. They let the engine tell what is new when it
    // forgets seen work, so they must be read before the merge below.
    const AutomergeHeads before = LocalEditsProbe::state(*engine).heads;

    LocalEditsProbe::reading(*engine, [&](AutomergeDocument& doc) {
        // The fork stops at the second edit and knows nothing of the third, although `doc` already
        // holds it.
        auto other = SharedAutomerge::fork(doc, second->heads, actor('b'));
        ASSERT_TRUE(other.has_value());
        ASSERT_TRUE(other->put(AutomergeObjectId::root(), u"remote"_qs, u"seen"_qs).has_value());
        ASSERT_TRUE(other->commit().has_value());
        // Only what the fork added after the second edit is encoded, so a single remote change
        // comes in.
        ASSERT_TRUE(doc.applyEncodedChanges(*other->encodeChangesSince(second->heads)).has_value());
    });
    LocalEditsProbe::forgetSeenWork(*engine, before);

    EXPECT_EQ(LocalEditsProbe::state(*engine).localWork, 1);
}

// The edit claims this actor for user-1. While the evidence agrees, nothing is forgotten. Once it
// also names user-2, the claim goes, and since removing it changes the document, this is queued
// and announced like an edit.
TEST_F(EngineLocalEdits, ClaimsTheEvidenceContradictsAreForgottenInALocalChange)
{
    holdScript();
    ASSERT_TRUE(type(1, u"Rain."_qs));
    EventLog log(*engine);
    const QString own(32, u'e');
    // Asked before the contradicting evidence is added, as the counterpart to the second call.
    const bool uncontradicted = LocalEditsProbe::forgetContradictedClaims(*engine);

    LocalEditsProbe::addEvidence(*engine, own, u"user-2"_qs);
    const bool forgot = LocalEditsProbe::forgetContradictedClaims(*engine);
    log.drain();

    EXPECT_FALSE(uncontradicted);
    EXPECT_TRUE(forgot);
    QMap<QString, QSet<QString>> claims;
    LocalEditsProbe::reading(*engine, [&](AutomergeDocument& doc) { claims = NativeAttribution::scriptClaims(doc); });
    EXPECT_FALSE(claims.contains(own));
    EXPECT_EQ(LocalEditsProbe::state(*engine).unsent.size(), 2);
    // The edit's own event, then the one of the forgetting change.
    EXPECT_EQ(localEvents(log), 2);
}

TEST_F(EngineLocalEdits, NewLinesAreRenamedAndShownAsAsked)
{
    holdScript();
    auto after = shown();
    after.append(line(99, u"Thunder."_qs));

    const auto result =
        edit({NativeSharedEdit::Elements{shown(), after, waitForTask(engine->heads()), std::nullopt, false}});

    ASSERT_TRUE(result);
    ASSERT_TRUE(result->idChanges.contains(99));
    EXPECT_GT(result->idChanges.value(99), 1'000'000'000);
    EXPECT_FALSE(result->merged.has_value());
    QList<qint64> ids;
    for (const auto& element : shown())
        ids.append(element.id());
    // Compares the order too: the new line stays at the end, where it was appended.
    EXPECT_EQ(ids, (QList<qint64>{1, 2, result->idChanges.value(99)}));
}

// An edit may name heads the document does not have. It is then written on top of the current
// heads instead of being refused, and the unknown hash does not appear in the result.
TEST_F(EngineLocalEdits, ABoardEditAtHeadsNotHeldIsWrittenAtTheCurrentOnes)
{
    holdScript();
    // Sixty-four hex digits make a well-formed change hash, but no change in this document has it.
    const auto unknown = AutomergeChangeHash::fromHex(QString(64, u'f'));
    ASSERT_TRUE(unknown);
    const JSONObject card{{u"id"_qs, u"card-1"_qs}, {u"title"_qs, u"Storm"_qs}, {u"note"_qs, QString()}};

    const auto result = edit({NativeSharedEdit::Board{{}, {card}, AutomergeHeads({*unknown}), false}});

    ASSERT_TRUE(result);
    EXPECT_FALSE(result->heads.contains(*unknown));
    // The key names the type of the id as well as the id, so a card whose id is the string card-1
    // is asked for as string:card-1.
    auto cards = waitForTask(engine->boardCards({u"string:card-1"_qs}));
    ASSERT_TRUE(cards);
    EXPECT_EQ(cards->size(), 1);
    EXPECT_TRUE(engine->holdsUnsent());
}

// Quiet holds back the event only. The change is still written and still waits to be sealed.
TEST_F(EngineLocalEdits, WhileQuietEditsAreKeptButNotAnnounced)
{
    holdScript();
    EventLog log(*engine);
    LocalEditsProbe::setQuiet(*engine, true);

    const auto result = type(1, u"Quietly."_qs);
    log.drain();

    ASSERT_TRUE(result);
    EXPECT_FALSE(result->merged.has_value());
    EXPECT_EQ(localEvents(log), 0);
    EXPECT_EQ(LocalEditsProbe::state(*engine).unsent.size(), 1);
}

// The first flush seals One but cannot store it, so the batch is held in memory. The second must
// write that batch and also seal Two, which gives two entries and leaves nothing in memory.
TEST_F(EngineLocalEdits, FlushWritesHeldBatchesAndSealsWhatWaits)
{
    holdScript();
    store->failWrites = true;
    ASSERT_TRUE(type(1, u"One."_qs));
    waitForTask(engine->flush());
    // Read now, while the failed batch is still held, because the second flush makes the engine
    // durable again.
    const bool durableWhileRefused = engine->durable();
    ASSERT_TRUE(type(1, u"Two."_qs));

    store->failWrites = false;
    waitForTask(engine->flush());

    EXPECT_FALSE(durableWhileRefused);
    EXPECT_TRUE(engine->durable());
    EXPECT_FALSE(engine->holdsUnsent());
    EXPECT_EQ(engine->memoryOnly(), 0);
    const auto entries = store->entries(u"doc-1"_qs);
    ASSERT_EQ(entries.size(), 2);
    // The clock is not advanced between the two flushes, yet the times must differ, with the older
    // batch first. The engine therefore cannot simply take the current time for each batch.
    EXPECT_LT(entries.at(0).queuedAt, entries.at(1).queuedAt);
}

// An ordinary failure leaves a retry waiting that flush() may replace with an immediate attempt. A
// wait the service asked for is respected, so that retry stays armed.
TEST_F(EngineLocalEdits, FlushRetriesAtOnceUnlessTheServiceAskedToWait)
{
    struct Case {
        const char* name;
        // The shortest wait the service demanded, in seconds, with 0 for none.
        double atLeast;
        bool kept;
    };
    const QList<Case> cases{{"after an ordinary failure", 0, false}, {"after a Retry-After of 90 s", 90, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine = make();
        holdScript();
        LocalEditsProbe::backOff(*engine, c.atLeast);

        waitForTask(engine->flush());

        EXPECT_EQ(LocalEditsProbe::state(*engine).retryArmed, c.kept);
    }
}

// The draft and the script it started from differ in the second line only. The import must bring
// in that difference as a local edit that waits to be sent, and leave the first line alone.
TEST_F(EngineLocalEdits, AStrandedDraftComesInThroughTheEngine)
{
    const QList<ScreenplayElement> lines{line(1, u"One"_qs), line(2, u"Two"_qs)};
    holdScript(lines);
    auto draft = script({line(1, u"One"_qs), line(2, u"Two, written offline"_qs)});

    auto importing = NativeStrandedDrafts::importDraft(draft, script(lines), *engine);
    const auto imported = waitForTask(std::move(importing));

    ASSERT_TRUE(imported.has_value());
    EXPECT_TRUE(imported->changed);
    QStringList texts;
    for (const auto& element : shown())
        texts.append(element.text());
    EXPECT_EQ(texts, (QStringList{u"One"_qs, u"Two, written offline"_qs}));
    EXPECT_TRUE(engine->holdsUnsent());
}

// Once the actor is claimed (the first edit writes the claim even when it changes nothing else).
TEST_F(EngineLocalEdits, AnEditThatWritesNothingChangesNothing)
{
    holdScript();
    // The text is the one already shown, so the claim is all that this edit writes.
    const auto claiming = type(1, u"Rain on the roof."_qs);
    ASSERT_TRUE(claiming);
    LocalEditsProbe::sealUnsent(*engine);
    // Lets the 0.3 s upload delay run out, so that no seal timer from the claiming edit is left to
    // distort the timer count taken below.
    parts.clock->advance(0.3);
    waitForTask(engine->settled());
    EventLog log(*engine);
    // Events of the claiming edit are collected and thrown away here, so the count at the end
    // covers the repeated edit alone.
    log.drain();
    log.events.clear();
    const auto before = LocalEditsProbe::state(*engine);
    const int timers = parts.clock->pendingCount();

    const auto result = type(1, u"Rain on the roof."_qs);
    log.drain();

    ASSERT_TRUE(result);
    EXPECT_EQ(result->heads, before.heads);
    EXPECT_FALSE(result->merged.has_value());
    EXPECT_EQ(result->serial, claiming->serial);
    EXPECT_EQ(localEvents(log), 0);
    EXPECT_EQ(parts.clock->pendingCount(), timers);
    EXPECT_TRUE(LocalEditsProbe::state(*engine).unsent.isEmpty());
}

// Being told that user-9 delivered a change counts only if the document contains that change. The
// held change adds one piece of evidence beside the engine's own for user-1, and the foreign one
// adds none for its actor.
TEST_F(EngineLocalEdits, DeliveredChangesAreEvidenceOnlyWhenTheDocumentHoldsThem)
{
    holdScript();
    const AutomergeHeads start = LocalEditsProbe::state(*engine).heads;
    ASSERT_TRUE(type(1, u"Held."_qs));
    QList<NativeRowChange> held;
    QList<NativeRowChange> foreign;
    LocalEditsProbe::reading(*engine, [&](AutomergeDocument& doc) {
        held = NativeAttribution::rowChanges(*doc.encodeChangesSince(start)).value();
        // This change is committed in a fork from the same start and never applied to `doc`, so
        // its bytes are valid but the document does not hold it.
        auto other = SharedAutomerge::fork(doc, start, actor('c'));
        ASSERT_TRUE(other && other->put(AutomergeObjectId::root(), u"elsewhere"_qs, u"x"_qs));
        ASSERT_TRUE(other->commit());
        foreign = NativeAttribution::rowChanges(*other->encodeChangesSince(start)).value();
    });

    LocalEditsProbe::noteHeld(*engine, held, u"user-9"_qs);
    LocalEditsProbe::noteHeld(*engine, foreign, u"user-9"_qs);
    // The same delivery a second time, which must not add a second entry.
    LocalEditsProbe::noteHeld(*engine, held, u"user-9"_qs);

    const QString own(32, u'e');
    EXPECT_EQ(LocalEditsProbe::evidence(*engine),
              (QList<NativeAttributionEvidence>{{own, u"user-1"_qs, false}, {own, u"user-9"_qs, false}}));
}

// The delay runs from the first change and is not restarted by the second: R at 0 ms, Ra at 100
// ms, nothing stored at 299 ms, one entry at 300 ms.
TEST_F(EngineLocalEdits, TypingIsSealedTheUploadDelayAfterTheFirstChange)
{
    holdScript();
    const qint64 start = parts.clock->now().toMSecsSinceEpoch();
    ASSERT_TRUE(type(1, u"R"_qs));
    parts.clock->advance(0.1);
    ASSERT_TRUE(type(1, u"Ra"_qs));
    // Copied before sealing, which empties the list. The plaintext of the entry is later compared
    // with these two changes joined in order.
    const auto typed = LocalEditsProbe::state(*engine).unsent;

    parts.clock->advance(0.199);
    // Waits until the engine has finished what the clock set off. Without it, an entry sealed too
    // early could be missed by the count on the next line.
    waitForTask(engine->settled());
    const auto early = store->entries(u"doc-1"_qs).size();
    parts.clock->advance(0.001);
    waitForTask(engine->settled());

    EXPECT_EQ(early, 0);
    const auto entries = store->entries(u"doc-1"_qs);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.at(0).queuedAt, start + 300);
    EXPECT_EQ(LocalEditsProbe::plaintext(LocalEditsProbe::openEntry(*engine, entries.at(0))),
              typed.at(0) + typed.at(1));
    EXPECT_TRUE(LocalEditsProbe::state(*engine).unsent.isEmpty());
}

} // namespace
