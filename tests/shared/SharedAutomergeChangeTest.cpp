/*
 * Runs edits through change() on in-memory Automerge documents and checks what reaches the live
 * document, what the body sees and what comes back on failure. The body writes to a working copy,
 * which change() bases on the live heads, on a kept copy at older heads, or on a fork of the whole
 * script. Since the last route gives itself away only by a log line, the fixture swaps in a
 * message handler that counts that line. Further tests cover fork() and headsWithOwnChanges(), the
 * history steps that such an edit at older heads depends on.
 */
#include "shared/model/SharedAutomergeChange.h"
#include "shared/model/SharedAutomergeChunks.h"
#include "shared/model/SharedAutomergeGenesis.h"

#include "SharedTestSupport.h"

#include <QLoggingCategory>

using namespace SharedAutomerge;

namespace {

// Counts how often the whole-script fork was logged. It is global because a Qt message handler is
// a plain function without state of its own; SetUp sets it to zero for each test.
int olderHeadsLines = 0;
// Receives the messages that countingHandler does not count, so that other output still shows in
// the test run.
QtMessageHandler previousHandler = nullptr;

// Both the category and the full text must match. If the wording of the log line changes, it is
// passed on uncounted and the tests that expect a count of 1 fail. A counted line is swallowed.
void countingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && QByteArrayView(context.category) == "SharedAutomerge"
        && message == u"A change at older heads had no copy at those heads, so the whole script was forked.")
        ++olderHeadsLines;
    else if (previousHandler)
        previousHandler(type, context, message);
}

// The optional is dereferenced unchecked while globals are initialised, so the text must be valid
// hex. The two actors must differ, because the tests tell own changes from another writer's by
// actor.
const AutomergeActorId Me = *AutomergeActorId::fromHex(u"aa01");
const AutomergeActorId Them = *AutomergeActorId::fromHex(u"bb02");

class SharedAutomergeChangeTest : public SharedFixture {
protected:
    // The filter rule is needed because a disabled info line is dropped before it gets to any
    // handler, and the count would then stay 0 whatever change() did.
    void SetUp() override
    {
        SharedFixture::SetUp();
        olderHeadsLines = 0;
        previousHandler = qInstallMessageHandler(countingHandler);
        QLoggingCategory::setFilterRules(QStringLiteral("SharedAutomerge.info=true"));
    }
    // Without this the next SetUp would store countingHandler as its own previous handler, and the
    // first uncounted message would make it call itself without end.
    void TearDown() override { qInstallMessageHandler(previousHandler); }

    // Puts key = value at the root and commits.
    static void put(AutomergeDocument& document, const QString& key, qint64 value)
    {
        // A failed ASSERT returns from this helper alone; the test that called it carries on.
        ASSERT_TRUE(ok(document.put(AutomergeObjectId::root(), key, AutomergeScalar(value))));
        ASSERT_TRUE(ok(document.commit()));
    }

    // Gives nullopt for a failed lookup, a missing key and a value that is not an integer alike,
    // so EXPECT_FALSE(read(...)) means "no integer here" and nothing more exact.
    static std::optional<qint64> read(AutomergeDocument& document, const QString& key)
    {
        auto value = document.get(AutomergeObjectId::root(), key);
        // The result is nested: the outer layer is the library's success, the next whether the key
        // exists, the innermost the kind of value. They have to be tested in this order before the
        // get below.
        if (!value || !*value || !std::holds_alternative<qint64>(**value))
            return std::nullopt;
        return std::get<qint64>(**value);
    }

    // Moves `from`'s changes into `to`.
    static void sync(AutomergeDocument& to, AutomergeDocument& from) { ASSERT_TRUE(ok(to.merge(from))); }
};

// Lets a body return the result of a library call directly, by turning the library's error type
// into the one that change() is given here.
std::expected<void, SharedAutomergeError> lifted(const std::expected<void, AutomergeError>& done)
{
    if (done)
        return {};
    return std::unexpected(SharedAutomergeError::fromLibrary(done.error()));
}

using Body = std::function<std::expected<void, SharedAutomergeError>(AutomergeDocument&, const NativeChangeAt&)>;

} // namespace

