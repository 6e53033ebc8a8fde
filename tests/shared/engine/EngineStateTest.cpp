/*
 * Checks an engine's state and the plain values around it, with no service and without opening an
 * engine. The engines looked at are newly made, frozen, or given a document directly through the
 * probe. Questions about the script answer in two layers: the outer one tells whether asking
 * failed, the inner one whether there is a script to give. The remaining tests cover status texts,
 * built-in options and the equality of problems and errors, which need no engine.
 */
#include "EngineTestSupport.h"
#include "support/TaskWait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(EngineState, NewEngineIsOpeningEmptyAndDurable)
{
    EngineParts parts;
    auto engine = NativeSharedDocumentEngine::make(parts.options());

    EXPECT_EQ(engine->status(), NativeSharedSyncStatus::opening);
    EXPECT_FALSE(engine->isReadable());
    EXPECT_EQ(engine->memoryOnly(), 0);
    EXPECT_TRUE(engine->durable());
    EXPECT_EQ(engine->lastSeq(), 0);
    EXPECT_FALSE(engine->removed());
    EXPECT_FALSE(engine->holdsUnsent());
    // An engine that has not opened treats this as a normal question with the answer "none yet",
    // not as an error. The document's fields follow the same rule.
    auto opened = waitForTask(engine->opened());
    ASSERT_TRUE(opened.has_value());
    EXPECT_FALSE(opened->has_value());
    auto fields = waitForTask(engine->documentFields());
    ASSERT_TRUE(fields.has_value());
    EXPECT_FALSE(fields->has_value());
    EXPECT_FALSE(waitForTask(engine->membership()).has_value());
    EXPECT_TRUE(waitForTask(engine->heads()).isEmpty());
    // Reading differs from the questions above: with no document to lend, it fails with notOpen.
    // The callback records a failure of its own, so running it at all would show.
    const auto read = waitForTask(engine->reading([](AutomergeDocument&) { ADD_FAILURE() << "read while not open"; }));
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, NativeSharedEngineError::Kind::notOpen);
}

// Automerge tells operations apart by their actor, so two engines writing under one actor could
// clash. Two engines made from the same parts, with no actor given, must therefore get different
// ones.
TEST(EngineState, TheDocumentTakesTheGivenActorOrARandomOne)
{
    EngineParts parts;
    auto options = parts.options();
    options.actor = AutomergeActorId::fromHex(u"00112233445566778899aabbccddeeff");
    auto given = NativeSharedDocumentEngine::make(options);
    auto first = NativeSharedDocumentEngine::make(parts.options());
    auto second = NativeSharedDocumentEngine::make(parts.options());

    EXPECT_EQ(Probe::seen(*given).actor, *options.actor);
    const AutomergeActorId one = Probe::seen(*first).actor;
    const AutomergeActorId two = Probe::seen(*second).actor;
    EXPECT_FALSE(one.isNull());
    EXPECT_FALSE(two.isNull());
    EXPECT_NE(one, two);
}

TEST(EngineState, FreezeEndsTheStreamAndTheEngineTakesNoMoreWork)
{
    EngineParts parts;
    auto engine = NativeSharedDocumentEngine::make(parts.options());
    // The log is attached before the freeze so that it is listening when the stream ends.
    EventLog log(*engine);

    engine->freeze();
    log.drain();

    EXPECT_TRUE(log.ended);
    EXPECT_TRUE(engine->events().isFinished());
    // The refusal is closed, not notOpen, although this engine was never opened: being frozen is
    // what counts.
    const auto edited = waitForTask(engine->edit(NativeSharedEdit{NativeSharedEdit::AcknowledgeRestored{7}}));
    ASSERT_FALSE(edited.has_value());
    ASSERT_TRUE(std::holds_alternative<NativeSharedEngineError>(edited.error()));
    EXPECT_EQ(std::get<NativeSharedEngineError>(edited.error()).kind, NativeSharedEngineError::Kind::closed);
    waitForTask(engine->flush());
    bool prepared = false;
    // A frozen engine answers retryLater and does not call the function that prepares the
    // rotation. The flag set inside that function would show it if it did.
    const NativeRotationResult rotated = waitForTask(
        engine->rotateKey([&](qint64, NativeSharedDocumentKey)
                              -> QCoro::Task<std::expected<std::optional<NativePreparedRotation>, NativeAnyError>> {
            prepared = true;
            co_return std::optional<NativePreparedRotation>();
        }));
    EXPECT_EQ(rotated, NativeRotationResult::retryLater);
    EXPECT_FALSE(prepared);
    // No timer may be left waiting, or a frozen engine could start work again later. The second
    // drain then shows that none of the calls above put an event in the stream.
    EXPECT_EQ(parts.clock->pendingCount(), 0);
    log.drain();
    EXPECT_TRUE(log.events.isEmpty());
}

