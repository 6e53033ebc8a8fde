// The assembly of a screenplay from positioned page text: furniture, title page, dialogue across page
// breaks, scene numbers and the counts of the result.
#include "FormatsTestSupport.h"

#include "formats/layout/NativeLayoutImport.h"

using FormatsTest::describe;
using NativeLayoutImport::Item;
using NativeLayoutImport::Page;

namespace {

// Positions in points, 72 to the inch. Measured from this margin, dialogue is at 1.0 inch,
// parentheticals at 1.5, cues at 2.1 and right-hand transitions at 4.5, the distances the
// classification expects.
constexpr double margin = 108;
constexpr double dialogue = margin + 72;
constexpr double parenthetical = margin + 108;
constexpr double cue = margin + 151.2;
constexpr double right = margin + 4.5 * 72;

// One item of a page. y grows upwards, so the rows of a page are written with falling y.
struct Row {
    QString text;
    double x;
    double y;
};

// A US-letter page with one item per row, as a PDF's words joined back would give.
Page page(const QList<Row>& rows)
{
    // Alignment and style stay unset, so these pages can be read only by position and text. The
    // width of 7.2 points per character also decides what counts as centred: 23 characters at x
    // 223 have their middle at 305.8 on a page 612 wide.
    Page made{612, 792, {}};
    for (const Row& row : rows)
        made.items.append(Item{row.text, row.x, row.y, 7.2 * row.text.size(), std::nullopt, std::nullopt});
    return made;
}

TEST(NativeLayoutImport, NothingToRead)
{
    EXPECT_EQ(NativeLayoutImport::screenplay({}), NativeLayoutImport::Result());
    // Pages with nothing but blanks give the same result as no pages at all.
    EXPECT_EQ(NativeLayoutImport::screenplay({page({{u"  "_s, 100, 100}}), page({})}), NativeLayoutImport::Result());
}

// The number "12" ends at 86.4, and the heading starts 21.6 points later. That gap is wide enough
// to keep them as two lines, so the number can be moved to the heading instead of becoming part of
// its text. The two action lines are 12 points apart and join; the other blocks differ in indent
// or lie 24 points apart.
TEST(NativeLayoutImport, ReadsAScriptPage)
{
    const Page first = page({{u"INT. HOUSE - DAY"_s, margin, 700},
                             {u"12"_s, margin - 36, 700},
                             {u"Rain on the window. Mara"_s, margin, 676},
                             {u"waits."_s, margin, 664},
                             {u"MARA"_s, cue, 640},
                             {u"(quietly)"_s, parenthetical, 628},
                             {u"Not yet."_s, dialogue, 616},
                             {u"CUT TO:"_s, right, 592}});

    const NativeLayoutImport::Result result = NativeLayoutImport::screenplay({first});

    EXPECT_EQ(
        describe(result.elements),
        (QStringList{u"scene:INT. HOUSE - DAY|#12"_s, u"action:Rain on the window. Mara waits."_s, u"character:MARA"_s,
                     u"parenthetical:(quietly)"_s, u"dialogue:Not yet."_s, u"transition:CUT TO:"_s}));
    // Ids count from 1 in reading order. The scene number has become part of its heading and uses
    // none.
    EXPECT_EQ(result.elements.last().id(), 6);
    // Every block sits exactly on its level, so none had to be guessed.
    EXPECT_EQ(result.uncertain, 0);
    EXPECT_EQ(result.pages, 1);
    EXPECT_EQ(result.title, std::nullopt);
}

// A bare number is dropped only near the top or bottom edge: "3." at 40 and "4." at 750 go, while
// "12." at 400 stays as action. The words for continued pages are dropped in either case, with or
// without brackets. "More." with a period is ordinary text and must survive.
TEST(NativeLayoutImport, DropsPageFurniture)
{
    const Page first = page({{u"INT. HOUSE - DAY"_s, margin, 700},
                             {u"MARA"_s, cue, 676},
                             {u"Not yet."_s, dialogue, 664},
                             {u"12."_s, 300, 400},
                             {u"(MORE)"_s, cue, 60},
                             {u"3."_s, 300, 40}});
    const Page second = page({{u"4."_s, 500, 750},
                              {u"(continued)"_s, right, 736},
                              {u"CONTINUED:"_s, margin, 724},
                              {u"More"_s, margin, 712},
                              {u"cont'd"_s, margin, 700},
                              {u"More."_s, margin, 676}});

    const NativeLayoutImport::Result result = NativeLayoutImport::screenplay({first, second});

    EXPECT_EQ(describe(result.elements),
              (QStringList{u"scene:INT. HOUSE - DAY"_s, u"character:MARA"_s, u"dialogue:Not yet."_s, u"action:12."_s,
                           u"action:More."_s}));
}

// The first page counts as a cover because a scene heading follows on a later page. Its lines give
// the title and date but no elements, and it is left out of the page count. Of the two dated
// lines, the upper one, marked as revised, gives the draft date.
TEST(NativeLayoutImport, TitlePage)
{
    Page cover = page({{u"LAST LIGHT AT PIER NINE"_s, 223, 500},
                       {u"Written by"_s, 270, 470},
                       {u"Ann Example"_s, 266, 446},
                       {u"Revised: March 3, 2025"_s, margin, 100},
                       {u"Draft: January 1, 2024"_s, margin, 88}});
    const Page script = page({{u"EXT. PIER - NIGHT"_s, margin, 700}, {u"Fog."_s, margin, 676}});

    const NativeLayoutImport::Result result = NativeLayoutImport::screenplay({cover, script});

    EXPECT_EQ(result.title, u"LAST LIGHT AT PIER NINE"_s);
    EXPECT_EQ(result.draftDate, u"March 3, 2025"_s);
    EXPECT_EQ(result.pages, 1);
    EXPECT_EQ(describe(result.elements), (QStringList{u"scene:EXT. PIER - NIGHT"_s, u"action:Fog."_s}));
}

// A centred date is taken as the title, since it is the highest centred line. The draft date must
// then come from the labelled line and not from the title's text.
TEST(NativeLayoutImport, TitleIsNeverTheDraftDate)
{
    const Page cover = page({{u"March 3, 2025"_s, 259, 500}, {u"Date: June 1, 2024"_s, margin, 100}});
    const Page script = page({{u"EXT. PIER - NIGHT"_s, margin, 700}});

    const NativeLayoutImport::Result result = NativeLayoutImport::screenplay({cover, script});

    EXPECT_EQ(result.title, u"March 3, 2025"_s);
    EXPECT_EQ(result.draftDate, u"June 1, 2024"_s);
}

// The centred line alone would pass for a title. With no scene heading on a later page, the first
// page stays part of the script: it counts as a page and its text becomes an element.
TEST(NativeLayoutImport, NoTitlePageWithoutHeadingsLater)
{
    const Page one = page({{u"A short piece"_s, 259, 500}});
    const Page two = page({{u"More of it."_s, margin, 700}});

    const NativeLayoutImport::Result single = NativeLayoutImport::screenplay({one});
    const NativeLayoutImport::Result both = NativeLayoutImport::screenplay({one, two});

    EXPECT_EQ(single.title, std::nullopt);
    EXPECT_EQ(single.pages, 1);
    EXPECT_EQ(both.title, std::nullopt);
    EXPECT_EQ(both.pages, 2);
    EXPECT_EQ(both.elements.size(), 2);
}

// Two pages with a speech broken between them. An empty argument leaves its row out, so the second
// page can lack the repeated cue or the rest of the speech. The "(MORE)" at the foot of the first
// page must vanish before the halves can meet.
QList<Page> splitDialogue(const QString& cueOnNextPage, const QString& secondLine)
{
    const Page first = page({{u"INT. HOUSE - DAY"_s, margin, 700},
                             {u"JOHN"_s, cue, 676},
                             {u"I never said"_s, dialogue, 664},
                             {u"(MORE)"_s, cue, 652}});
    QList<Row> rows;
    if (!cueOnNextPage.isEmpty())
        rows.append({cueOnNextPage, cue, 700});
    if (!secondLine.isEmpty())
        rows.append({secondLine, dialogue, 688});
    return {first, page(rows)};
}

TEST(NativeLayoutImport, DialogueAcrossAPageBreak)
{
    const auto read = [](const QList<Page>& pages) { return describe(NativeLayoutImport::screenplay(pages).elements); };
    const QStringList start{u"scene:INT. HOUSE - DAY"_s, u"character:JOHN"_s};
    // Each case starts with the same heading and cue, so only what follows them is spelled out.
    const auto then = [&](const QStringList& more) { return start + more; };

    // The repeated cue names the same speaker, so it is dropped and the two halves become one
    // dialogue. The next check does the same with a curly apostrophe in the mark.
    EXPECT_EQ(read(splitDialogue(u"JOHN (CONT'D)"_s, u"that."_s)), then({u"dialogue:I never said that."_s}));
    EXPECT_EQ(read(splitDialogue(u"JOHN (CONT’D)"_s, u"that."_s)), then({u"dialogue:I never said that."_s}));
    // Another name is a new speech: the cue stays, without its mark, and the halves are not
    // joined.
    EXPECT_EQ(read(splitDialogue(u"MARY (CONT'D)"_s, u"that."_s)),
              then({u"dialogue:I never said"_s, u"character:MARY"_s, u"dialogue:that."_s}));
    // Without a repeated cue, dialogue at the top of the next page still continues the speech.
    EXPECT_EQ(read(splitDialogue({}, u"that."_s)), then({u"dialogue:I never said that."_s}));
    // With no dialogue after it there is nothing to join, so the cue is kept instead of being
    // lost.
    EXPECT_EQ(read(splitDialogue(u"JOHN (CONT'D)"_s, {})), then({u"dialogue:I never said"_s, u"character:JOHN"_s}));
}

// The mark for a continued speech is removed from a cue even in the middle of a page, while
// "(V.O.)" is part of the cue and stays.
TEST(NativeLayoutImport, CueMarksAndUncertainty)
{
    const Page only = page({{u"INT. HOUSE - DAY"_s, margin, 700},
                            {u"JOHN (CONT'D)"_s, cue, 676},
                            {u"Hi."_s, dialogue, 664},
                            {u"JOHN (V.O.)"_s, cue, 640},
                            {u"(beat)"_s, dialogue, 628},
                            {u"well then"_s, cue, 616}});

    const NativeLayoutImport::Result result = NativeLayoutImport::screenplay({only});

    EXPECT_EQ(describe(result.elements),
              (QStringList{u"scene:INT. HOUSE - DAY"_s, u"character:JOHN"_s, u"dialogue:Hi."_s,
                           u"character:JOHN (V.O.)"_s, u"parenthetical:(beat)"_s, u"dialogue:well then"_s}));
    // The two guesses are "(beat)", which stands at the dialogue level right after a cue, and
    // "well then", lower-case text at the cue level.
    EXPECT_EQ(result.uncertain, 2);
}

TEST(NativeLayoutImport, WordParagraphs)
{
    // Word paragraphs come 24 points apart with their alignment and style.
    Page document{612, 7 * 24, {}};
    // The size is read before the item is added, so the first paragraph lies at 168 - 24 = 144 and
    // the next at 120, 96 and 72. Steps of 24 points are too wide for paragraphs to be joined.
    const auto paragraph = [&](const QString& text, double x, std::optional<NativeLayoutImport::AlignWord> align,
                               std::optional<QString> style) {
        document.items.append(
            Item{text, x, document.height - 24.0 * double(document.items.size() + 1), 7.2 * text.size(), align, style});
    };
    // All four paragraphs share x 72, so only style and alignment can tell the last two from
    // action.
    paragraph(u"INT. HOUSE - DAY"_s, 72, std::nullopt, u"scene"_s);
    paragraph(u"Rain."_s, 72, std::nullopt, std::nullopt);
    paragraph(u"An intertitle"_s, 72, NativeLayoutImport::Align::Center, std::nullopt);
    paragraph(u"THE END"_s, 72, NativeLayoutImport::Align::Right, std::nullopt);

    const NativeLayoutImport::Result result = NativeLayoutImport::screenplay({document});

    EXPECT_EQ(describe(result.elements),
              (QStringList{u"scene:INT. HOUSE - DAY"_s, u"action:Rain."_s, u"centered:An intertitle"_s,
                           u"transition:THE END"_s}));
    // The right-aligned capitals are read as a transition, but only as a guess; centred alignment
    // is taken as certain.
    EXPECT_EQ(result.uncertain, 1);
}

// One item has neither alignment nor style and the other has both, so absent and present optional
// fields are both coded. A page that lacks its height and items is refused as a whole, not filled
// with defaults.
TEST(NativeLayoutImport, PagesCodeAsJson)
{
    Page coded = page({{u"A"_s, 1.5, 2}});
    coded.items.append(Item{u"B"_s, 3, 4, 5, NativeLayoutImport::Align::Center, u"shot"_s});

    EXPECT_EQ(Page::fromJSON(coded.toJSON()), coded);
    EXPECT_EQ(Page::fromJSON(JSONObject{{u"width"_s, 1.0}}), std::nullopt);
}

// Every alignment the coded form names, texts close to them and none: each reads as its value and
// codes back as the text it came as.
TEST(NativeLayoutImport, EveryCodedAlignmentReadsAsItsValueAndCodesBackAsItCame)
{
    using NativeLayoutImport::Align;
    // No text means that the item has no alignment key at all, which must read as no value and not
    // as Other.
    struct Case {
        std::optional<QString> text;
        std::optional<Align> value;
    };
    // The match is exact: a capital letter, another spelling or an empty text gives Other.
    const Case cases[] = {
        {u"left"_s, Align::Left},    {u"center"_s, Align::Center}, {u"right"_s, Align::Right},
        {u"Center"_s, Align::Other}, {u"centre"_s, Align::Other},  {u"justify"_s, Align::Other},
        {u""_s, Align::Other},       {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        JSONObject item{{u"text"_s, u"A"_s}, {u"x"_s, 1.0}, {u"y"_s, 2.0}, {u"width"_s, 3.0}};
        if (c.text)
            item.insert(u"align"_s, *c.text);
        const JSONValue coded = JSONObject{{u"width"_s, 612.0}, {u"height"_s, 792.0}, {u"items"_s, JSONArray{item}}};
        const std::optional<Page> read = Page::fromJSON(coded);
        const std::string name = c.text.value_or(u"none"_s).toStdString();
        // The page is dereferenced next, so a failed read must end the test here.
        ASSERT_TRUE(read) << name;
        ASSERT_EQ(read->items.size(), 1);
        const std::optional<NativeLayoutImport::AlignWord>& align = read->items[0].align;
        EXPECT_EQ(align ? std::optional(align->value()) : std::nullopt, c.value) << name;
        // Comparing the whole page shows that Other keeps its text ("centre" comes back as
        // "centre") and that a missing alignment is not written as an extra key.
        EXPECT_EQ(read->toJSON(), coded) << name;
    }
    // Walks the known values themselves, so one added later is checked here without a new row in
    // the table.
    for (const Align known : Vocabulary::knownValues<Align>())
        EXPECT_EQ(Vocabulary::value<Align>(Vocabulary::text(known)), known);
}

} // namespace