TEST_F(SharedAutomergeChangeTest, AtCurrentHeadsIsAPlainFork)
{
    auto live = take(createScript(host, Me));
    const auto heads = take(live.heads());
    // A new script by another writer also stands at the genesis change, so this copy has exactly
    // the heads asked for. The anchor is still expected to be null: at the live heads an offered
    // copy plays no part.
    auto unrelated = take(createScript(host, Them));
    int calls = 0;
    const auto made =
        change(live, heads, &unrelated,
               [&](AutomergeDocument& working, const NativeChangeAt& at) -> std::expected<void, SharedAutomergeError> {
                   ++calls;
                   EXPECT_FALSE(at.ownChangesAfter);
                   EXPECT_EQ(at.anchor, nullptr);
                   // The working copy writes as the live document's actor, so the edit counts as
                   // the writer's own later on.
                   EXPECT_EQ(working.actor(), Me);
                   return lifted(working.put(AutomergeObjectId::root(), u"title"_qs, AutomergeScalar(qint64(1))));
               });
    ASSERT_TRUE(ok(made));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(olderHeadsLines, 0);
    EXPECT_EQ(read(live, u"title"_qs), 1);
    EXPECT_FALSE(made->patches.isEmpty());
    // The returned bytes hold exactly the one new change, and its hash is the live document's sole
    // head. Sending these bytes to another copy therefore passes on the whole edit.
    const auto parsed = changes(made->bytes);
    ASSERT_TRUE(ok(parsed));
    ASSERT_EQ(parsed->size(), 1);
    EXPECT_EQ(take(live.heads()), AutomergeHeads(parsed->keys()));
}

TEST_F(SharedAutomergeChangeTest, OlderHeadsWithoutCopyLogsOnceAndRebuilds)
{
    auto live = take(createScript(host, Me));
    auto other = take(createScript(host, Them));
    // Taken before the merge, so these heads are the genesis alone and are already outdated when
    // change() runs.
    const auto seen = take(live.heads());
    put(other, u"a"_qs, 1);
    sync(live, other);

    // Stays empty if the body is not called, which makes the comparison with seen fail as well.
    std::optional<AutomergeHeads> workingHeads;
    const auto made =
        change(live, seen, nullptr,
               [&](AutomergeDocument& working, const NativeChangeAt& at) -> std::expected<void, SharedAutomergeError> {
                   EXPECT_FALSE(at.ownChangesAfter);
                   EXPECT_EQ(at.anchor, nullptr);
                   workingHeads = *working.heads();
                   EXPECT_FALSE(read(working, u"a"_qs)) << "the working copy stands at the seen heads";
                   return lifted(working.put(AutomergeObjectId::root(), u"b"_qs, AutomergeScalar(qint64(2))));
               });
    ASSERT_TRUE(ok(made));
    EXPECT_EQ(workingHeads, seen);
    EXPECT_EQ(olderHeadsLines, 1);
    EXPECT_EQ(read(live, u"a"_qs), 1);
    EXPECT_EQ(read(live, u"b"_qs), 2);
    // Both changes build directly on the genesis, neither on the other, so the live document ends
    // with two heads.
    EXPECT_EQ(take(live.heads()).size(), 2) << "the edit stands beside the other writer's change";
}

