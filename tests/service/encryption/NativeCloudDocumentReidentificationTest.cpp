// Re-identification over a scripted library: which scripts move, with which lineage, and how failures and
// conflicts end a run.
#include "service/encryption/NativeCloudDocumentReidentification.h"

#include "crypto/E2EEAccountKey.h"
#include "platform/JsonReader.h"
#include "errors/NativeCloudError.h"
#include "service/encryption/NativeDocumentSealing.h"
#include "service/encryption/NativeReidentificationAPI.h"
#include "support/TaskWait.h"

#include <QCoro/QCoroTask>
#include <QHash>

#include <gtest/gtest.h>

#include <deque>

using namespace Qt::StringLiterals;

namespace {

using Move = NativeDocumentReidentification::Move;
using Outcome = NativeReidentificationOutcome;

// Seals, lineage tags and the run itself must all use this user, or the scripts won't open.
const QString cloudDocumentReidentificationUser = u"user-1"_s;
const QString randomID = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;

// One fixed key for all tests here, so what a helper seals the run can open, and the other way
// round.
std::shared_ptr<const E2EEAccountKey> cloudDocumentReidentificationAccount()
{
    static const auto key =
        std::make_shared<const E2EEAccountKey>(*E2EEAccountKey::fromRawRepresentation(QByteArray(32, 'k')));
    return key;
}

// The service as the run sees it: stored scripts by id, scripted move answers, and every call noted.
class ScriptedReidentificationAPI final : public NativeReidentificationAPI {
public:
    // What the listing answers, kept apart from the stored scripts. An id that is listed but not
    // stored plays a script deleted between the two calls.
    QStringList ids;
    QHash<QString, NativeStoredCloudDocument> stored;
    QHash<QString, std::deque<std::expected<Outcome, NativeAnyError>>> moveAnswers; // default: moved
    QHash<QString, NativeAnyError> readFailures;
    // Mutable because the interface's methods are const while the test needs a record of them.
    mutable QStringList calls;
    mutable QHash<QString, NativeSealedDocument> moved; // by new id
    mutable QHash<QString, qint64> movedFrom;