TEST(EngineState, StatusTextsReadBackExactly)
{
    // Checks each text in both directions, from status to text and back. A status that is not in
    // the table is not checked, so a new one needs its own row here.
    const QList<std::pair<NativeSharedSyncStatus, QString>> table{
        {NativeSharedSyncStatus::opening, u"opening"_s},
        {NativeSharedSyncStatus::saved, u"saved"_s},
        {NativeSharedSyncStatus::saving, u"saving"_s},
        {NativeSharedSyncStatus::offline, u"offline"_s},
        {NativeSharedSyncStatus::waitingForKey, u"waiting-for-key"_s},
        {NativeSharedSyncStatus::readOnlyPending, u"read-only-pending"_s},
        {NativeSharedSyncStatus::inTrash, u"in-trash"_s},
        {NativeSharedSyncStatus::tooLarge, u"too-large"_s},
        {NativeSharedSyncStatus::snapshotUnreadable, u"snapshot-unreadable"_s},
        {NativeSharedSyncStatus::removed, u"removed"_s},
        {NativeSharedSyncStatus::needsUpdate, u"needs-update"_s},
    };
    for (const auto& [status, text] : table) {
        EXPECT_EQ(rawValue(status), text);
        EXPECT_EQ(sharedSyncStatus(text), status) << text.toStdString();
    }
    // Reading back is exact: neither other capitals nor the enumerator's own spelling is taken for
    // "waiting-for-key".
    for (const QString& other : {u"Waiting-For-Key"_s, u"waitingForKey"_s, QString()})
        EXPECT_FALSE(sharedSyncStatus(other).has_value()) << other.toStdString();
}