TEST_F(SharedAutomergeChangeTest, OlderHeadsWithKeptCopyAndOwnChanges)
{
    auto live = take(createScript(host, Me));
    auto other = take(createScript(host, Them));
    // Stands for the state a reader was shown. It must be forked before the two puts below,
    // because it only serves as an anchor while its heads equal seen.
    auto rendered = take(live.fork());
    const auto seen = take(rendered.heads());
    put(live, u"mine"_qs, 1); // own change after the rendered heads
    put(other, u"theirs"_qs, 2);
    sync(live, other);

    const auto made =
        change(live, seen, &rendered,
               [&](AutomergeDocument& working, const NativeChangeAt& at) -> std::expected<void, SharedAutomergeError> {
                   // The live document has moved on by one own change (mine) and one foreign
                   // change (theirs). Only the first sets this flag and goes into the working
                   // copy.
                   EXPECT_TRUE(at.ownChangesAfter);
                   // The anchor is the caller's own object, compared by address, not a duplicate
                   // of it.
                   EXPECT_EQ(at.anchor, &rendered);
                   EXPECT_EQ(read(working, u"mine"_qs), 1) << "own changes carried into the working copy";
                   EXPECT_FALSE(read(working, u"theirs"_qs));
                   // As the working copy already has mine = 1, writing 3 replaces that value. From
                   // the bare seen heads it would be a second value concurrent with 1, and either
                   // could win the merge.
                   return lifted(working.put(AutomergeObjectId::root(), u"mine"_qs, AutomergeScalar(qint64(3))));
               });
    ASSERT_TRUE(ok(made));
    EXPECT_EQ(olderHeadsLines, 0);
    EXPECT_EQ(read(live, u"mine"_qs), 3);
    EXPECT_EQ(take(rendered.heads()), seen) << "the kept copy is never written";

    // A kept copy at other heads counts as none.
    const auto now = take(live.heads());
    put(other, u"later"_qs, 4);
    sync(live, other);
    // This call passes rendered again. It still stands at seen after the first edit, so it serves
    // a second time and the count stays 0.
    const auto again =
        change(live, seen, &rendered,
               [](AutomergeDocument& working, const NativeChangeAt& at) -> std::expected<void, SharedAutomergeError> {
                   EXPECT_TRUE(at.ownChangesAfter);
                   EXPECT_NE(at.anchor, nullptr);
                   return lifted(working.put(AutomergeObjectId::root(), u"z"_qs, AutomergeScalar(qint64(5))));
               });
    Q_UNUSED(now);
    ASSERT_TRUE(ok(again));
    EXPECT_EQ(olderHeadsLines, 0) << "a kept copy at the asked heads was there";
    // Forked from the live document as it is now, this copy is ahead of seen. It is offered below
    // for heads it does not stand at.
    auto kept = take(live.fork());
    const auto keptHeads = take(kept.heads());
    put(other, u"more"_qs, 6);
    sync(live, other);
    const auto third =
        change(live, seen, &kept,
               [](AutomergeDocument& working, const NativeChangeAt&) -> std::expected<void, SharedAutomergeError> {
                   return lifted(working.put(AutomergeObjectId::root(), u"y"_qs, AutomergeScalar(qint64(7))));
               });
    ASSERT_TRUE(ok(third));
    // Guards the premise of the next check: were the two heads equal, the copy would be a fitting
    // one and no line would be due.
    EXPECT_NE(keptHeads, seen);
    EXPECT_EQ(olderHeadsLines, 1) << "a copy at other heads is no copy";
}

TEST_F(SharedAutomergeChangeTest, FailuresAndEmptyEdits)
{
    auto live = take(createScript(host, Me));
    put(live, u"a"_qs, 1);
    const auto before = take(live.heads());

    auto stranger = take(createScript(host, Them));
    // The put matters. A new script has only the shared genesis, which live knows too; this extra
    // change is what makes the stranger's heads unknown.
    put(stranger, u"x"_qs, 1);
    int calls = 0;
    const Body counting = [&](AutomergeDocument&, const NativeChangeAt&) -> std::expected<void, SharedAutomergeError> {
        ++calls;
        return {};
    };
    EXPECT_TRUE(
        failedWith(change(live, take(stranger.heads()), nullptr, counting), SharedAutomergeError::Kind::unknownHeads));
    // Unknown heads are refused before the body runs, so a body with side effects has not had any.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(take(live.heads()), before);

    // A body that succeeds without writing is no error: bytes and patches are empty and the heads
    // do not move. The count is 1 because the refused call above added nothing.
    const auto empty = change(live, before, nullptr, counting);
    ASSERT_TRUE(ok(empty));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(empty->bytes.isEmpty());
    EXPECT_TRUE(empty->patches.isEmpty());
    EXPECT_EQ(take(live.heads()), before);

    // The body's own error comes back unchanged and the document stays as it was.
    struct Refusal {
        // Tells the two ways of construction apart: 42 is set by the body, -1 would mean the error
        // had come in as a SharedAutomergeError.
        int code;
        explicit Refusal(int code)
            : code(code)
        {}
        explicit Refusal(const SharedAutomergeError&)
            : code(-1)
        {}
    };
    const auto refused = change(live, before, nullptr,
                                [](AutomergeDocument& working, const NativeChangeAt&) -> std::expected<void, Refusal> {
                                    (void)working.put(AutomergeObjectId::root(), u"a"_qs, AutomergeScalar(qint64(9)));
                                    // By now the working copy holds a = 9. That live still reads 1
                                    // below shows the failed copy is dropped without being merged.
                                    return std::unexpected(Refusal(42));
                                });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, 42);
    EXPECT_EQ(read(live, u"a"_qs), 1);

    // At the live heads the body cannot close its change part-way, so a failure still takes back all of it.
    const auto halfway =
        change(live, before, nullptr,
               [](AutomergeDocument& working, const NativeChangeAt&) -> std::expected<void, SharedAutomergeError> {
                   (void)working.put(AutomergeObjectId::root(), u"a"_qs, AutomergeScalar(qint64(7)));
                   // Asks for the heads while the put of 7 is still uncommitted. The test requires
                   // the whole call to fail, with a back at 1 and the heads equal to before.
                   auto heads = working.heads();
                   if (!heads)
                       return std::unexpected(SharedAutomergeError::fromLibrary(heads.error()));
                   return {};
               });
    EXPECT_FALSE(halfway);
    EXPECT_EQ(read(live, u"a"_qs), 1);
    EXPECT_EQ(take(live.heads()), before);
}

