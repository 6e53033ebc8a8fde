/*
 * Checks which user stands behind which actor of a shared script, and from that who wrote which
 * characters. Copies of one script are made with joined(), edited apart and merged with send(), so
 * a test controls which actor made which change. Claims stored in the document are weighed against
 * evidence from rows and snapshots, and the verified ones become the authors that
 * NativeAttributionIndex puts on its runs. Evidence also has to pass the log's checks and survive
 * being stored and read back.
 */
#include "../SharedTestEngine.h"

#include "shared/authorship/NativeAttribution.h"
#include "shared/authorship/NativeAttributionIndex.h"
#include "shared/authorship/NativeAttributionRecord.h"
#include "shared/authorship/NativeEvidenceLog.h"
#include "shared/model/SharedAutomergeValues.h"

namespace {

const QString ann = u"user-ann"_qs;
const QString bo = u"user-bo"_qs;

// Spells the actor id the fixture gives for the same letter, 32 hex digits, so hexOf('b') compares
// equal to the actor of a copy joined as b.
QString hexOf(char digit)
{
    return QString(32, QChar::fromLatin1(digit));
}

class AttributionTest : public SharedModelFixture {
protected:
    // A script Ann began with actor a; Bo's copy (actor b) has joined it.
    AutomergeDocument annCopy()
    {
        return take(
            NativeSharedScriptModel::create(script({line(1, u"INT. HALL - DAY"_qs, u"scene"_qs), line(2, u"ab"_qs)}),
                                            ann, u"ann@example.com"_qs, actor('a'), fixedTime()));
    }

    static void claimOwn(AutomergeDocument& doc, const QString& user)
    {
        changed(doc, [&](AutomergeDocument& working, const NativeChangeAt&) {
            // The actor comes from the working copy itself, so the claim names the actor that
            // writes it, without which it would not count.
            return NativeAttribution::claim(working, working.actor().hex(), user);
        });
    }

    // Changes one shown line by its id. The from text is a precondition that fails the test if the
    // line holds something else; an id that is not shown changes nothing.
    static void type(AutomergeDocument& doc, qint64 id, const QString& from, const QString& to)
    {
        editElements(doc, shownElements(doc), [&] {
            auto lines = shownElements(doc);
            for (auto& l : lines) {
                if (l.id() == id) {
                    EXPECT_EQ(l.text(), from);
                    l.setText(to);
                }
            }
            return lines;
        }());
    }
};

TEST_F(AttributionTest, OnlyWellFormedEvidenceEntersTheLogAndOnlyOnce)
{
    struct Case {
        const char* name;
        QString actor;
        QString author;
        bool snapshot;
        bool taken;
    };
    // The rows share one log, so each outcome depends on those before it. An entry is known by
    // actor, author and snapshot flag together, which is why 0aff enters three times. The 130
    // digits are even in number and lower-case, so length alone keeps them out, while 128 still
    // pass.
    const QList<Case> cases{
        {"a row's actor", u"0aff"_qs, ann, false, true},
        {"the same again", u"0aff"_qs, ann, false, false},
        {"the same actor from another author", u"0aff"_qs, bo, false, true},
        {"the same from a snapshot", u"0aff"_qs, ann, true, true},
        {"a snapshot without author", u"0b"_qs, QString(), true, true},
        {"a row without author", u"0c"_qs, QString(), false, false},
        {"upper-case digits", u"0AFF"_qs, ann, false, false},
        {"an odd length", u"0af"_qs, ann, false, false},
        {"too long", QString(130, u'a'), ann, false, false},
        {"the longest", QString(128, u'a'), ann, false, true},
    };
    NativeEvidenceLog log;
    qint64 expectedVersion = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);

        log.add(c.actor, c.author, c.snapshot);

        expectedVersion += c.taken ? 1 : 0;
        EXPECT_EQ(log.version, expectedVersion);
        EXPECT_EQ(log.entries.size(), expectedVersion);
        EXPECT_EQ(log.seen.size(), expectedVersion);
    }
}