TEST(EngineState, BuiltInOptionsGiveFreshBatchIdsRandomsBelowOneAndCheckedSnapshotSeals)
{
    const QString first = NativeSharedEngineOptions::builtInBatchId();
    const QString second = NativeSharedEngineOptions::builtInBatchId();
    EXPECT_NE(first, second);
    for (const QString& id : {first, second}) {
        // The 36 characters are 32 lower-case hex digits and four hyphens.
        EXPECT_EQ(id.size(), 36);
        for (const QChar c : id)
            EXPECT_TRUE(c == u'-' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')) << id.toStdString();
    }
    for (int i = 0; i < 1000; ++i) {
        const double draw = NativeSharedEngineOptions::builtInRandom();
        EXPECT_GE(draw, 0.0);
        // One itself is excluded, so a draw multiplied by a length stays below that length,
        // rounding aside.
        EXPECT_LT(draw, 1.0);
    }

    const QByteArray bytes("a saved document");
    struct Case {
        qint64 generation;
        bool seals;
    };
    // The cases sit on both sides of each limit: 0 is refused and 1 seals; 2 to the power 53 less
    // one seals and the next number is refused. Both refusals carry the same reason and message.
    for (const Case& c :
         {Case{0, false}, Case{1, true}, Case{9'007'199'254'740'991, true}, Case{9'007'199'254'740'992, false}}) {
        // One test key is used throughout with just its generation changed, so nothing else can
        // explain a refusal.
        NativeSharedDocumentKey key = TestKeyring::key(1);
        key.generation = c.generation;
        const auto sealed = NativeSharedEngineOptions::builtInSealSnapshot(bytes, key, u"user-1"_s, u"doc-1"_s);
        EXPECT_EQ(sealed.has_value(), c.seals) << c.generation;
        if (!sealed) {
            EXPECT_EQ(sealed.error().reason, E2EEError::Reason::context);
            EXPECT_EQ(sealed.error().message, u"A shared script's key generation is a whole number, one or more."_s);
        }
    }
}

TEST(EngineState, ProblemsAndErrorsCompareByCaseAndPayload)
{
    // Two problems of the same kind are equal only if both numbers match; each is varied in turn.
    EXPECT_EQ(NativeSharedProblem::batchSkipped(7, 2), NativeSharedProblem::batchSkipped(7, 2));
    EXPECT_NE(NativeSharedProblem::batchSkipped(7, 2), NativeSharedProblem::batchSkipped(7, 3));
    EXPECT_NE(NativeSharedProblem::batchSkipped(7, 2), NativeSharedProblem::batchSkipped(8, 2));

    NativeSharedEditResult one;
    one.serial = 4;
    NativeSharedEditResult other = one;
    other.serial = 5;
    // This error carries a whole edit result, and a different serial inside it, 4 against 5, is
    // enough to make two errors unequal.
    EXPECT_EQ(NativeSharedEngineError::tooLargeToSeal(one), NativeSharedEngineError::tooLargeToSeal(one));
    EXPECT_NE(NativeSharedEngineError::tooLargeToSeal(one), NativeSharedEngineError::tooLargeToSeal(other));
}

TEST(EngineState, AReadableEngineReadsItsScriptWithTheShownLinesAsElements)
{
    EngineParts parts;
    auto engine = NativeSharedDocumentEngine::make(parts.options());
    QuirewellDocumentModel model =
        QuirewellDocumentModel::blank(u"Night Shift"_s, QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    model.elements = {ScreenplayElement(1, u"action"_s, u"Rain on the window."_s)};
    // Puts the model into the engine directly, so it becomes readable without a store record or a
    // fetch.
    Probe::adopt(*engine, model);

    // No lines are kept yet: the script reads with the document's own, never with none at its heads.
    const auto opened = waitForTask(engine->opened());
    // The error text is made only if the check fails, as GoogleTest skips the streamed part
    // otherwise. That matters because a result holding a value has no error to read.
    ASSERT_TRUE(opened.has_value()) << qPrintable(sharedModelErrorText(opened.error()));
    ASSERT_TRUE(opened->has_value());
    EXPECT_EQ(NativeDocumentFields((*opened)->model).title, u"Night Shift"_s);
    EXPECT_EQ((*opened)->model.id, u"doc-1"_s);
    ASSERT_EQ((*opened)->model.elements.size(), 1);
    EXPECT_EQ((*opened)->model.elements.first().text(), u"Rain on the window."_s);
    EXPECT_EQ((*opened)->heads, waitForTask(engine->heads()));
    EXPECT_FALSE((*opened)->heads.isEmpty());

    const auto fields = waitForTask(engine->documentFields());
    ASSERT_TRUE(fields.has_value());
    ASSERT_TRUE(fields->has_value());
    EXPECT_EQ((*fields)->title, u"Night Shift"_s);

    QString title;
    // Builds the model from the document inside the callback and copies the title out, as a second
    // way to the same answer that does not pass through opened().
    const auto read = waitForTask(engine->reading([&](AutomergeDocument& doc) {
        title = NativeDocumentFields(*NativeSharedScriptModel::quirewellModel(doc, QString(), false)).title;
    }));
    EXPECT_TRUE(read.has_value());
    EXPECT_EQ(title, u"Night Shift"_s);
}
