/*
 * Checks the merge of whole script models, in which every kind of field has its own rule. Tests
 * start from one small script, change copies of it as local and remote, and compare the merged
 * model and its overlap count. Title, author, revisions and assist settings are single values,
 * while elements, title page fields and unknown fields are merged part by part. Identity stays
 * local, lineage is joined, and a merge with a base also stamps app, time and stats. Without a
 * base the local script is kept, apart from the joined lineage.
 */
#include "cloud/sync/NativeScriptMerge.h"
#include "layout/ScreenplayMeasure.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The milliseconds are there on purpose: the merged time is expected in whole seconds, as
// 05:06:07Z.
const QDateTime now = QDateTime::fromString(u"2026-03-04T05:06:07.890Z"_s, Qt::ISODateWithMs);

// Repeated calls give the same id and content, so two copies differ just where a test changes
// them. The app name and the stats of 99 are recognisable old values, which show whether a merge
// has stamped over them.
QuirewellDocumentModel script()
{
    QuirewellDocumentModel model =
        QuirewellDocumentModel::blank(u"T"_s, QDateTime::fromString(u"2025-01-01T00:00:00Z"_s, Qt::ISODate));
    model.id = u"0b6c2f4e-1111-4222-8333-944455556666"_s;
    model.app = u"older build"_s;
    model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. HOUSE - DAY"_s),
                      ScreenplayElement(2, u"action"_s, u"Rain."_s)};
    model.stats = {99, 99};
    return model;
}

struct MetaCase {
    const char* name;
    // One set of values drives both title and author, though only the author can be absent.
    std::optional<QString> base, local, remote, merged;
    qint64 overlaps;
    friend void PrintTo(const MetaCase& c, std::ostream* os) { *os << c.name; }
};

class MergeScriptMeta : public testing::TestWithParam<MetaCase> {};

TEST_P(MergeScriptMeta, TitleAndAuthorFollowTheWholeValueRule)
{
    const MetaCase& c = GetParam();
    QuirewellDocumentModel base = script(), local = script(), remote = script();
    // A missing title becomes "T", so the SetRemotely row tests a change from "T" to "Name" for
    // the title and from nothing to "Name" for the author.
    base.meta.title = c.base.value_or(u"T"_s);
    local.meta.title = c.local.value_or(u"T"_s);
    remote.meta.title = c.remote.value_or(u"T"_s);
    base.meta.author = c.base;
    local.meta.author = c.local;
    remote.meta.author = c.remote;

    const auto outcome = NativeScriptMerge::merge(base, local, remote, now);

    EXPECT_EQ(outcome.merged.meta.author, c.merged);
    EXPECT_EQ(outcome.merged.meta.title, c.merged.value_or(u"T"_s));
    EXPECT_EQ(outcome.overlaps, 2 * c.overlaps); // title and author each count
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeScriptMeta,
                         testing::Values(MetaCase{"RemoteChanged", u"T"_s, u"T"_s, u"F"_s, u"F"_s, 0},
                                         MetaCase{"BothChangedDifferently", u"T"_s, u"P"_s, u"F"_s, u"P"_s, 1},
                                         MetaCase{"BothChangedAlike", u"T"_s, u"P"_s, u"P"_s, u"P"_s, 0},
                                         MetaCase{"SetRemotely", std::nullopt, std::nullopt, u"Name"_s, u"Name"_s, 0}),
                         [](const testing::TestParamInfo<MetaCase>& info) { return std::string(info.param.name); });

TEST(MergeScript, WithoutBaseKeepsLocalAndCountsOneOverlapForAnyDifference)
{
    QuirewellDocumentModel local = script();
    local.lineage = QList<QuirewellLineageEntry>{{u"t1"_s, 1}};
    QuirewellDocumentModel remote = script();
    // Id, update time and lineage differ already, yet they must not count as a difference in the
    // script, so the first merge reports 0.
    remote.id = u"other"_s;
    remote.updatedAt = u"2030-01-01T00:00:00Z"_s;
    remote.lineage = QList<QuirewellLineageEntry>{{u"t2"_s, 2}};

    const auto same = NativeScriptMerge::merge(std::nullopt, local, remote, now);
    // Title, text and revisions now all differ. Without a base nobody can tell which side changed
    // what, so the local script stays and the three differences count as one overlap.
    remote.meta.title = u"F"_s;
    remote.elements[1].setText(u"Snow."_s);
    remote.revisions = {JSONValue(1)};
    const auto different = NativeScriptMerge::merge(std::nullopt, local, remote, now);

    QuirewellDocumentModel expected = local;
    expected.lineage = QList<QuirewellLineageEntry>{{u"t1"_s, 1}, {u"t2"_s, 2}};
    EXPECT_EQ(same, (NativeScriptMerge::Outcome{expected, 0}));
    EXPECT_EQ(different, (NativeScriptMerge::Outcome{expected, 1}));
    // The old app name and stats remain, so this path does not stamp the result as a merge with a
    // base does.
    EXPECT_EQ(different.merged.app, u"older build"_s);
    EXPECT_EQ(different.merged.stats, (QuirewellStats{99, 99}));
}

