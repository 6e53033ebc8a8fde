/*
 * Runs the same edits on a ScreenplayElementList, which keeps its elements in chunks, and on a
 * plain QList that serves as the reference. expectSame then reads the chunked list by iterators,
 * by index and as a whole. Copies made before an edit are compared as well, because versions share
 * storage and an edit to one must not show in another. The last test checks how much two versions
 * report as shared at either end.
 */
#include "ModelTestSupport.h"

#include "model/ScreenplayElementList.h"

#include <QRandomGenerator>

#include <algorithm>
#include <functional>

namespace ElementListTest {

// The id is repeated in the text, so both tell which element turned up in a failure.
ScreenplayElement numbered(qint64 id)
{
    return ScreenplayElement(id, u"action"_s, u"line %1"_s.arg(id));
}

QList<ScreenplayElement> numberedList(qint64 from, qsizetype count)
{
    QList<ScreenplayElement> list;
    for (qsizetype i = 0; i < count; ++i)
        list.append(numbered(from + i));
    return list;
}

// The list read back every way it can be read, beside the plain list it should equal (every element's
// id differs, so an element out of place shows).
void expectSame(const ScreenplayElementList& list, const QList<ScreenplayElement>& plain, const QString& what)
{
    SCOPED_TRACE(what.toStdString());
    // An ASSERT leaves this function only, and the caller goes on. It is needed here because the
    // loops below index both lists by the plain list's size.
    ASSERT_EQ(list.size(), plain.size());
    EXPECT_EQ(list.isEmpty(), plain.isEmpty());
    qsizetype i = 0;
    for (const ScreenplayElement& element : list) {
        // Stops an iterator that runs on past the end before it is used to index the plain list.
        ASSERT_LT(i, plain.size());
        EXPECT_EQ(element, plain[i]) << "iterating, at " << i;
        ++i;
    }
    for (qsizetype j = 0; j < plain.size(); ++j)
        EXPECT_EQ(list.at(j), plain[j]) << "indexing, at " << j;
    // Backwards and by random steps, as the standard algorithms walk it.
    qsizetype k = plain.size();
    for (auto it = list.end(); it != list.begin();) {
        --it;
        --k;
        EXPECT_EQ(*it, plain[k]) << "backwards, at " << k;
    }
    // Each jump starts at begin(), so adding to an iterator must find the right chunk by itself,
    // without having walked there.
    for (qsizetype step : {qsizetype(7), qsizetype(63), qsizetype(65)})
        for (qsizetype j = 0; j < plain.size(); j += step)
            EXPECT_EQ(*(list.begin() + j), plain[j]) << "stepping to " << j;
    EXPECT_TRUE(list == plain);
    // A list built afresh can be divided into chunks differently from one that was edited.
    // Equality must depend on the elements alone.
    EXPECT_TRUE(ScreenplayElementList(plain) == list);
    EXPECT_EQ(list.toList(), plain);
}

// The edit gets both lists and must do the same to each, or the comparison afterwards means
// nothing.
struct EditCase {
    const char* name;
    qsizetype length;
    std::function<void(ScreenplayElementList&, QList<ScreenplayElement>&)> edit;
};

// One edit applied to both lists: replace `count` from `position` with `added` new elements.
std::function<void(ScreenplayElementList&, QList<ScreenplayElement>&)> replaceStretch(qsizetype position,
                                                                                      qsizetype count, qsizetype added)
{
    // Captures by value, since the function is called after the parameters of replaceStretch are
    // gone.
    return [=](ScreenplayElementList& list, QList<ScreenplayElement>& plain) {
        // The new ids start well away from the originals, which count from 1: a replacement at
        // position 5 starts at 100,050.
        const QList<ScreenplayElement> with = numberedList(100'000 + position * 10, added);
        list.replace(position, count, with);
        plain.remove(position, count);
        for (qsizetype i = 0; i < added; ++i)
            plain.insert(position + i, with[i]);
    };
}

} // namespace ElementListTest

using namespace ElementListTest;

TEST(ScreenplayElementList, EachEditLeavesWhatAPlainListWould)
{
    // Lengths and positions are given in terms of the capacity, so the cases still meet the chunk
    // edges if it changes. With full chunks, position chunk - 2 and count 4 take two elements on
    // either side of an edge. Position chunk - 1 and count chunk + 2 take the last of one chunk,
    // the whole next one and the first of a third.
    const qsizetype chunk = ScreenplayElementList::chunkCapacity;
    const EditCase cases[] = {
        {"insert into an empty list", 0, replaceStretch(0, 0, 1)},
        {"insert many into an empty list", 0, replaceStretch(0, 0, chunk * 3 + 5)},
        {"remove the one element", 1, replaceStretch(0, 1, 0)},
        {"replace the one element", 1, replaceStretch(0, 1, 1)},
        {"remove everything", chunk * 4, replaceStretch(0, chunk * 4, 0)},
        {"replace everything with one", chunk * 4, replaceStretch(0, chunk * 4, 1)},
        {"replace the first", chunk * 4, replaceStretch(0, 1, 1)},
        {"replace the last", chunk * 4, replaceStretch(chunk * 4 - 1, 1, 1)},
        {"insert at the front", chunk * 4, replaceStretch(0, 0, 1)},
        {"append at the end", chunk * 4, replaceStretch(chunk * 4, 0, 1)},
        {"append many at the end", chunk * 4, replaceStretch(chunk * 4, 0, chunk * 2)},
        {"remove the last", chunk * 4, replaceStretch(chunk * 4 - 1, 1, 0)},
        {"remove the first", chunk * 4, replaceStretch(0, 1, 0)},
        {"replace across a chunk edge", chunk * 4, replaceStretch(chunk - 2, 4, 3)},
        {"insert at a chunk edge", chunk * 4, replaceStretch(chunk, 0, 2)},
        {"remove a whole chunk's worth", chunk * 4, replaceStretch(chunk, chunk, 0)},
        {"remove across three chunks", chunk * 4, replaceStretch(chunk - 1, chunk + 2, 0)},
        {"split one into many", chunk * 4, replaceStretch(chunk * 2 + 3, 1, chunk * 3)},
        {"join many into one", chunk * 6, replaceStretch(5, chunk * 5, 1)},
        {"nothing for nothing", chunk * 2, replaceStretch(chunk, 0, 0)},
        {"writable index", chunk * 3,
         [](ScreenplayElementList& list, QList<ScreenplayElement>& plain) {
             // Writing through the index must first part this list from the copy made before the
             // edit, or the new text would show up in that copy too.
             list[chunk + 1].setText(u"changed"_s);
             plain[chunk + 1].setText(u"changed"_s);
         }},
        {"insert, remove, take one at a time", chunk * 2,
         [](ScreenplayElementList& list, QList<ScreenplayElement>& plain) {
             // The originals count from 1, so -1 can't be the id of one of them.
             const ScreenplayElement added = numbered(-1);
             list.insert(3, added);
             plain.insert(3, added);
             list.removeAt(chunk + 5);
             plain.removeAt(chunk + 5);
             // Tests more than equality: the element handed out must be the stored one that both
             // lists share, not a rebuilt copy. The take happens in both lists within the same
             // line, which keeps them in step.
             EXPECT_TRUE(list.takeFirst().sharesStorageWith(plain.takeFirst()));
             EXPECT_TRUE(list.takeLast().sharesStorageWith(plain.takeLast()));
         }},
        {"erase through iterators", chunk * 3,
         [](ScreenplayElementList& list, QList<ScreenplayElement>& plain) {
             // Erases six elements, three on either side of the first chunk edge.
             list.erase(list.cbegin() + chunk - 3, list.cbegin() + chunk + 3);
             plain.erase(plain.cbegin() + chunk - 3, plain.cbegin() + chunk + 3);
         }},
        {"sort through writable iterators", chunk * 3,
         [](ScreenplayElementList& list, QList<ScreenplayElement>& plain) {
             // The originals stand in rising order, so sorting them downwards has to carry
             // elements from one chunk to another.
             const auto byIdDown = [](const ScreenplayElement& a, const ScreenplayElement& b) {
                 return a.id() > b.id();
             };
             std::sort(list.begin(), list.end(), byIdDown);
             std::sort(plain.begin(), plain.end(), byIdDown);
         }},
    };
    for (const EditCase& c : cases) {
        const QList<ScreenplayElement> original = numberedList(1, c.length);
        ScreenplayElementList list = original;
        // Taken before the edit and checked after it. This is what catches an edit that writes
        // into storage still shared with a copy.
        const ScreenplayElementList before = list;
        QList<ScreenplayElement> plain = original;
        c.edit(list, plain);
        expectSame(list, plain, QString::fromLatin1(c.name));
        // The version copied before the edit is as it was.
        expectSame(before, original, QString::fromLatin1(c.name) + u" (the copy before)"_s);
    }
}

TEST(ScreenplayElementList, ManyEditsInARowMatchAPlainList)
{
    // The fixed seed gives the same edits on each run, so a failure can be repeated.
    QRandomGenerator random(53);
    QList<ScreenplayElement> plain = numberedList(1, 700);
    ScreenplayElementList list = plain;
    QList<ScreenplayElementList> versions{list};
    QList<QList<ScreenplayElement>> plainVersions{plain};
    // The starting ids end at 700 and this counter only grows, so no id is given out twice.
    qint64 next = 10'000;
    for (int round = 0; round < 2'000; ++round) {
        // bounded() leaves out its upper limit. The + 1 lets the position be the end of the list,
        // and keeps the limit at 1 when the list has run empty.
        const qsizetype position = random.bounded(int(plain.size() + 1));
        // Most rounds remove and add 0 to 2 elements. Every 50th may remove up to 89 and every
        // 70th may add up to 149, enough to reach over many neighbors at once. The count is cut to
        // what is left after the position, so the removal stays within the list.
        const qsizetype count = std::min<qsizetype>(plain.size() - position, random.bounded(round % 50 == 0 ? 90 : 3));
        const qsizetype added = random.bounded(round % 70 == 0 ? 150 : 3);
        const QList<ScreenplayElement> with = numberedList(next, added);
        next += added;
        list.replace(position, count, with);
        plain.remove(position, count);
        for (qsizetype i = 0; i < added; ++i)
            plain.insert(position + i, with[i]);
        // Rounds 0, 97 and so on up to 1,940 keep a version, 21 in all beside the one from the
        // start.
        if (round % 97 == 0) {
            versions.append(list);
            plainVersions.append(plain);
        }
        // Stops at the first round where the sizes part, as later positions are drawn from the
        // plain list's size and might not exist in the other.
        ASSERT_EQ(list.size(), plain.size()) << "round " << round;
    }
    expectSame(list, plain, u"after 2,000 edits"_s);
    // Read only after all the edits, so a later round that wrote into a chunk shared with an older
    // version is found here.
    for (qsizetype v = 0; v < versions.size(); ++v)
        expectSame(versions[v], plainVersions[v], u"version %1"_s.arg(v));
}

TEST(ScreenplayElementList, TellsWhereTwoVersionsPart)
{
    const QList<ScreenplayElement> original = numberedList(1, 1'000);
    const ScreenplayElementList before = original;
    struct Case {
        const char* name;
        qsizetype position, count, added;
    };
    const Case cases[] = {
        {"one element changed in the middle", 500, 1, 1},
        {"one element inserted", 500, 0, 1},
        {"one removed", 500, 1, 0},
        {"the first changed", 0, 1, 1},
        {"the last changed", 999, 1, 1},
        {"appended", 1'000, 0, 3},
        {"a stretch across chunks replaced", 60, 200, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenplayElementList after = before;
        after.replace(c.position, c.count, numberedList(50'000, c.added));
        // The suffix may cover only what the prefix has left of the shorter list, or the two could
        // count the same elements twice. Inserting one at 500 gives sizes 1,000 and 1,001 and a
        // prefix of 500, so the limit is 500 and the suffix is 500. Appending gives a prefix of
        // 1,000, a limit of 0 and a suffix of 0.
        const qsizetype limit = std::min(before.size(), after.size()) - before.sharedPrefix(after);
        EXPECT_EQ(before.sharedPrefix(after), c.position);
        // What remains behind the edited stretch: replacing 200 elements at 60 by 5 leaves 1,000 -
        // 60 - 200 = 740, within a limit of 805 - 60 = 745.
        EXPECT_EQ(before.sharedSuffix(after, limit), 1'000 - c.position - c.count);
        EXPECT_FALSE(before == after);
    }
    ScreenplayElementList same = before;
    EXPECT_EQ(before.sharedPrefix(same), 1'000);
    EXPECT_TRUE(before == same);
    // Equal elements in storage of their own are equal all the same.
    ScreenplayElementList rebuilt;
    // Builds new elements from the parts instead of copying them, since a copy would share its
    // storage with the original.
    for (const ScreenplayElement& element : original)
        rebuilt.append(ScreenplayElement(element.id(), element.typeName(), element.text()));
    EXPECT_TRUE(rebuilt == before);
    // The prefix counts shared storage and not equal values, so it is 0 here although the lists
    // are equal. Equality therefore can't rest on the shared stretch alone.
    EXPECT_EQ(rebuilt.sharedPrefix(before), 0);
}