    QCoro::Task<std::expected<QStringList, NativeAnyError>> cloudDocumentIDs(QString) const override
    {
        calls.append(u"list"_s);
        co_return ids;
    }
    QCoro::Task<std::expected<std::optional<NativeStoredCloudDocument>, NativeAnyError>>
    storedDocument(QString id, QString) const override
    {
        calls.append(u"read "_s + id);
        // A scripted failure comes before the lookup, so it needs no stored script.
        if (readFailures.contains(id))
            co_return std::unexpected(*readFailures.constFind(id));
        if (!stored.contains(id))
            co_return std::nullopt;
        co_return stored.value(id);
    }
    QCoro::Task<std::expected<Outcome, NativeAnyError>> moveDocument(QString formerID, QString newID,
                                                                     qint64 baseRevision, NativeSealedDocument sealed,
                                                                     QString) const override
    {
        calls.append(u"move "_s + formerID);
        // Using up an answer changes the queue inside a const method, hence the cast. An id
        // without scripted answers gets an empty queue here, and the default applies.
        auto& answers = const_cast<ScriptedReidentificationAPI*>(this)->moveAnswers[formerID];
        std::expected<Outcome, NativeAnyError> answer = Outcome::moved;
        // With conflict and conflict queued, the first two moves answer conflict and the third
        // falls back to moved.
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        // Records accepted moves only, so a test can tell from this table that a refused or failed
        // one left nothing. The stored script isn't changed either way.
        if (answer && *answer == Outcome::moved) {
            moved.insert(newID, sealed);
            movedFrom.insert(newID, baseRevision);
        }
        co_return answer;
    }
};

// Sealed under the id and revision it is stored with, as the run needs both to open it.
NativeStoredCloudDocument sealedScript(const QString& id, qint64 revision, const JSONObject& script)
{
    const NativeSealedDocument sealed = *NativeDocumentSealing::seal(
        script, id, revision, *cloudDocumentReidentificationAccount(), cloudDocumentReidentificationUser);
    return NativeStoredCloudDocument::sealed(revision, sealed.wrappedDek, sealed.contentCt, sealed.metaCt);
}

NativeStoredCloudDocument plaintextScript(qint64 revision, const QByteArray& json = R"({"meta":{"title":"Plain"}})")
{
    return NativeStoredCloudDocument::plaintext(json, revision);
}

// New ids n1, n2, … in order.
std::function<QString()> counter()
{
    // The lambda keeps its own count and raises it before use, so the first id is n1. A test can
    // thus see how many ids were drawn and for which script.
    return [n = 0]() mutable { return u"n%1"_s.arg(++n); };
}

std::expected<QList<Move>, NativeAnyError> run(const std::shared_ptr<ScriptedReidentificationAPI>& api,
                                               bool includeReadable = false)
{
    // A new object with a new counter, so numbering starts at n1 in every run.
    NativeCloudDocumentReidentification reidentification(counter());
    return waitForTask(reidentification.run(cloudDocumentReidentificationAccount(), cloudDocumentReidentificationUser,
                                            api, u"t"_s, includeReadable));
}

JSONObject openedContent(const NativeSealedDocument& sealed, const QString& id, qint64 revision)
{
    // Opens only under the new id and the new revision, so success also shows that the script was
    // sealed for its new place.
    const auto opened =
        sealed.open(revision, *cloudDocumentReidentificationAccount(), cloudDocumentReidentificationUser, id);
    EXPECT_TRUE(opened);
    // EXPECT_TRUE doesn't end the test, so a failed opening gives an empty object and the caller's
    // comparisons fail without touching a missing value.
    return opened ? *JsonReader::read(opened->content)->as<JSONObject>() : JSONObject{};
}

TEST(NativeCloudDocumentReidentificationTest, RandomIdsAreLeftWithoutACall)
{
    auto api = std::make_shared<ScriptedReidentificationAPI>();
    api->ids = {randomID, u"quirewell-"_s + randomID};

    const auto moves = run(api);

    ASSERT_TRUE(moves);
    EXPECT_TRUE(moves->isEmpty());
    // The listing is the only call: a random id is recognised by its form, without reading the
    // script.
    EXPECT_EQ(api->calls, QStringList{u"list"_s});
}

TEST(NativeCloudDocumentReidentificationTest, SealedScriptsMoveWithOneLineageEntryEach)
{
    auto api = std::make_shared<ScriptedReidentificationAPI>();
    // A UUID in upper case doesn't count as random, with or without the prefix, so both scripts
    // have to move.
    const QString upper = randomID.toUpper();
    const QString prefixed = u"quirewell-"_s + upper;
    // The order of the listing decides which script gets n1, n2 and n3.
    api->ids = {upper, prefixed, u"42"_s, u"7"_s};
    api->stored.insert(upper, sealedScript(upper, 4, {{u"meta"_s, JSONObject{{u"title"_s, u"One"_s}}}}));
    api->stored.insert(prefixed, sealedScript(prefixed, 1, {}));
    api->stored.insert(u"42"_s, sealedScript(u"42"_s, 9, {{u"unknown"_s, true}}));
    api->stored.insert(u"7"_s, plaintextScript(2)); // readable: left where it is by default

    const auto moves = run(api);

    ASSERT_TRUE(moves) << moves.error().type().name();
    // Former id, new id, the revision read and the revision written, which is one higher: 4 to 5,
    // 1 to 2 and 9 to 10.
    EXPECT_EQ(*moves, (QList<Move>{{upper, u"n1"_s, 4, 5}, {prefixed, u"n2"_s, 1, 2}, {u"42"_s, u"n3"_s, 9, 10}}));
    const JSONObject one = openedContent(api->moved.value(u"n1"_s), u"n1"_s, 5);
    EXPECT_EQ(one.value(u"id"_s), JSONValue(u"n1"_s));
    // The new entry holds the tag of the former id with revision 4, the last one the script had
    // there, and not the new 5.
    EXPECT_EQ(one.value(u"lineage"_s),
              JSONValue(JSONArray{JSONObject{{u"revision"_s, 4},
                                             {u"tag"_s,
                                              cloudDocumentReidentificationAccount()->documentLineageTag(
                                                  cloudDocumentReidentificationUser, upper)}}}));
    // A key the app doesn't know must survive opening and sealing again.
    EXPECT_EQ(openedContent(api->moved.value(u"n3"_s), u"n3"_s, 10).value(u"unknown"_s), JSONValue(true));
    EXPECT_FALSE(api->calls.contains(u"move 7"_s));
}

TEST(NativeCloudDocumentReidentificationTest, ReadableScriptsMoveWhenAskedAndKeepAnEarlierTag)
{
    auto api = std::make_shared<ScriptedReidentificationAPI>();
    // The stored script already carries the tag that moving away from "7" would add, so the two
    // entries collide.
    const QString tag =
        cloudDocumentReidentificationAccount()->documentLineageTag(cloudDocumentReidentificationUser, u"7"_s);
    api->ids = {u"7"_s};
    api->stored.insert(u"7"_s,
                       plaintextScript(2,
                                       QByteArray(R"({"lineage":[{"tag":")") + tag.toUtf8()
                                           + R"(","revision":1},{"tag":"other","revision":8}]})"));

    const auto moves = run(api, true);

    ASSERT_TRUE(moves);
    EXPECT_EQ(*moves, (QList<Move>{{u"7"_s, u"n1"_s, 2, 3}}));
    const JSONObject content = openedContent(api->moved.value(u"n1"_s), u"n1"_s, 3);
    // The merge keeps the first entry of a tag, so revision 1 stays and the move's own entry with
    // revision 2 is dropped. The unrelated tag follows unchanged.
    EXPECT_EQ(content.value(u"lineage"_s),
              JSONValue(JSONArray{JSONObject{{u"revision"_s, 1}, {u"tag"_s, tag}},
                                  JSONObject{{u"revision"_s, 8}, {u"tag"_s, u"other"_s}}}));
}