TEST(MergeScript, NothingChangedStampsAppTimeStatsAndLineageOnly)
{
    QuirewellDocumentModel local = script();
    // An empty lineage list comes out as no lineage at all, which is why the expected model resets
    // the field.
    local.lineage = QList<QuirewellLineageEntry>{};

    const auto outcome = NativeScriptMerge::merge(local, local, local, now);

    QuirewellDocumentModel expected = local;
    expected.app = u"quirewell"_s;
    expected.updatedAt = u"2026-03-04T05:06:07Z"_s;
    // The stats are computed anew from the elements and replace the 99s, even though no element
    // changed.
    expected.stats = ScreenplayMeasure::oneOffStats(local.elements);
    expected.lineage.reset();
    EXPECT_EQ(outcome, (NativeScriptMerge::Outcome{expected, 0}));
}

TEST(MergeScript, LineageJoinsLocalThenNewRemoteTags)
{
    QuirewellDocumentModel local = script(), remote = script();
    local.lineage = QList<QuirewellLineageEntry>{{u"t1"_s, 1}, {u"t2"_s, 2}};
    // Tag t2 is on both sides with different numbers. The local entry t2 with 2 stays, the remote
    // 5 is dropped without an overlap, and t3 is appended.
    remote.lineage = QList<QuirewellLineageEntry>{{u"t2"_s, 5}, {u"t3"_s, 3}};

    const auto outcome = NativeScriptMerge::merge(script(), local, remote, now);

    EXPECT_EQ(outcome.merged.lineage, (QList<QuirewellLineageEntry>{{u"t1"_s, 1}, {u"t2"_s, 2}, {u"t3"_s, 3}}));
    EXPECT_EQ(outcome.overlaps, 0);
}

TEST(MergeScript, WholeValueFields)
{
    const QuirewellDocumentModel base = [] {
        QuirewellDocumentModel model = script();
        model.scriptAssist = ScriptAssistSettings();
        model.revisions = {JSONValue(1), JSONValue(2)};
        return model;
    }();
    QuirewellDocumentModel local = base, remote = base;
    remote.revisions = {JSONValue(1), JSONValue(2), JSONValue(3)};
    // The local side removes the settings while the remote side leaves them alone, so the removal
    // stands and counts nothing.
    local.scriptAssist.reset();
    remote.documentSettings = JSONObject{{u"pageSize"_s, u"a4"_s}};

    const auto remoteOnly = NativeScriptMerge::merge(base, local, remote, now);
    // Local is now [0,2] and remote [1,2,3] on a base of [1,2]. The list is not merged entry by
    // entry, so the local one is kept whole with one overlap.
    local.revisions = {JSONValue(0), JSONValue(2)};
    // Changing settings that the local side deleted adds the second overlap, and the deletion
    // still wins. The page size changed remotely alone and adds none.
    remote.scriptAssist->showWindow = false;
    const auto both = NativeScriptMerge::merge(base, local, remote, now);

    EXPECT_EQ(remoteOnly.merged.revisions, remote.revisions);
    EXPECT_FALSE(remoteOnly.merged.scriptAssist.has_value());
    EXPECT_EQ(remoteOnly.merged.documentSettings, remote.documentSettings);
    EXPECT_EQ(remoteOnly.overlaps, 0);
    EXPECT_EQ(both.merged.revisions, local.revisions);
    EXPECT_FALSE(both.merged.scriptAssist.has_value());
    EXPECT_EQ(both.overlaps, 2);
}

