#include "../SharedTestEngine.h"

#include "shared/authorship/NativeCollisions.h"
#include "shared/model/SharedAutomergeValues.h"

namespace {

class CollisionsTest : public SharedModelFixture {
protected:
    AutomergeDocument ann = take(NativeSharedScriptModel::create(
        script({line(1, u"0123456789"_qs), line(2, u"Untouched"_qs)}), u"user-ann"_qs, u"ann@example.com"_qs, actor('a'), fixedTime()));

    // Bo's changes merged into Ann's copy: the heads before and the heads the merge added.
    static std::pair<AutomergeHeads, AutomergeHeads> merge(AutomergeDocument& into, AutomergeDocument& from)
    {
        const AutomergeHeads before = take(into.heads());
        EXPECT_TRUE(into.applyEncodedChanges(take(from.save())).has_value());
        QList<AutomergeChangeHash> added;
        for (const auto& hash : take(into.heads())) {
            if (!before.contains(hash))
                added.append(hash);
        }
        return {before, AutomergeHeads(added)};
    }

    static AutomergeObjectId lineMap(const AutomergeDocument& doc, qint64 id)
    {
        return *take(NativeCollisions::line(doc, id));
    }
};

TEST_F(CollisionsTest, OnlyLinesBothSidesRewroteToDifferentTextsCollide)
{
    struct Case {
        const char* name;
        std::optional<QString> annText; // none: Ann leaves the line
        std::optional<QString> boText;
        bool collides;
    };
    const QList<Case> cases{
        {"both rewrote", u"abcd"_qs, u"wxyz"_qs, true},
        {"only one side edited", u"abcd"_qs, std::nullopt, false},
        {"both rewrote alike", u"abcd"_qs, u"abcd"_qs, false},
        {"one side removed exactly half", u"01234"_qs, u"wxyz"_qs, false},
        {"both removed six of ten", u"0123q"_qs, u"r6789"_qs, true},
        {"a side typed it back as it was", u"0123456789"_qs, u"wxyz"_qs, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutomergeDocument mine = joined(ann, 'c');
        AutomergeDocument bo = joined(ann, 'b');
        if (c.annText)
            retype(mine, 1, *c.annText);
        retype(mine, 2, u"Ann's own line"_qs);
        if (c.boText)
            retype(bo, 1, *c.boText);
        const auto [local, remote] = merge(mine, bo);

        const auto found = take(NativeCollisions::detect(mine, local, remote));

        if (!c.collides) {
            EXPECT_TRUE(found.isEmpty());
            continue;
        }
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].elementId, 1);
        QList<NativeVersion> expected{{NativeCollisions::versionKey(*c.annText), *c.annText},
                                      {NativeCollisions::versionKey(*c.boText), *c.boText}};
        std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
        EXPECT_EQ(found[0].versions, expected);
    }
}

TEST_F(CollisionsTest, ChangesBuiltOnEveryLocalHeadAndUnknownHeadsNeverCollide)
{
    AutomergeDocument bo = joined(ann, 'b');
    retype(ann, 1, u"abcd"_qs);
    ASSERT_TRUE(bo.applyEncodedChanges(take(ann.save())).has_value());
    retype(bo, 1, u"wxyz"_qs);
    const auto [local, remote] = merge(ann, bo);

    EXPECT_TRUE(take(NativeCollisions::detect(ann, local, remote)).isEmpty());
    const AutomergeHeads unknown{*AutomergeChangeHash::fromHex(QString(64, u'f'))};
    const auto refused = NativeCollisions::detect(ann, unknown, remote);
    ASSERT_FALSE(refused.has_value());
    const auto* error = std::get_if<SharedAutomergeError>(&refused.error());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind, SharedAutomergeError::Kind::unknownHeads);
}

TEST_F(CollisionsTest, AResolvedLineTakesTheChosenTextAndSettlingDropsWhatTheChoiceSaw)
{
    const NativeRewriteCollision collision{1, {{NativeCollisions::versionKey(u"abcd"_qs), u"abcd"_qs},
                                               {NativeCollisions::versionKey(u"wxyz"_qs), u"wxyz"_qs}}};
    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) { return NativeCollisions::record(working, {collision}); });
    AutomergeDocument bo = joined(ann, 'b');

    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) { return NativeCollisions::resolve(working, 1, u"nope"_qs); });
    const auto unchanged = shownElements(ann);
    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) { return NativeCollisions::resolve(working, 1, u"wxyz"_qs); });
    const auto chosen = take(ann.get(lineMap(ann, 1), u"chosen"_qs));
    const auto choice = NativeCollisions::choiceOf(*chosen);
    // Bo, not yet seeing the choice, writes a version the choice saw and two new ones; once the choice
    // arrives, what it saw goes and the new ones stay.
    changed(bo, [&](AutomergeDocument& working, const NativeChangeAt&) -> SharedResult<void> {
        auto versions = SharedAutomergeValues::objectOf(take(working.get(lineMap(working, 1), u"versions"_qs)), AutomergeObjectType::Map);
        // An unchanged value would write nothing: the seen version comes back with other text.
        for (const auto& [key, text] : {std::pair{u"abcd"_qs, u"ABCD"_qs}, {u"third"_qs, u"third"_qs}, {u"fourth"_qs, u"fourth"_qs}}) {
            if (auto done = working.put(*versions, NativeCollisions::versionKey(key), text); !done)
                return std::unexpected(SharedModelError(done.error()));
        }
        return {};
    });
    ASSERT_TRUE(bo.applyEncodedChanges(take(ann.save())).has_value());
    changed(bo, [&](AutomergeDocument& working, const NativeChangeAt&) { return NativeCollisions::settle(working, std::nullopt); });

    EXPECT_EQ(unchanged.first().text(), u"0123456789"_qs);
    EXPECT_EQ(shownElements(ann).first().text(), u"wxyz"_qs);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->key, NativeCollisions::versionKey(u"wxyz"_qs));
    QStringList keys{collision.versions[0].key, collision.versions[1].key};
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(choice->seen, keys);
    EXPECT_EQ(*std::get_if<QString>(&*chosen), NativeCollisions::choiceMarker(choice->key, keys));
    const auto shown = take(NativeSharedScriptModel::visibleElements(bo));
    EXPECT_EQ(shown.first().element.text(), u"wxyz"_qs);
    auto versions = SharedAutomergeValues::objectOf(take(bo.get(lineMap(bo, 1), u"versions"_qs)), AutomergeObjectType::Map);
    QStringList left{NativeCollisions::versionKey(u"third"_qs), NativeCollisions::versionKey(u"fourth"_qs)};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(take(bo.keys(*versions)), left);
}

TEST_F(CollisionsTest, ARestoredLineIsAcknowledgedOnlyOnceItsTextDiffersFromItsMark)
{
    const AutomergeObjectId map = lineMap(ann, 2);
    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return SharedAutomergeValues::lift(working.put(map, u"deletedAs"_qs, u"Untouched"_qs));
    });
    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) { return NativeCollisions::acknowledgeRestored(working, 2); });
    const bool stillHidden = take(ann.get(map, u"deletedAs"_qs)).has_value();
    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) {
        return SharedAutomergeValues::lift(working.put(map, u"deletedAs"_qs, u"Untouch"_qs));
    });
    changed(ann, [&](AutomergeDocument& working, const NativeChangeAt&) { return NativeCollisions::acknowledgeRestored(working, 2); });

    EXPECT_TRUE(stillHidden);
    EXPECT_FALSE(take(ann.get(map, u"deletedAs"_qs)).has_value());
}

} // namespace