TEST(NativeCloudDocumentReidentificationTest, ConflictsAreTriedThreeTimesWithTheSameNewId)
{
    auto api = std::make_shared<ScriptedReidentificationAPI>();
    api->ids = {u"A"_s, u"B"_s};
    api->stored.insert(u"A"_s, sealedScript(u"A"_s, 5, {}));
    api->stored.insert(u"B"_s, sealedScript(u"B"_s, 1, {}));
    // Two conflicts leave the third attempt to the default answer, which is moved. B uses up all
    // three attempts on conflicts.
    api->moveAnswers[u"A"_s] = {Outcome::conflict, Outcome::conflict};
    api->moveAnswers[u"B"_s] = {Outcome::conflict, Outcome::conflict, Outcome::conflict};

    const auto moves = run(api);

    ASSERT_TRUE(moves);
    // A still has n1 after three attempts, so the new id is drawn once per script and not once per
    // attempt. B is left where it is and doesn't turn the run into a failure.
    EXPECT_EQ(*moves, (QList<Move>{{u"A"_s, u"n1"_s, 5, 6}}));
    EXPECT_EQ(api->calls.count(u"move A"_s), 3);
    EXPECT_EQ(api->calls.count(u"move B"_s), 3);
}

TEST(NativeCloudDocumentReidentificationTest, GoneScriptsAreSkippedSilently)
{
    auto api = std::make_shared<ScriptedReidentificationAPI>();
    api->ids = {u"A"_s, u"B"_s};
    // Only B is stored. A vanishes before it is read and B between the read and the move, so both
    // points are covered.
    api->stored.insert(u"B"_s, sealedScript(u"B"_s, 1, {}));
    api->moveAnswers[u"B"_s] = {Outcome::gone};

    const auto moves = run(api);

    ASSERT_TRUE(moves);
    EXPECT_TRUE(moves->isEmpty());
}

TEST(NativeCloudDocumentReidentificationTest, AFailureInTheMiddleLetsTheRestMoveThenEndsTheRun)
{
    auto api = std::make_shared<ScriptedReidentificationAPI>();
    api->ids = {u"A"_s, u"B"_s, u"C"_s, u"D"_s};
    // Four scripts, four courses: A can't be read, B doesn't open, C moves, and D's move fails.
    api->readFailures.insert(u"A"_s, NativeCloudError::message(u"first"_s));
    NativeStoredCloudDocument damaged = sealedScript(u"B"_s, 1, {});
    damaged.contentCt = u"***"_s;
    api->stored.insert(u"B"_s, damaged);
    api->stored.insert(u"C"_s, sealedScript(u"C"_s, 1, {}));
    api->stored.insert(u"D"_s, sealedScript(u"D"_s, 1, {}));
    api->moveAnswers[u"D"_s] = {std::unexpected(NativeAnyError(NativeCloudError::message(u"later"_s)))};

    const auto moves = run(api);

    ASSERT_FALSE(moves);
    ASSERT_TRUE(moves.error().cloudError());
    // Of the three failures the first is reported; the later ones don't replace it.
    EXPECT_EQ(*moves.error().cloudError(), NativeCloudError::message(u"first"_s));
    // C gets n3 because A and B had each drawn an id before they failed.
    EXPECT_TRUE(api->moved.contains(u"n3"_s)); // C moved all the same
}

TEST(NativeCloudDocumentReidentificationTest, ResealingReadsOnlyJSONObjects)
{
    const QuirewellLineageEntry entry{u"t"_s, 1};

    // Valid JSON that isn't an object is reported as an invalid response from the service. Text
    // that doesn't parse, as in the next case, gives an error that is no cloud error.
    const auto notObject = NativeDocumentReidentification::seal(
        "[1]", u"n"_s, entry, 2, *cloudDocumentReidentificationAccount(), cloudDocumentReidentificationUser);
    const auto notJSON = NativeDocumentReidentification::seal(
        "{", u"n"_s, entry, 2, *cloudDocumentReidentificationAccount(), cloudDocumentReidentificationUser);
    const auto badLineage = NativeDocumentReidentification::seal(R"({"lineage":[{"tag":"x","revision":1},3]})", u"n"_s,
                                                                 entry, 2, *cloudDocumentReidentificationAccount(),
                                                                 cloudDocumentReidentificationUser);

    ASSERT_FALSE(notObject);
    EXPECT_EQ(notObject.error().cloudError(), NativeCloudError::invalidResponse());
    ASSERT_FALSE(notJSON);
    EXPECT_FALSE(notJSON.error().cloudError());
    // A lineage holding a non-object counts as empty: only the new entry is kept.
    ASSERT_TRUE(badLineage);
    EXPECT_EQ(openedContent(*badLineage, u"n"_s, 2).value(u"lineage"_s),
              JSONValue(JSONArray{JSONObject{{u"revision"_s, 1}, {u"tag"_s, u"t"_s}}}));
}

} // namespace
