/*
 * Feeds hand-built Automerge patches to PatchTouch, together with a lookup from object ids to line
 * identities, and compares the result with a touch filled in by hand. One test reads single
 * patches, the next merges two touches with add, and the third follows a run of patches that
 * insert a line and write its content. The patches share a small set of fixed object ids, so a
 * path, a target object and an expected entry can be matched by eye. A last, separate test checks
 * the wording of a badge made by NativeSharedCopy.
 */
#include "ShownLinesTestSupport.h"

#include "shared/engine/NativeSharedCopy.h"

namespace {

// The result is dereferenced unchecked, so this takes only literals known to be well-formed object
// ids.
AutomergeObjectId named(const char* text)
{
    return *AutomergeObjectId::fromText(QString::fromLatin1(text));
}

const AutomergeObjectId root = AutomergeObjectId::root();
const AutomergeObjectId beats = named("2@aa");
const AutomergeObjectId card = named("3@aa");
const AutomergeObjectId elements = named("4@aa");
const AutomergeObjectId lineA = named("5@aa");
const AutomergeObjectId lineB = named("6@bb");
const AutomergeObjectId nameless = named("7@cc"); // no identity in these tests
const AutomergeObjectId textA = named("8@aa");

// The lookup handed to PatchTouch. It answers as objectIdentity does, except that one id gets no
// identity, which lets the cases reach the branches for lines that cannot be identified.
std::optional<NativeObjectIdentity> lookup(const AutomergeObjectId& id)
{
    return id == nameless ? std::nullopt : objectIdentity(id);
}

// Gives the identity a case expects. It bypasses lookup, so it would give one for nameless too;
// expectations about that line must use its object id instead.
NativeObjectIdentity identityOf(const AutomergeObjectId& id)
{
    return *objectIdentity(id);
}

// The path runs from the root inwards, each element pairing a container with the key or index
// followed in it; object is what the patch changes and prop the place inside it. Length, text and
// conflict keep their defaults, so a case that needs them sets them afterwards.
AutomergePatch patch(AutomergePatch::Action action, QList<AutomergePathElement> path, AutomergeObjectId object,
                     AutomergeProp prop, QList<AutomergeValue> values = {})
{
    AutomergePatch made;
    made.action = action;
    made.path = std::move(path);
    made.object = std::move(object);
    made.prop = std::move(prop);
    made.values = std::move(values);
    return made;
}

AutomergeValue mapValue(const AutomergeObjectId& id)
{
    return AutomergeObject{AutomergeObjectType::Map, id};
}

using Action = AutomergePatch::Action;

TEST(PatchTouchTest, EachPatchIsReadIntoWhatItTouched)
{
    // The two steps shared by patches inside a line: from the root to the element list, then from
    // the list to index 2.
    const AutomergePathElement inElements{root, u"elements"_qs};
    const AutomergePathElement atLine{elements, qint64(2)};
    struct Case {
        const char* name;
        AutomergePatch patch;
        PatchTouch expected;
    };
    // Starts from an untouched PatchTouch, so a case spells out only what its patch should add to
    // it.
    const auto touch = [](auto fill) {
        PatchTouch made;
        fill(made);
        return made;
    };
    // The depth of the path decides much here. Under beats, a string key names one card, however
    // deep the change lies: typing in a title three steps down still gives just "number:4". An
    // integer index there names no card, so the whole board counts as replaced.
    const QList<Case> cases{
        {"a title page put at the root", patch(Action::Put, {}, root, u"titlePage"_qs, {u"x"_qs}),
         touch([](PatchTouch& t) { t.fields = true; })},
        {"a membership put at the root", patch(Action::Put, {}, root, u"membership"_qs, {u"x"_qs}),
         touch([](PatchTouch& t) { t.membership = true; })},
        {"a key outside the document fields", patch(Action::Put, {}, root, u"schema"_qs, {qint64(1)}), PatchTouch()},
        {"claims under actors", patch(Action::Put, {{root, u"actors"_qs}}, named("9@aa"), u"aa/u"_qs), PatchTouch()},
        {"the board deleted", patch(Action::Delete, {}, root, u"beats"_qs),
         touch([](PatchTouch& t) { t.boardReplaced = true; })},
        {"a card put on the board", patch(Action::Put, {{root, u"beats"_qs}}, beats, u"string:c1"_qs, {mapValue(card)}),
         touch([](PatchTouch& t) { t.cards = {u"string:c1"_qs}; })},
        {"typing in a card's title",
         patch(Action::SpliceText, {{root, u"beats"_qs}, {beats, u"number:4"_qs}, {card, u"title"_qs}}, named("10@aa"),
               qint64(0)),
         touch([](PatchTouch& t) { t.cards = {u"number:4"_qs}; })},
        {"an index on the board", patch(Action::Put, {{root, u"beats"_qs}, {beats, qint64(1)}}, card, u"x"_qs),
         touch([](PatchTouch& t) { t.boardReplaced = true; })},
        {"the element list put anew",
         patch(Action::Put, {}, root, u"elements"_qs, {AutomergeObject{AutomergeObjectType::List, elements}}),
         touch([](PatchTouch& t) { t.replaced = true; })},
        {"two lines and a scalar inserted",
         patch(Action::Insert, {inElements}, elements, qint64(3), {mapValue(lineA), mapValue(lineB), u"x"_qs}),
         touch([](PatchTouch& t) {
             // One insert of three values stays one change at index 3. The scalar is no line, yet
             // it keeps its slot as an empty item; without it the items would cover only 3 and 4,
             // and what follows would be placed one too low.
             t.listChanges = {
                 {ListChange::Kind::Insert,
                  3,
                  0,
                  {NativeListItem{identityOf(lineA), lineA}, NativeListItem{identityOf(lineB), lineB}, std::nullopt}}};
         })},
        {"an inserted line without identity",
         patch(Action::Insert, {inElements}, elements, qint64(3), {mapValue(lineA), mapValue(nameless)}),
         touch([](PatchTouch& t) { t.replaced = true; })},
        {"a key put on the list", patch(Action::Put, {inElements}, elements, u"oops"_qs, {u"x"_qs}),
         touch([](PatchTouch& t) { t.replaced = true; })},
        {"lines removed",
         [] {
             // The helper takes no length, so it is set here: index 1 with length 2 covers the
             // items at 1 and 2.
             auto p = patch(Action::Delete, {{root, u"elements"_qs}}, elements, qint64(1));
             p.length = 2;
             return p;
         }(),
         touch([](PatchTouch& t) {
             t.listChanges = {{ListChange::Kind::Delete, 1, 2, {}}};
         })},
        {"typing in a line", patch(Action::SpliceText, {inElements, atLine, {lineA, u"text"_qs}}, textA, qint64(0)),
         touch([](PatchTouch& t) {
             // The entry points to the line's map, lineA, and not to the text object textA that
             // the patch edits.
             t.lines = {{identityOf(lineA), lineA}};
             t.text = {{identityOf(lineA), lineA}};
         })},
        {"typing in a line without identity",
         patch(Action::SpliceText, {inElements, atLine, {nameless, u"text"_qs}}, textA, qint64(0)),
         touch([](PatchTouch& t) {
             // With no identity to file the line under, the list counts as replaced and the typing
             // is remembered by object id.
             t.replaced = true;
             t.unidentifiedText = {nameless};
         })},
        {"a choice put on a line", patch(Action::Put, {inElements, atLine}, lineA, u"chosen"_qs, {u"{}"_qs}),
         touch([](PatchTouch& t) {
             // A choice changes the line and also asks for that line to be settled.
             t.lines = {{identityOf(lineA), lineA}};
             t.settle = {{identityOf(lineA), lineA}};
         })},
        {"versions of a line without identity",
         patch(Action::Put, {inElements, atLine, {nameless, u"versions"_qs}}, named("11@cc"), u"k"_qs, {u"t"_qs}),
         touch([](PatchTouch& t) {
             // The line to settle cannot be named, so all of them are.
             t.replaced = true;
             t.settleAll = true;
         })},
        {"a line's map that no longer exists",
         patch(Action::Put, {inElements, atLine}, AutomergeObjectId(), u"type"_qs, {u"x"_qs}), PatchTouch()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);

        const PatchTouch read({c.patch}, lookup);

        EXPECT_EQ(read, c.expected);
    }
}

TEST(PatchTouchTest, AddingTakesTheLaterObjectsAndAppendsInOrder)
{
    PatchTouch first;
    first.lines = {{identityOf(lineA), lineA}};
    first.listChanges = {{ListChange::Kind::Delete, 0, 1, {}}};
    first.cards = {u"string:a"_qs};
    first.unidentifiedText = {lineA};
    PatchTouch second;
    // Line A comes again under another object, so the merge has to choose between lineA and textA
    // for the same identity.
    second.lines = {{identityOf(lineA), textA}, {identityOf(lineB), lineB}};
    second.listChanges = {{ListChange::Kind::Insert, 0, 0, {std::nullopt}}};
    second.cards = {u"string:b"_qs};
    second.unidentifiedText = {lineB};
    second.membership = true;

    first.add(second);

    EXPECT_EQ(first.lines.value(identityOf(lineA)), textA);
    EXPECT_EQ(first.lines.size(), 2);
    ASSERT_EQ(first.listChanges.size(), 2);
    // Order matters because positions shift: on a list a, b, deleting at 0 and then inserting x at
    // 0 gives x, b, while the reverse order would remove x again and leave a, b.
    EXPECT_EQ(first.listChanges[1].kind, ListChange::Kind::Insert);
    EXPECT_EQ(first.cards, (QSet<QString>{u"string:a"_qs, u"string:b"_qs}));
    EXPECT_EQ(first.unidentifiedText, (QList<AutomergeObjectId>{lineA, lineB}));
    EXPECT_TRUE(first.membership);
    // Flags set on neither side must stay false after the merge.
    EXPECT_FALSE(first.fields || first.replaced || first.boardReplaced || first.settleAll);
}

TEST(PatchTouchTest, ALineThePatchesBringIsKnownWholeOnlyWhenTheyWriteEachKeyOnceWithPlainValuesAndTexts)
{
    const AutomergePathElement inElements{root, u"elements"_qs};
    const AutomergePathElement atLine{elements, qint64(2)};
    const AutomergePatch inserted = patch(Action::Insert, {inElements}, elements, qint64(2), {mapValue(lineA)});
    const AutomergePatch id = patch(Action::Put, {inElements, atLine}, lineA, u"id"_qs, {qint64(7)});
    // Creates textA under the key as a text with nothing in it yet; the typed pieces then fill it.
    const AutomergePatch text = patch(Action::Put, {inElements, atLine}, lineA, u"text"_qs,
                                      {AutomergeObject{AutomergeObjectType::Text, textA}});
    const auto typed = [&](qint64 at, const QString& words) {
        AutomergePatch made = patch(Action::SpliceText, {inElements, atLine, {lineA, u"text"_qs}}, textA, at);
        made.text = words;
        return made;
    };
    const auto with = [](AutomergePatch made, auto change) {
        change(made);
        return made;
    };
    NewLineContent whole;
    whole.values = {{u"id"_qs, qint64(7)}};
    // "Night" goes in at 0, then "Late " at 0 in front of it, which gives "Late Night". Typed the
    // other way round, the same positions would give "NightLate ".
    whole.texts = {{u"text"_qs, {textA, u"Late Night"_qs}}};
    struct Case {
        const char* name;
        QList<AutomergePatch> patches;
        std::optional<NewLineContent> known;
    };
    // An empty known means the line must be left out of newLines. Typing at 1 fails because the
    // text is still empty and only position 0 exists.
    const QList<Case> cases{
        {"its values and its text typed in two pieces",
         {inserted, id, text, typed(0, u"Night"_qs), typed(0, u"Late "_qs)},
         whole},
        {"a line not inserted by these patches", {id, text, typed(0, u"Night"_qs)}, std::nullopt},
        {"a key written twice", {inserted, id, id}, std::nullopt},
        {"a value in conflict", {inserted, with(id, [](AutomergePatch& p) { p.conflict = true; })}, std::nullopt},
        {"a key removed", {inserted, id, patch(Action::Delete, {inElements, atLine}, lineA, u"id"_qs)}, std::nullopt},
        {"a map inside",
         {inserted, patch(Action::Put, {inElements, atLine}, lineA, u"versions"_qs, {mapValue(lineB)})},
         std::nullopt},
        {"text past the end of its text", {inserted, text, typed(1, u"x"_qs)}, std::nullopt},
        {"text into a text it did not write", {inserted, id, typed(0, u"x"_qs)}, std::nullopt},
        {"text removed",
         {inserted, text, typed(0, u"ab"_qs),
          with(typed(0, {}),
               [](AutomergePatch& p) {
                   // Removing one character from "ab" would leave a plain "b", but a removal still
                   // makes the line's content count as unknown.
                   p.action = Action::Delete;
                   p.length = 1;
               })},
         std::nullopt},
        {"a mark on its text",
         {inserted, text, with(typed(0, {}), [](AutomergePatch& p) { p.action = Action::Mark; })},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);

        const PatchTouch read(c.patches, lookup);

        EXPECT_EQ(read.newLines.contains(lineA), c.known.has_value());
        // value() returns a default for a missing key, so content is compared only when the entry
        // exists.
        if (c.known && read.newLines.contains(lineA)) {
            EXPECT_EQ(read.newLines.value(lineA), *c.known);
        }
    }

    // A later touch that writes into the line leaves it to be read.
    PatchTouch first({inserted, id}, lookup);
    // The second touch writes a key without inserting the line, so content kept from the first
    // would lack "chosen".
    first.add(PatchTouch({patch(Action::Put, {inElements, atLine}, lineA, u"chosen"_qs, {u"{}"_qs})}, lookup));
    EXPECT_FALSE(first.newLines.contains(lineA));
}

TEST(NativeSharedCopyTest, TheMorePeopleBadgeNamesThoseNotShown)
{
    struct Case {
        qint64 count;
        QString names;
        QString expected;
    };
    // The count is printed as given, even zero or negative, and the colon appears only with names.
    // Names are not trimmed: the two spaces before Cy follow the separator's own, making three.
    const QList<Case> cases{
        {3, u"Ann, Bo"_qs, u"3 more: Ann, Bo"_qs},
        {3, {}, u"3 more"_qs},
        {0, {}, u"0 more"_qs},
        {-2, u"  Cy "_qs, u"-2 more:   Cy "_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeSharedCopy::morePeople(c.count, c.names), c.expected) << c.count;
}

} // namespace