TEST_F(AttributionTest, ClaimsAreCheckedAgainstTheEvidence)
{
    AutomergeDocument doc = annCopy(); // claims actor a for Ann
    AutomergeDocument bos = joined(doc, 'b');
    claimOwn(bos, bo);
    AutomergeDocument cy = joined(doc, 'c');
    claimOwn(cy, ann);
    claimOwn(cy, bo); // c claimed by two users
    send(bos, doc);
    send(cy, doc);
    const QString a = hexOf('a'), b = hexOf('b'), c = hexOf('c'), d = hexOf('d');

    struct Case {
        const char* name;
        QList<NativeAttributionEvidence> evidence;
        QList<NativeActorClaim> claims;
        QStringList contradicted;
    };
    // The flag in a claim says whether the evidence bears it out. Two users delivering a's changes
    // leave a's claim unverified and contradicted; a snapshot naming another user leaves it merely
    // unverified. Actor c, claimed twice, is contradicted in every row and never listed as a
    // claim. Unclaimed d becomes Bo's through rows of his alone, but not once a snapshot has shown
    // it too.
    const QList<Case> cases{
        {"no evidence", {}, {{a, ann, false}, {b, bo, false}}, {c}},
        {"rows borne out", {{a, ann, false}, {b, bo, false}}, {{a, ann, true}, {b, bo, true}}, {c}},
        {"Bo delivering a's changes", {{a, ann, false}, {a, bo, false}}, {{a, ann, false}, {b, bo, false}}, {a, c}},
        {"a snapshot naming another never contradicts", {{a, bo, true}}, {{a, ann, false}, {b, bo, false}}, {c}},
        {"an unclaimed actor from rows of one user",
         {{d, bo, false}},
         {{a, ann, false}, {b, bo, false}, {d, bo, true}},
         {c}},
        {"an unclaimed actor seen in a snapshot",
         {{d, bo, false}, {d, bo, true}},
         {{a, ann, false}, {b, bo, false}},
         {c}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);

        EXPECT_EQ(NativeAttribution::claims(doc, item.evidence), item.claims);
        EXPECT_EQ(NativeAttribution::contradicted(doc, item.evidence), item.contradicted);
    }
    EXPECT_EQ(NativeAttribution::scriptClaims(doc).value(c), (QSet<QString>{ann, bo}));
}

TEST_F(AttributionTest, AClaimCountsOnlyWhenTheClaimedActorMadeItAndForgettingRemovesEveryClaimOfTheActor)
{
    AutomergeDocument doc = annCopy();
    // Ann's copy writes a claim for Bo's actor: it is there, but it does not count.
    changed(doc, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return NativeAttribution::claim(working, hexOf('b'), bo);
    });
    EXPECT_FALSE(NativeAttribution::scriptClaims(doc).contains(hexOf('b')));
    // This copy is still actor a, which Ann claimed at creation, so a now has two counting claims.
    claimOwn(doc, bo);
    EXPECT_EQ(NativeAttribution::scriptClaims(doc).value(hexOf('a')), (QSet<QString>{ann, bo}));

    changed(doc, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return NativeAttribution::forgetClaims(working, {hexOf('a')});
    });

    EXPECT_TRUE(NativeAttribution::scriptClaims(doc).isEmpty());
    // Keys have the form actor/user. The entry for b does not count, so scriptClaims() is empty
    // even though it is still stored: forgetting removed the keys of actor a and nothing else.
    const auto actors = SharedAutomergeValues::objectOf(take(doc.get(AutomergeObjectId::root(), u"actors"_qs)),
                                                        AutomergeObjectType::Map);
    EXPECT_EQ(take(doc.keys(*actors)), QStringList{hexOf('b') + u'/' + bo});
}

// A copy that writes Bo's claim key for him at the same moment as Bo's own copy leaves its map beside
// Bo's. Whichever map a plain read gives, Bo's own is there and the claim counts, in both copies.
TEST_F(AttributionTest, AClaimCountsWhenTheClaimantsMapStandsBesideAConcurrentOne)
{
    struct Case {
        const char* name;
        char other; // the other copy's actor: the higher actor's map is the one a plain read gives
    };
    const QList<Case> cases{{"the other copy's map is read first", 'f'}, {"the claimant's map is read first", '1'}};
    const QString b = hexOf('b');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutomergeDocument doc = annCopy();
        AutomergeDocument bos = joined(doc, 'b');
        AutomergeDocument other = joined(doc, c.other);
        claimOwn(bos, bo);
        changed(other, [&](AutomergeDocument& working, const NativeChangeAt&) {
            return NativeAttribution::claim(working, b, bo);
        });
        send(other, bos);
        send(bos, other);
        const auto actors = SharedAutomergeValues::objectOf(take(bos.get(AutomergeObjectId::root(), u"actors"_qs)),
                                                            AutomergeObjectType::Map);
        const auto read =
            SharedAutomergeValues::objectOf(take(bos.get(*actors, b + u'/' + bo)), AutomergeObjectType::Map);
        ASSERT_TRUE(read.has_value());
        // An object id ends with the actor that created it, so this confirms which map the plain
        // read gives: f wins over b, and b over 1. The two values under the key then show that the
        // maps really stand side by side.
        ASSERT_EQ(read->text().endsWith(b), c.other < 'b');
        ASSERT_EQ(take(bos.conflicts(*actors, b + u'/' + bo)).size(), 2);

        for (const AutomergeDocument* copy : {&bos, &other}) {
            EXPECT_EQ(NativeAttribution::scriptClaims(*copy).value(b), QSet<QString>{bo});
            EXPECT_EQ(NativeAttribution::claims(*copy, {{b, bo, false}}),
                      (QList<NativeActorClaim>{{hexOf('a'), ann, false}, {b, bo, true}}));
            EXPECT_TRUE(NativeAttribution::contradicted(*copy, {{b, bo, false}}).isEmpty());
        }
    }
}