TEST_F(SharedAutomergeChangeTest, Forks)
{
    auto live = take(createScript(host, Me));
    const auto genesis = take(live.heads());
    put(live, u"a"_qs, 1);
    const auto afterA = take(live.heads());
    put(live, u"b"_qs, 2);

    // Empty heads mean the state before any change, so the fork lacks even the genesis.
    auto empty = fork(live, AutomergeHeads{});
    ASSERT_TRUE(ok(empty));
    EXPECT_TRUE(take(empty->heads()).isEmpty());

    auto atA = fork(live, afterA);
    ASSERT_TRUE(ok(atA));
    EXPECT_EQ(take(atA->heads()), afterA);
    EXPECT_EQ(read(*atA, u"a"_qs), 1);
    EXPECT_FALSE(read(*atA, u"b"_qs));

    // From a copy at the genesis heads, replaying only what lies between.
    auto atGenesis = take(fork(live, genesis));
    // This form takes a starting copy along with the heads it stands at. Here the step from the
    // genesis to afterA is the single change that wrote a.
    auto fromCopy = fork(live, afterA, atGenesis, genesis);
    ASSERT_TRUE(ok(fromCopy));
    EXPECT_EQ(take(fromCopy->heads()), afterA);

    // A copy holding a change the target lacks misses the target: the full rebuild is returned.
    auto side = take(live.fork(Them));
    // The side copy now has b and s, neither of which belongs to afterA. Changes can be added to a
    // copy but not taken out, so no replay from here can end at afterA.
    put(side, u"s"_qs, 3);
    const auto sideHeads = take(side.heads());
    // Makes the side copy's heads known to live, so the case tests the missed target and not
    // unknown heads.
    sync(live, side);
    auto rebuilt = fork(live, afterA, side, sideHeads);
    ASSERT_TRUE(ok(rebuilt));
    EXPECT_EQ(take(rebuilt->heads()), afterA);

    auto stranger = take(createScript(host, Them));
    put(stranger, u"x"_qs, 1);
    EXPECT_TRUE(failedWith(fork(live, take(stranger.heads())), SharedAutomergeError::Kind::unknownHeads));
}

// The function moves given heads forward over the document's own actor's changes and leaves out
// other writers' later ones.
TEST_F(SharedAutomergeChangeTest, HeadsWithOwnChanges)
{
    auto live = take(createScript(host, Me));
    auto other = take(createScript(host, Them));
    const auto genesis = take(live.heads());
    put(other, u"t"_qs, 1);
    sync(live, other);
    EXPECT_EQ(headsWithOwnChanges(live, genesis), genesis) << "only other writers' changes after them";

    // The head is now the other writer's t, so the own changes m and n below form a chain on top
    // of it: t, m, n. The foreign u also follows t, but on a branch of its own.
    const auto afterTheirs = take(live.heads());
    put(other, u"u"_qs, 2);
    put(live, u"m"_qs, 1);
    put(live, u"n"_qs, 2);
    const auto mine = take(live.heads());
    sync(live, other);
    // The seen heads: the genesis and the other writer's first change. My two changes build on the
    // latter; the tip replaces it, the genesis... is reached through the other's change, so it goes too.
    const auto advanced = headsWithOwnChanges(live, afterTheirs);
    // From t the heads advance along m to n. The result is n alone: t is covered by it, and u is
    // left out although live has it.
    EXPECT_EQ(advanced, mine);
    // A hash that the document does not know comes back as it was given, without an error.
    EXPECT_EQ(headsWithOwnChanges(live, AutomergeHeads(QList{*AutomergeChangeHash::fromBytes(QByteArray(32, 'q'))})),
              AutomergeHeads(QList{*AutomergeChangeHash::fromBytes(QByteArray(32, 'q'))}));
}