// Only the remote side departs from the base here, so the rule for single values would take its
// id, creation time and version. These fields are exempt: the local ones stay and nothing is
// counted.
TEST(MergeScript, IdentityFieldsAreLocalsWithoutOverlap)
{
    QuirewellDocumentModel local = script(), remote = script();
    remote.id = u"remote-id"_s;
    remote.createdAt = u"2020-01-01T00:00:00Z"_s;
    remote.version = 7;

    const auto outcome = NativeScriptMerge::merge(script(), local, remote, now);

    EXPECT_EQ(outcome.merged.id, local.id);
    EXPECT_EQ(outcome.merged.createdAt, local.createdAt);
    EXPECT_EQ(outcome.merged.version, local.version);
    EXPECT_EQ(outcome.overlaps, 0);
}

TEST(MergeScript, DisjointEditsOfEveryKindMergeWithoutOverlap)
{
    const QuirewellDocumentModel base = script();
    QuirewellDocumentModel local = base, remote = base;
    local.elements[1].setText(u"Rain, harder."_s);
    // Both sides add an element with id 3, one at the end and one at the start. The largest id in
    // use is 3, so the remote one becomes 4, and having no predecessor it stays in front.
    local.elements.append(ScreenplayElement(3, u"action"_s, u"Local line."_s));
    remote.elements.prepend(ScreenplayElement(3, u"action"_s, u"Remote line."_s));
    // The two title page fields are different keys, so both edits survive.
    local.updateTitlePageField(u"contact"_s, u"desk"_s);
    remote.updateTitlePageField(u"authors"_s, u"Ana"_s);
    local.unknownFields.insert(u"localKey"_s, true);
    remote.meta.unknownFields.insert(u"remoteKey"_s, 1);
    ScreenplayScriptNote note;
    note.setId(u"n1"_s);
    remote.notes.append(note);

    const auto outcome = NativeScriptMerge::merge(base, local, remote, now);

    const QuirewellDocumentModel& merged = outcome.merged;
    // The size is asserted because the checks below index up to the fourth element.
    ASSERT_EQ(merged.elements.size(), 4);
    EXPECT_EQ(merged.elements[0].text(), u"Remote line."_s);
    EXPECT_EQ(merged.elements[0].id(), 4); // both added id 3 differently: the remote one is renamed
    EXPECT_EQ(merged.elements[2].text(), u"Rain, harder."_s);
    EXPECT_EQ(merged.elements[3].text(), u"Local line."_s);
    const auto fields = merged.titlePageFields();
    EXPECT_EQ(fields.value(u"contact"_s), u"desk"_s);
    EXPECT_EQ(fields.value(u"authors"_s), u"Ana"_s);
    EXPECT_TRUE(merged.unknownFields.contains(u"localKey"_s));
    EXPECT_TRUE(merged.meta.unknownFields.contains(u"remoteKey"_s));
    EXPECT_EQ(merged.notes.size(), 1);
    // The stats must describe the merged list of four elements, not the list of either side.
    EXPECT_EQ(merged.stats, ScreenplayMeasure::oneOffStats(merged.elements));
    EXPECT_EQ(outcome.overlaps, 0);
}

TEST(MergeScript, OverlapsAddUpAcrossFields)
{
    const QuirewellDocumentModel base = script();
    QuirewellDocumentModel local = base, remote = base;
    local.meta.title = u"P"_s;
    remote.meta.title = u"F"_s;
    // The two headings change different words, but an element's text is one value and is not
    // merged inside, so the local heading wins with one overlap.
    local.elements[0].setText(u"EXT. HOUSE - DAY"_s);
    remote.elements[0].setText(u"INT. HOUSE - NIGHT"_s);
    local.updateTitlePageField(u"credit"_s, u"By"_s);
    remote.updateTitlePageField(u"credit"_s, u"Story by"_s);

    const auto outcome = NativeScriptMerge::merge(base, local, remote, now);

    EXPECT_EQ(outcome.merged.meta.title, u"P"_s);
    EXPECT_EQ(outcome.merged.elements[0].text(), u"EXT. HOUSE - DAY"_s);
    EXPECT_EQ(outcome.merged.titlePageFields().value(u"credit"_s), u"By"_s);
    // One overlap each for the title, the first element and the credit field.
    EXPECT_EQ(outcome.overlaps, 3);
}

} // namespace
