// The stretch a run of changes replaced, joined from their splices: the elements it says were kept at
// either end are the same in the list read and in the list now.
#include "NavigatorTestSupport.h"

#include "navigator/ElementStretchSince.h"
#include "support/ScriptEditCases.h"

namespace {

using Elements = QList<ScreenplayElement>;

// Whether `stretch` keeps only elements that are the same in `read` and `now`.
::testing::AssertionResult keepsOnlyTheSame(const ElementStretchSince& stretch, const Elements& read,
                                            const Elements& now)
{
    if (stretch.countRead() != read.size() || stretch.count() != now.size())
        return ::testing::AssertionFailure() << "counts " << stretch.countRead() << "/" << stretch.count();
    if (stretch.prefix() + stretch.suffix() > std::min(read.size(), now.size()))
        return ::testing::AssertionFailure() << "ends overlap";
    for (qsizetype i = 0; i < stretch.prefix(); ++i)
        if (!(read[i] == now[i]))
            return ::testing::AssertionFailure() << "head differs at " << i;
    for (qsizetype i = 1; i <= stretch.suffix(); ++i)
        if (!(read[read.size() - i] == now[now.size() - i]))
            return ::testing::AssertionFailure() << "tail differs " << i << " from the end";
    return ::testing::AssertionSuccess();
}

} // namespace

// Every run of the writer's edits, from each version on, joined edit by edit: the stretch keeps only
// what the two versions share, and is no wider than the edits made it.
TEST(ElementStretchSince, ARunOfSplicesKeepsOnlyWhatTheListReadAndTheListNowShare)
{
    const QList<ScriptEditCases::Edit> edits = ScriptEditCases::edits();
    for (qsizetype from = 0; from < edits.size(); from += 7) {
        Elements read = ScriptEditCases::script(30);
        for (qsizetype i = 0; i < from; ++i)
            edits[i].apply(read);
        ElementStretchSince stretch(read.size());
        EXPECT_TRUE(stretch.unchanged());
        Elements now = read;
        for (qsizetype i = from; i < std::min(from + 5, edits.size()); ++i) {
            SCOPED_TRACE(edits[i].what);
            Elements next = now;
            edits[i].apply(next);
            const ElementSplice splice =
                ElementSplice::between(ScreenplayElementList(now), ScreenplayElementList(next));
            stretch.take(splice);
            now = next;
            ASSERT_TRUE(stretch.known());
            ASSERT_TRUE(keepsOnlyTheSame(stretch, read, now));
            EXPECT_LE(stretch.prefix(), splice.prefix);
            EXPECT_LE(stretch.suffix(), splice.suffix);
        }
    }
}

TEST(ElementStretchSince, ASpliceThatDoesNotFitLeavesTheStretchUnknownUntilTheListIsReadAgain)
{
    const Elements read =
        elementsOf({{u"scene"_s, u"INT. HALL"_s}, {u"action"_s, u"Rain."_s}, {u"action"_s, u"Door."_s}});
    Elements now = read;
    now.removeAt(1);
    ElementStretchSince stretch(read.size());
    const ElementSplice removed = ElementSplice::between(ScreenplayElementList(read), ScreenplayElementList(now));
    stretch.take(removed);
    ASSERT_TRUE(stretch.known());
    EXPECT_EQ(stretch.prefix(), 1);
    EXPECT_EQ(stretch.end(), 1);
    EXPECT_EQ(stretch.suffix(), 1);

    stretch.take(removed); // made for a list of three, told to a list of two
    EXPECT_FALSE(stretch.known());
    stretch.take(ElementSplice::between(ScreenplayElementList(now), ScreenplayElementList(read)));
    EXPECT_FALSE(stretch.known()) << "once unknown, until read again";

    stretch.readAt(now.size());
    EXPECT_TRUE(stretch.unchanged());
    EXPECT_EQ(stretch.prefix(), 2);
    EXPECT_EQ(stretch.suffix(), 0);
}