TEST_F(AttributionTest, RowChangesNameEachChunksActorAndSnapshotsTheirActorTable)
{
    AutomergeDocument doc = annCopy();
    AutomergeDocument bos = joined(doc, 'b');
    const AutomergeHeads start = take(bos.heads());
    type(bos, 2, u"ab"_qs, u"abc"_qs);
    type(bos, 2, u"abc"_qs, u"abcd"_qs);
    const QByteArray batch = take(bos.encodeChangesSince(start));

    const auto changes = NativeAttribution::rowChanges(batch);

    ASSERT_TRUE(changes.has_value());
    ASSERT_EQ(changes->size(), 2);
    EXPECT_EQ((*changes)[0].actor, hexOf('b'));
    // The chunks are slices of the batch in order, with nothing lost between them: joined again
    // they give the same bytes.
    EXPECT_EQ((*changes)[0].chunk + (*changes)[1].chunk, batch);
    EXPECT_EQ((*changes)[1].hash, take(bos.heads()).hashes().first());
    // An empty batch, a whole saved document and a batch missing its last byte give no value
    // rather than a partial list.
    EXPECT_FALSE(NativeAttribution::rowChanges(QByteArray()).has_value());
    EXPECT_FALSE(NativeAttribution::rowChanges(take(bos.save())).has_value());
    EXPECT_FALSE(NativeAttribution::rowChanges(batch.chopped(1)).has_value());
    const auto table = NativeAttribution::snapshotActors(take(bos.save()));
    ASSERT_TRUE(table.has_value());
    EXPECT_TRUE(table->contains(hexOf('a')) && table->contains(hexOf('b')));
}

TEST_F(AttributionTest, SnapshotEvidenceTakesClaimantsFirstAndTheSealerLater)
{
    AutomergeDocument doc = annCopy();
    AutomergeDocument bos = joined(doc, 'b');
    const AutomergeHeads before = take(doc.heads());
    type(bos, 2, u"ab"_qs, u"abc"_qs);
    send(bos, doc);

    // Bo's actor b has no claim here, so the first call lists it from the given actors without an
    // author, while a gets Ann from her claim. The later calls pass no actor list: they name the
    // actors with changes since the given heads and credit the given user.
    const auto first =
        NativeAttribution::snapshotEvidence(doc, QStringList{hexOf('a'), hexOf('b')}, bo, before, true, hexOf('c'));
    const auto later = NativeAttribution::snapshotEvidence(doc, std::nullopt, bo, before, false, hexOf('c'));
    // The last argument is an actor to leave out: b made the only new change, so nothing remains.
    const auto ownOnly = NativeAttribution::snapshotEvidence(doc, std::nullopt, bo, before, false, hexOf('b'));
    const auto nothingNew =
        NativeAttribution::snapshotEvidence(doc, std::nullopt, bo, take(doc.heads()), false, hexOf('c'));

    EXPECT_EQ(first, (QList<NativeAttributionEvidence>{{hexOf('a'), ann, true}, {hexOf('b'), QString(), true}}));
    EXPECT_EQ(later, (QList<NativeAttributionEvidence>{{hexOf('b'), bo, true}}));
    EXPECT_TRUE(ownOnly.isEmpty());
    EXPECT_TRUE(nothingNew.isEmpty());
}

