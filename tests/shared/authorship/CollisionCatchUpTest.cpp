// A collision found when only another writer's first batch had come in, and the rest of that batch
// arriving afterwards.

#include "../SharedTestEngine.h"

#include "shared/authorship/NativeCollisions.h"
#include "shared/model/SharedAutomergeValues.h"

namespace {

class CollisionCatchUpTest : public SharedModelFixture {
protected:
    AutomergeDocument ann =
        take(NativeSharedScriptModel::create(script({line(1, u"0123456789"_qs), line(2, u"Untouched"_qs)}),
                                             u"user-ann"_qs, u"ann@example.com"_qs, actor('a'), fixedTime()));

    // Changes merged into `into`: the heads before and the heads the merge added.
    static std::pair<AutomergeHeads, AutomergeHeads> merge(AutomergeDocument& into, const QByteArray& changes)
    {
        const AutomergeHeads before = take(into.heads());
        EXPECT_TRUE(into.applyEncodedChanges(changes).has_value());
        QList<AutomergeChangeHash> added;
        for (const auto& hash : take(into.heads())) {
            if (!before.contains(hash))
                added.append(hash);
        }
        return {before, AutomergeHeads(added)};
    }

    static QStringList versionTexts(const AutomergeDocument& doc)
    {
        QStringList texts;
        const auto shown = take(NativeSharedScriptModel::visibleElements(doc));
        for (const auto& version : shown.first().versions)
            texts.append(version.text);
        texts.sort();
        return texts;
    }
};

TEST_F(CollisionCatchUpTest, TheVersionTakenFromAWritersFirstBatchMovesOnWithTheRestOfIt)
{
    struct Case {
        const char* name;
        bool chosenMeanwhile; // Ann kept a version before the rest came
        bool restTouchesLine; // the rest of Bo's work changes the collided line
        QStringList after;    // the versions shown once the rest is in
        int linesAdded = 0;   // and adds so many lines besides (each touched line is then not looked up alone)
    };
    const QList<Case> cases{
        {"the rest moves the line on", false, true, {u"Ann's line"_qs, u"So it ends"_qs}},
        {"the rest is elsewhere", false, false, {u"Ann's line"_qs, u"S"_qs}},
        {"a choice ended it first", true, true, {}},
        {"the rest moves the line on among many new lines", false, true, {u"Ann's line"_qs, u"So it ends"_qs}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutomergeDocument mine = joined(ann, 'c');
        AutomergeDocument bo = joined(ann, 'b');
        retype(mine, 1, u"Ann's line"_qs);
        retype(bo, 1, u"S"_qs);
        const QByteArray first = take(bo.save());
        if (c.restTouchesLine)
            retype(bo, 1, u"So it ends"_qs);
        else
            retype(bo, 2, u"Bo's own line"_qs);
        if (c.linesAdded > 0) {
            auto lines = shownElements(bo);
            for (int i = 0; i < c.linesAdded; ++i)
                lines.append(ScreenplayElement(100 + i, u"action"_s, u"Bo adds line %1."_s.arg(i)));
            editElements(bo, shownElements(bo), lines);
        }

        const auto [local, partial] = merge(mine, first);
        const auto found = take(NativeCollisions::detect(mine, local, partial));
        ASSERT_EQ(found.size(), 1);
        changed(mine, [&](AutomergeDocument& working, const NativeChangeAt&) {
            return NativeCollisions::record(working, found);
        });
        if (c.chosenMeanwhile)
            changed(mine, [&](AutomergeDocument& working, const NativeChangeAt&) {
                return NativeCollisions::resolve(working, 1, u"S"_qs);
            });
        const auto [before, rest] = merge(mine, take(bo.save()));

        // The rest no longer looks like a rewrite from where the two histories now meet.
        EXPECT_TRUE(take(NativeCollisions::detect(mine, before, rest)).isEmpty());
        const auto stale = take(NativeCollisions::staleVersions(mine, before, rest));
        changed(mine, [&](AutomergeDocument& working, const NativeChangeAt&) {
            return NativeCollisions::catchUp(working, stale);
        });

        EXPECT_EQ(stale.size(), c.restTouchesLine && !c.chosenMeanwhile ? 1 : 0);
        EXPECT_EQ(versionTexts(mine), c.after);
    }
}

// A third writer recorded another collision in the line at the same time, in a map that is read
// before Ann's: the version taken from Bo's first batch is caught up in Ann's map all the same.
TEST_F(CollisionCatchUpTest, AVersionIsCaughtUpInAMapThatIsNotTheOneRead)
{
    AutomergeDocument mine = joined(ann, 'c');
    AutomergeDocument bo = joined(ann, 'b');
    AutomergeDocument third = joined(ann, 'f');
    retype(mine, 1, u"Ann's line"_qs);
    retype(bo, 1, u"S"_qs);
    const QByteArray first = take(bo.save());
    retype(bo, 1, u"So it ends"_qs);
    // Enough operations first that the third writer's versions map is the one a plain read gives.
    retype(third, 2, QString(40, u'x'));
    const NativeRewriteCollision other{
        1, {{NativeCollisions::versionKey(u"x1"_qs), u"x1"_qs}, {NativeCollisions::versionKey(u"x2"_qs), u"x2"_qs}}};
    changed(third, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return NativeCollisions::record(working, {other});
    });

    const auto [local, partial] = merge(mine, first);
    const auto found = take(NativeCollisions::detect(mine, local, partial));
    changed(mine, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return NativeCollisions::record(working, found);
    });
    const auto mineMap = SharedAutomergeValues::objectOf(
        take(mine.get(*take(NativeCollisions::line(mine, 1)), u"versions"_qs)), AutomergeObjectType::Map);
    send(third, mine);
    ASSERT_EQ(versionTexts(mine), (QStringList{u"x1"_qs, u"x2"_qs}));
    const auto [before, rest] = merge(mine, take(bo.save()));

    const auto stale = take(NativeCollisions::staleVersions(mine, before, rest));
    changed(mine, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return NativeCollisions::catchUp(working, stale);
    });

    ASSERT_EQ(stale.size(), 1);
    EXPECT_EQ(stale.first().versions, *mineMap);
    QStringList texts;
    for (const AutomergeValue& value : take(mine.entries(*mineMap)))
        texts.append(*std::get_if<QString>(&value));
    texts.sort();
    EXPECT_EQ(texts, (QStringList{u"Ann's line"_qs, u"So it ends"_qs}));
    EXPECT_EQ(versionTexts(mine), (QStringList{u"x1"_qs, u"x2"_qs}));
}

} // namespace
