// Drawing back a send refused for its size while keeping what the writer did since: texts, lines and
// document fields, each a table of the refused edit (before → sent), the writer's edit since (sent → now)
// and what is kept over the engine's state.

#include "AdaptersTestSupport.h"

#include "shared_adapters/binding/NativeSharedDrawBack.h"
#include "shared_adapters/binding/NativeSharedEditorBinding.h"
#include "shared_adapters/binding/NativeSharedFieldSync.h"

#include <gtest/gtest.h>

namespace {

// The function is given three texts and no separate before, so the refused edit is whatever turns
// shown into sent, and the writer's edit is what turns sent into now. Typing inside the paste
// shows the mapping: "!" goes in between the X's, the four X's go away, and the "!" lands where
// the paste began, giving "Rain.!".
TEST(DrawBack, TextsKeepTheTypingThatFollowedTheRefusedEdit)
{
    struct Case {
        const char* name;
        QString shown; // the engine's, which never took the refused edit
        QString sent;
        QString now;
        QString kept;
    };
    // The deletion row removes "aXXXXin" from "RaXXXXin.". Carried over to "Rain." it takes "a"
    // and "in" as well, which leaves "R.". In the last row shown has moved on to "Heavy rain.",
    // and the typed "!" still ends up behind the full stop.
    const QList<Case> cases{
        {"nothing typed since", u"Rain."_s, u"Rain.XXXX"_s, u"Rain.XXXX"_s, u"Rain."_s},
        {"typing right after the paste", u"Rain."_s, u"Rain.XXXX"_s, u"Rain.XXXX Wind."_s, u"Rain. Wind."_s},
        {"typing before it", u"Rain."_s, u"Rain.XXXX"_s, u"Cold rain.XXXX"_s, u"Cold rain."_s},
        {"typing inside the paste", u"Rain."_s, u"Rain.XXXX"_s, u"Rain.XX!XX"_s, u"Rain.!"_s},
        {"a paste over a selection, typing after", u"Rain falls."_s, u"Rain XXXX."_s, u"Rain XXXX hard."_s,
         u"Rain falls hard."_s},
        {"a deletion across the paste takes what the writer saw", u"Rain."_s, u"RaXXXXin."_s, u"R."_s, u"R."_s},
        {"another writer's change since", u"Heavy rain."_s, u"Rain.XXXX"_s, u"Rain.XXXX!"_s, u"Heavy rain.!"_s},
    };
    for (const Case& c : cases) {
        // The shown text of the first cases is the refused edit's own before.
        EXPECT_EQ(NativeSharedDrawBack::text(c.sent, c.shown, c.now), c.kept) << c.name;
    }
}

// Lines pair up by id across the three lists, so a row can change text, kind, presence and order
// independently. The expected order is that of now, with a line that comes back taking its place
// among the others.
TEST(DrawBack, LinesAreMergedByIdInTheWritersOrder)
{
    const QList<ScreenplayElement> shown{line(1, u"INT. HALL"_s, u"scene"_s), line(2, u"Rain."_s),
                                         line(3, u"Mara waits."_s)};
    // A run of one letter that occurs in none of the text typed since, so any leftover of the
    // paste shows in the compared texts.
    const QString paste(40, u'x');
    struct Case {
        const char* name;
        QList<ScreenplayElement> sent;
        QList<ScreenplayElement> now;
        QStringList kept;
    };
    // Ids 7 and 8 are missing from shown, so the refused edit added them: 7 is unchanged since and
    // goes, 8 gained a "!" and stays as a line holding just that. In the deletion row, id 3 is
    // missing from sent already and returns, while id 1 is in sent but not in now and stays away.
    const QList<Case> cases{
        {"typing on another line",
         {shown[0], line(2, u"Rain."_s + paste), shown[2]},
         {shown[0], line(2, u"Rain."_s + paste), line(3, u"Mara waits. Still."_s)},
         {u"INT. HALL"_s, u"Rain."_s, u"Mara waits. Still."_s}},
        {"typing on the pasted line and a new line after it",
         {shown[0], line(2, u"Rain."_s + paste), shown[2]},
         {shown[0], line(2, u"Rain."_s + paste + u" Wind."_s), line(9, u"Thunder."_s), shown[2]},
         {u"INT. HALL"_s, u"Rain. Wind."_s, u"Thunder."_s, u"Mara waits."_s}},
        {"lines the paste alone added go, typing in one of them stays",
         {shown[0], line(2, u"Rain."_s + paste), line(7, paste), line(8, paste + u" end"_s), shown[2]},
         {shown[0], line(2, u"Rain."_s + paste), line(7, paste), line(8, paste + u"! end"_s), shown[2]},
         {u"INT. HALL"_s, u"Rain."_s, u"!"_s, u"Mara waits."_s}},
        {"a line the refused edit deleted comes back; one deleted since stays deleted",
         {shown[0], line(2, u"Rain."_s + paste)},
         {line(2, u"Rain."_s + paste)},
         {u"Rain."_s, u"Mara waits."_s}},
        {"a changed kind since is kept with the engine's text",
         {shown[0], line(2, u"Rain."_s + paste), shown[2]},
         {shown[0], line(2, u"Rain."_s + paste), line(3, u"Mara waits."_s, u"dialogue"_s)},
         {u"INT. HALL"_s, u"Rain."_s, u"Mara waits."_s}},
    };
    for (const Case& c : cases) {
        const QList<ScreenplayElement> kept = NativeSharedDrawBack::lines(c.sent, shown, c.now);
        EXPECT_EQ(textsOf(kept), c.kept) << c.name;
    }
    // textsOf compares text alone, so the kinds need checks of their own. The index 4 names the
    // changed-kind row by position; a row inserted before it has to move this index too.
    const QList<ScreenplayElement> kinds = NativeSharedDrawBack::lines(cases[4].sent, shown, cases[4].now);
    EXPECT_EQ(kinds[2].typeName(), u"dialogue"_s);
    EXPECT_EQ(kinds[0].typeName(), u"scene"_s);
    // Nothing since the send: the engine's lines as they are.
    EXPECT_TRUE(
        NativeSharedEditorBinding::sameLines(NativeSharedDrawBack::lines(cases[0].sent, shown, cases[0].sent), shown));
}

// Three snapshots are built on top of each other: shown, then sent as shown plus the refused edit,
// then now as sent plus the writer's later edits. Each copy is taken before its own changes, so
// the difference between neighbours is exactly one side's work.
TEST(DrawBack, FieldsKeepEditsOfOtherFieldsAndTypingInTheRefusedOne)
{
    QuirewellDocumentModel model = script({line(1, u"One"_s)});
    model.updateTitlePageField(u"title"_s, u"Night"_s);
    ScreenplayScriptNote kept;
    kept.setId(u"note-1"_s);
    kept.setElementId(1);
    model.notes = {kept};
    const NativeDocumentFields shown(model);
    const QString paste(40, u'x');

    QuirewellDocumentModel sentModel = model;
    sentModel.updateTitlePageField(u"notes"_s, paste);
    ScreenplayScriptNote refusedNote;
    refusedNote.setId(u"note-2"_s);
    refusedNote.setElementId(1);
    sentModel.notes.append(refusedNote);
    const NativeDocumentFields sent(sentModel);

    QuirewellDocumentModel nowModel = sentModel;
    nowModel.updateTitlePageField(u"notes"_s, paste + u" Draft two."_s);
    nowModel.updateTitlePageField(u"credit"_s, u"Written by"_s);
    nowModel.updateTitlePageField(u"title"_s, u"Night Rain"_s);
    ScreenplayScriptNote added;
    added.setId(u"note-3"_s);
    added.setElementId(1);
    nowModel.notes.append(added);
    const NativeDocumentFields now(nowModel);

    const NativeDocumentFields result = NativeSharedDrawBack::fields(sent, shown, now);
    const JSONObject page = *result.titlePage.as<JSONObject>();
    // The page's notes field was not set in shown, so with the 40 pasted letters gone only the
    // typing behind them is left, its leading space included.
    EXPECT_EQ(page.value(u"notes"_s), JSONValue(u" Draft two."_s));
    EXPECT_EQ(page.value(u"credit"_s), JSONValue(u"Written by"_s));
    EXPECT_EQ(page.value(u"title"_s), JSONValue(u"Night Rain"_s));
    // The title is held twice, in the title page object and as a field of its own, and both have
    // to carry the later edit.
    EXPECT_EQ(result.title, u"Night Rain"_s);
    QStringList notes;
    for (const ScreenplayScriptNote& note : result.notes)
        notes.append(note.id());
    // note-2 came with the refused edit and was not touched since, so it goes; note-3 was added
    // afterwards and stays, although both hang on the same element.
    EXPECT_EQ(notes, (QStringList{u"note-1"_s, u"note-3"_s}));

    // Nothing since the send: the engine's fields.
    EXPECT_TRUE(NativeSharedFieldSync::same(NativeSharedDrawBack::fields(sent, shown, sent), shown));
}

} // namespace