TEST_F(AttributionTest, TheStoredRecordReadsBackAndDropsWhatDoesNotRead)
{
    const QString head = QString(64, u'e');
    NativeAttributionRecord record{{{u"0a"_qs, ann, false}, {u"0b"_qs, QString(), true}}, {head}};
    const JSONObject json = record.toJson();
    EXPECT_EQ(NativeAttributionRecord::fromJson(json), record);
    EXPECT_EQ(record.heads()->hashes(), QList<AutomergeChangeHash>{*AutomergeChangeHash::fromHex(head)});
    // Empty lists are still written, since a record without seenHeads does not read back, as
    // checked below.
    EXPECT_EQ(NativeAttributionRecord{}.toJson(),
              (JSONObject{{u"evidence"_qs, JSONArray()}, {u"seenHeads"_qs, JSONArray()}}));
    EXPECT_FALSE(NativeAttributionRecord{}.heads().has_value());

    JSONObject damaged = json;
    // Of the five entries just the first reads; then come an upper-case actor, a row with an empty
    // author, an entry lacking authorId and a plain string. Bad entries are dropped one by one,
    // and the record still reads.
    damaged.insert(u"evidence"_qs,
                   JSONArray{json.value(u"evidence"_qs).as<JSONArray>()->first(),
                             JSONObject{{u"actor"_qs, u"0A"_qs}, {u"authorId"_qs, ann}, {u"snapshot"_qs, false}},
                             JSONObject{{u"actor"_qs, u"0c"_qs}, {u"authorId"_qs, QString()}, {u"snapshot"_qs, false}},
                             JSONObject{{u"actor"_qs, u"0d"_qs}, {u"snapshot"_qs, true}}, u"x"_qs});
    damaged.insert(u"seenHeads"_qs, JSONArray{head, head.toUpper(), u"abc"_qs, 5.0});
    const auto repaired = NativeAttributionRecord::fromJson(damaged);
    ASSERT_TRUE(repaired.has_value());
    EXPECT_EQ(repaired->evidence, QList<NativeAttributionEvidence>{record.evidence.first()});
    EXPECT_EQ(repaired->seenHeads, QStringList{head});
    EXPECT_FALSE(NativeAttributionRecord::fromJson(JSONObject{{u"evidence"_qs, JSONArray()}}).has_value());
    EXPECT_FALSE(NativeAttributionRecord::fromJson(u"x"_qs).has_value());
    // A set has no fixed order, so strings() has to sort; the hashes also come out in lower case.
    EXPECT_EQ(NativeAttributionRecord::strings(QSet{*AutomergeChangeHash::fromHex(head.toUpper()),
                                                    *AutomergeChangeHash::fromHex(QString(64, u'1'))}),
              (QStringList{QString(64, u'1'), head}));
}

TEST_F(AttributionTest, RunsAndSharesOfATwoWriterScriptComeFromTheCursorsOfItsCharacters)
{
    AutomergeDocument doc = annCopy();
    AutomergeDocument bos = joined(doc, 'b');
    claimOwn(bos, bo);
    type(bos, 2, u"ab"_qs, u"ab c😀"_qs);
    send(bos, doc);
    // Ann's X goes in front, so the line is 7 units: X, a and b from her, then a space, c and the
    // two units of the emoji from Bo.
    type(doc, 2, u"ab c😀"_qs, u"Xab c😀"_qs);
    const QList<NativeAttributionEvidence> evidence{{hexOf('a'), ann, false}, {hexOf('b'), bo, false}};
    // Without evidence no claim is verified, so no author is known yet and the first runs() gives
    // the whole line as a single run without one.
    NativeAttributionIndex index(NativeAttribution::authors(NativeAttribution::claims(doc, {})));

    const auto unverified = index.runs(doc, 2);
    const auto read = index.stats();
    index.setClaims(NativeAttribution::claims(doc, evidence));
    const qint64 version = index.authorsVersion();
    const auto runs = index.runs(doc, 2);
    const auto reused = index.stats();
    const auto shares = index.shares(doc, {1, 2, 99});
    // Setting equal claims again must not raise authorsVersion, which went to 1 when the verified
    // claims came in.
    index.setClaims(NativeAttribution::claims(doc, evidence));

    EXPECT_EQ(unverified, (QList<NativeAuthorRun>{{0, 7, std::nullopt}}));
    EXPECT_EQ(runs, (QList<NativeAuthorRun>{{0, 3, ann}, {3, 7, bo}}));
    EXPECT_EQ(reused, read); // verified claims only relabel what was read
    EXPECT_EQ(version, 1);
    EXPECT_EQ(index.authorsVersion(), version);
    EXPECT_EQ(shares, (QList<NativeAuthorShare>{{ann, 18}, {bo, 4}}));
}

TEST_F(AttributionTest, OnlyALineWhoseTextChangedIsReadAgain)
{
    AutomergeDocument doc = annCopy();
    NativeAttributionIndex index;
    index.runs(doc, 1);
    index.runs(doc, 2);
    const auto first = index.stats();

    index.runs(doc, 1);
    index.runs(doc, 2);
    const auto again = index.stats();
    editElements(doc, shownElements(doc), {line(1, u"INT. HALL - DAY"_qs, u"scene"_qs), line(2, u"abc"_qs)});
    index.runs(doc, 1);
    index.runs(doc, 2);
    const auto typed = index.stats();
    index.runs(doc, 404);
    const auto missing = index.stats();

    EXPECT_EQ(first.listWalks, 1);
    EXPECT_EQ(first.lineReads, 2);
    EXPECT_EQ(first.cursorReads, 15 + 2);
    EXPECT_EQ(again, first);
    EXPECT_EQ(typed.lineReads, 3);
    EXPECT_EQ(typed.cursorReads, first.cursorReads + 3);
    // Neither the edit nor the unknown id causes another walk of the list.
    EXPECT_EQ(missing.listWalks, 1);
}

} // namespace
