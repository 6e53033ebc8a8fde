#include "../SharedModelTestSupport.h"

#include "shared/authorship/NativeMergeSides.h"

#include <QRandomGenerator>

#include <map>

namespace {

// Three writers type into, delete from and remove lines of one document, taking in each other's copies
// now and then. At pairs of heads the copies had, what each side removed and touched, read from its own
// changes, must cover what the package's diff from the shared history gives.
class MergeSidesTest : public SharedModelFixture {
protected:
    struct Played {
        AutomergeDocument doc;
        QList<AutomergeHeads> seen;
    };

    Played play(quint32 seed)
    {
        QRandomGenerator random(seed);
        AutomergeDocument first = take(AutomergeDocument::create(host, actor('a')));
        const auto lines = take(first.putObject(AutomergeObjectId::root(), u"lines"_qs, AutomergeObjectType::List));
        for (int i = 0; i < 4; ++i) {
            const auto text = take(first.insertObject(lines, i, AutomergeObjectType::Text));
            EXPECT_TRUE(first.splice(text, 0, 0, u"Rain runs down the glass %1."_qs.arg(i)).has_value());
        }
        take(first.commit());
        std::map<char, AutomergeDocument> copies;
        copies.emplace('a', std::move(first));
        copies.emplace('b', take(copies.at('a').fork(actor('b'))));
        copies.emplace('c', take(copies.at('a').fork(actor('c'))));
        QList<AutomergeHeads> seen;
        const QString letters = u"xyzw "_qs;
        for (int step = 0; step < 40; ++step) {
            const char who = char('a' + random.bounded(3));
            AutomergeDocument& doc = copies.at(who);
            const int roll = random.bounded(10);
            if (roll < 2) {
                const char other = char('a' + random.bounded(3));
                if (other != who)
                    EXPECT_TRUE(doc.merge(copies.at(other)).has_value());
            } else {
                const qint64 count = take(doc.length(lines));
                if (roll == 2 && count > 2) {
                    EXPECT_TRUE(doc.remove(lines, qint64(random.bounded(int(count)))).has_value());
                } else if (roll == 3) {
                    const auto text =
                        take(doc.insertObject(lines, random.bounded(int(count) + 1), AutomergeObjectType::Text));
                    EXPECT_TRUE(doc.splice(text, 0, 0, u"New line"_qs).has_value());
                } else {
                    // A few splices into one line: deletions anywhere, some of them of what this writer
                    // typed a moment before.
                    const auto item = take(doc.get(lines, qint64(random.bounded(int(count)))));
                    const auto text = std::get<AutomergeObject>(*item).id;
                    for (int k = 0; k < 3; ++k) {
                        const qint64 length = take(doc.length(text));
                        const qint64 at = random.bounded(int(length) + 1);
                        const qint64 removed = std::min<qint64>(length - at, random.bounded(6));
                        QString typed;
                        for (int t = random.bounded(4); t > 0; --t)
                            typed += letters.at(random.bounded(int(letters.size())));
                        EXPECT_TRUE(doc.splice(text, at, removed, typed).has_value());
                    }
                }
                take(doc.commit());
            }
            seen.append(take(doc.heads()));
        }
        AutomergeDocument all = std::move(copies.at('a'));
        EXPECT_TRUE(all.merge(copies.at('b')).has_value());
        EXPECT_TRUE(all.merge(copies.at('c')).has_value());
        return {std::move(all), seen};
    }

    // What the diff from `from` to `to` removed, per object, and the objects whose content it changed.
    static std::pair<QHash<AutomergeObjectId, qint64>, QSet<AutomergeObjectId>>
    diffed(AutomergeDocument& doc, const AutomergeHeads& from, const AutomergeHeads& to)
    {
        QHash<AutomergeObjectId, qint64> removed;
        QSet<AutomergeObjectId> changed;
        for (const AutomergePatch& patch : take(doc.diff(from, to))) {
            changed.insert(patch.object);
            if (patch.action == AutomergePatch::Action::Delete && std::holds_alternative<qint64>(patch.prop))
                removed[patch.object] += patch.length;
        }
        return {removed, changed};
    }
};

TEST_F(MergeSidesTest, WhatEachSideRemovedAndTouchedCoversWhatTheDiffsFromTheSharedHistoryGive)
{
    for (const quint32 seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        auto [doc, seen] = play(seed);
        int concurrent = 0;
        int compared = 0;
        int exact = 0;
        for (qsizetype i = 0; i < seen.size(); i += 2) {
            for (qsizetype j = 1; j < seen.size(); j += 3) {
                auto sides = take(NativeMergeSides::of(doc, seen[i], seen[j]));
                if (sides.oneSided())
                    continue;
                ++concurrent;
                for (const auto& [side, heads] : {std::pair{NativeMergeSides::Side::local, seen[i]},
                                                  std::pair{NativeMergeSides::Side::remote, seen[j]}}) {
                    auto [removed, changed] = diffed(doc, sides.base(), heads);
                    // A line removed since is read no more: what its text lost is not asked for.
                    auto elements = *sides.removedElements(doc, side);
                    const auto gone = [&](const auto& entry) { return !take(doc.pathTo(entry.key())); };
                    elements.removeIf(gone);
                    removed.removeIf(gone);
                    // Never fewer: the counts rule lines out.
                    for (auto it = removed.cbegin(); it != removed.cend(); ++it)
                        EXPECT_GE(elements.value(it.key()), *it)
                            << i << " " << j << " " << it.key().text().toStdString();
                    exact += elements == removed;
                    ++compared;
                    const auto touched = *sides.touched(doc, side);
                    for (const AutomergeObjectId& object : changed) {
                        if (!object.isRoot())
                            EXPECT_TRUE(touched.contains(object)) << object.text().toStdString();
                    }
                }
            }
        }
        EXPECT_GT(concurrent, 20);
        // Above them only where a removal in the shared history met a concurrent one.
        EXPECT_GT(exact, compared / 2);
    }
}

} // namespace
