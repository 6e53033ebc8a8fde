// What the navigator lists, how its search narrows the rows, where a click goes, and its page estimates.
#include "NavigatorTestSupport.h"

#include "layout/ScreenplayFormatting.h"
#include "navigator/NativeScreenplayAnalysis.h"
#include "navigator/NavigatorColumnLayout.h"
#include "navigator/NavigatorPageEstimates.h"
#include "navigator/NavigatorWindowModel.h"
#include "support/DocumentChangeCases.h"

#include <QSignalSpy>

#include <functional>

namespace {

struct FakeInsights : NavigatorInsightSource {
    bool isEnabled() const override { return enabled; }
    QList<NavigatorInsight> insights(const QList<ScreenplayElement>&) const override { return found; }
    bool enabled = true;
    QList<NavigatorInsight> found;
};

struct Jump {
    ScreenplayDocument* document;
    qint64 id;
};

class NavigatorWindowModelTest : public NavigatorDocumentTest {
protected:
    std::unique_ptr<NavigatorWindowModel> makeModel(ScreenplayDocument& document)
    {
        NavigatorWindowModel::Services services;
        services.goToElement = [this](ScreenplayDocument* target, qint64 id) { m_jumps.append({target, id}); };
        services.insights = &m_insights;
        services.measures.clock = m_clock;
        return std::make_unique<NavigatorWindowModel>(document, services);
    }

    static QList<QString> column(const QList<NavigatorWindowModel::Row>& rows, int index)
    {
        QList<QString> cells;
        for (const NavigatorWindowModel::Row& row : rows)
            cells.append(row.cells.value(index));
        return cells;
    }

    FakeInsights m_insights;
    QList<Jump> m_jumps;
};

const QList<ScreenplayElement> harbour = elementsOf({
    {u"scene"_s, u"INT. KITCHEN - NIGHT"_s},      // 1
    {u"action"_s, u"Rain on the window."_s},      // 2
    {u"character"_s, u"MARA (V.O.)"_s},           // 3
    {u"dialogue"_s, u"Who's there?"_s},           // 4
    {u"scene"_s, u"ext. harbour - day"_s},        // 5
    {u"character"_s, u"TOMAS"_s},                 // 6
    {u"note"_s, u"Check the tide tables"_s},      // 7
    {u"scene"_s, u"EXT. PRINTING HOUSE - DAY"_s}, // 8
    {u"character"_s, u"MARA"_s},                  // 9
    {u"dialogue"_s, u"Again."_s},                 // 10
});

TEST_F(NavigatorWindowModelTest, TablesListTheAnalysisInTheirColumns)
{
    auto document = makeDocument(harbour,
                                 {scriptNote(u"n1"_s, 6, u""_s, u"Tomas should hesitate"_s, u"00FF00"_s),
                                  scriptNote(u"n2"_s, 9, u""_s, u""_s, u"not a colour"_s)});
    auto model = makeModel(*document);
    EXPECT_EQ(model->tab(), NavigatorTab::scenes);

    const QList<NavigatorWindowModel::Row> scenes = model->sceneRows();
    ASSERT_EQ(scenes.size(), 3);
    EXPECT_EQ(scenes[1].cells, (QStringList{u"2"_s, u"1"_s, u"ext. harbour - day"_s, u"HARBOUR"_s, u"DAY"_s, u"9"_s}));
    EXPECT_EQ(scenes[1].target, 5);

    const QList<NavigatorWindowModel::Row> characters = model->characterRows();
    ASSERT_EQ(characters.size(), 2);
    EXPECT_EQ(characters[0].cells, (QStringList{u"MARA"_s, u"2"_s, u"2"_s, u"2"_s, u"3"_s, u"2/2"_s, u"(V.O.)"_s}));
    EXPECT_EQ(characters[0].target, 3);
    EXPECT_EQ(characters[1].cells, (QStringList{u"TOMAS"_s, u"1"_s, u"0"_s, u"0"_s, u"0"_s, u"0/1"_s, u""_s}));

    const QList<NavigatorWindowModel::Row> tags = model->tagRows();
    EXPECT_EQ(column(tags, 0), (QList<QString>{u"DAY"_s, u"HARBOUR"_s, u"KITCHEN"_s, u"NIGHT"_s, u"PRINTING HOUSE"_s}));
    EXPECT_EQ(tags[0].cells, (QStringList{u"DAY"_s, u"Time"_s, u"2"_s}));
    for (const NavigatorWindowModel::Row& row : tags)
        EXPECT_FALSE(row.target); // locations are not clickable

    const QList<NavigatorWindowModel::Row> notes = model->noteRows();
    ASSERT_EQ(notes.size(), 3);
    EXPECT_EQ(notes[0].cells, (QStringList{u"Tomas should hesitate"_s, u"6"_s}));
    EXPECT_EQ(notes[0].dot, QColor(0, 255, 0));
    EXPECT_EQ(notes[1].cells, (QStringList{u"Untitled ScriptNote"_s, u"9"_s}));
    EXPECT_EQ(notes[1].dot, QColor(0xeb, 0x62, 0x7b));
    EXPECT_EQ(notes[2].cells, (QStringList{u"Check the tide tables"_s, u"7"_s}));
    EXPECT_EQ(notes[2].target, 7);
    EXPECT_FALSE(notes[2].dot);

    for (NavigatorTab tab : NavigatorTabs::allCases()) {
        if (tab == NavigatorTab::worthALook)
            continue;
        for (const NavigatorWindowModel::Row& row : model->rows(tab))
            EXPECT_EQ(row.cells.size(), NavigatorColumnLayout::of(tab).size());
    }
}

TEST_F(NavigatorWindowModelTest, ScriptWithoutContentHasNoRows)
{
    auto document = makeDocument({});
    auto model = makeModel(*document);
    for (NavigatorTab tab : NavigatorTabs::allCases())
        EXPECT_TRUE(model->rows(tab).isEmpty());
    EXPECT_EQ(model->insightContent().message, u"Nothing to flag right now."_s);
}

TEST_F(NavigatorWindowModelTest, SearchNarrowsEachTableByItsOwnTexts)
{
    auto document = makeDocument(harbour, {scriptNote(u"n1"_s, 6, u"Pacing"_s, u"Tomas should hesitate"_s)});
    auto model = makeModel(*document);

    struct Case {
        QString query;
        QList<QString> headings;
        QList<QString> names;
        QList<QString> notes;
    };
    const Case cases[] = {
        {u""_s,
         {u"INT. KITCHEN - NIGHT"_s, u"ext. harbour - day"_s, u"EXT. PRINTING HOUSE - DAY"_s},
         {u"MARA"_s, u"TOMAS"_s},
         {u"Pacing"_s, u"Check the tide tables"_s}},
        // INT in any case, within words too; character names only in the Characters tab.
        {u"int"_s, {u"INT. KITCHEN - NIGHT"_s, u"EXT. PRINTING HOUSE - DAY"_s}, {}, {}},
        {u"mara"_s, {}, {u"MARA"_s}, {}},
        // A note matches on its body even when its title does not.
        {u"HESITATE"_s, {}, {}, {u"Pacing"_s}},
        {u"tide"_s, {}, {}, {u"Check the tide tables"_s}},
        // Spaces are a query too: only texts holding that run of spaces stay.
        {u"  "_s, {}, {}, {}},
        {u" "_s,
         {u"INT. KITCHEN - NIGHT"_s, u"ext. harbour - day"_s, u"EXT. PRINTING HOUSE - DAY"_s},
         {},
         {u"Pacing"_s, u"Check the tide tables"_s}},
    };
    for (const Case& c : cases) {
        model->setQuery(c.query);
        EXPECT_EQ(column(model->sceneRows(), 2), c.headings) << c.query.toStdString();
        EXPECT_EQ(column(model->characterRows(), 0), c.names) << c.query.toStdString();
        EXPECT_EQ(column(model->noteRows(), 0), c.notes) << c.query.toStdString();
    }
}

TEST_F(NavigatorWindowModelTest, WorthALookShowsMessagesOrInsightRows)
{
    auto document = makeDocument(harbour);
    auto model = makeModel(*document);
    m_insights.found = {{{5, 8}, u"HARBOUR and HARBOR"_s, u"One place written two ways."_s},
                        {{}, u"Nowhere"_s, u"An insight without elements."_s}};

    NavigatorInsightContent content = model->insightContent();
    EXPECT_FALSE(content.message);
    ASSERT_EQ(content.rows.size(), 2);
    EXPECT_EQ(content.rows[0], (QStringList{u"HARBOUR and HARBOR"_s, u"One place written two ways."_s, u"2"_s}));

    model->setQuery(u"two ways"_s);
    EXPECT_EQ(model->insightContent().rows.size(), 1);
    model->setQuery(u"nothing like this"_s);
    EXPECT_EQ(model->insightContent().message, u"Nothing to flag right now."_s);

    m_insights.enabled = false;
    QSignalSpy changed(model.get(), &NavigatorWindowModel::changed);
    Q_EMIT m_insights.changed();
    EXPECT_EQ(changed.count(), 1);
    model->setQuery(u""_s);
    EXPECT_EQ(model->insightContent().message, u"Intelligence is off. Turn it on in Settings › General."_s);
    EXPECT_TRUE(model->insights().isEmpty());

    // A click goes to the insight's first element; one without elements does nothing.
    m_insights.enabled = true;
    model->selectInsight(1);
    EXPECT_TRUE(m_jumps.isEmpty());
    model->selectInsight(0);
    ASSERT_EQ(m_jumps.size(), 1);
    EXPECT_EQ(m_jumps[0].id, 5);
}

TEST_F(NavigatorWindowModelTest, ClickGoesToTheElementOfItsOwnScriptAndRaisesItsWindow)
{
    struct OneWindow : ScreenplayDocumentWindows {
        QObject* makeWindow(ScreenplayDocument&, const std::optional<QString>&) override { return new QWidget; }
    };
    auto document = makeDocument(harbour, {}, std::make_shared<OneWindow>());
    auto other = makeDocument(harbour);
    document->makeWindowControllers();
    ASSERT_EQ(document->windows().main().size(), 1);
    auto* window = qobject_cast<QWidget*>(document->windows().main().first());
    auto model = makeModel(*document);

    model->jump(8);
    ASSERT_EQ(m_jumps.size(), 1);
    EXPECT_EQ(m_jumps[0].document, document.get());
    EXPECT_EQ(m_jumps[0].id, 8);
    EXPECT_TRUE(window->isVisible());

    // An id the script no longer has is still asked for; the document window decides.
    model->jump(999);
    EXPECT_EQ(m_jumps.size(), 2);

    // Without a window only the request is made.
    auto lonely = makeModel(*other);
    lonely->jump(1);
    EXPECT_EQ(m_jumps.size(), 3);
    EXPECT_EQ(m_jumps[2].document, other.get());
    document->close();
}

TEST_F(NavigatorWindowModelTest, TablesFollowTheScriptAQuarterSecondAfterTheLastChange)
{
    auto document = makeDocument(harbour);
    auto model = makeModel(*document);
    QList<ScreenplayElement> edited = harbour;
    edited.append(ScreenplayElement(11, u"scene"_s, u"INT. ATTIC - NIGHT"_s));
    edited.append(ScreenplayElement(12, u"action"_s, QString(61, u'x') + u" word"_s));
    document->replaceElements(edited);

    // The analysis lags; page estimates follow at once.
    EXPECT_EQ(model->sceneRows().size(), 3);
    EXPECT_EQ(model->page(12), 1);
    m_clock->advance(0.2);
    QCoreApplication::processEvents();
    EXPECT_EQ(model->sceneRows().size(), 3);
    settle([&] { return model->sceneRows().size() == 4; });
    EXPECT_EQ(model->sceneRows().last().cells.value(2), u"INT. ATTIC - NIGHT"_s);
}

TEST(NavigatorPageEstimatesTest, PagesCountFiftyFourLinesBeforeTheElement)
{
    ASSERT_EQ(ScreenplayFormatting::metrics(ElementType::Dialogue).spaceBefore, 0);
    // A heading takes 3 lines, each short action 2: 3 + 25 * 2 = 53 lines.
    QList<ScreenplayElement> elements = elementsOf({{u"scene"_s, u"INT. HALL"_s}});
    for (int i = 0; i < 25; ++i)
        elements.append(ScreenplayElement(100 + i, u"action"_s, u"Short."_s));
    elements.append(ScreenplayElement(200, u"scene"_s, u"INT. STAIRS"_s));

    NavigatorPageEstimates pages;
    EXPECT_EQ(pages.page(1), 1); // empty script
    pages.update(elements);
    EXPECT_EQ(pages.page(1), 1);
    EXPECT_EQ(pages.page(200), 1); // 53 lines before it

    elements.insert(26, ScreenplayElement(300, u"dialogue"_s, u"One more line."_s));
    pages.update(elements);
    EXPECT_EQ(pages.page(200), 2); // 54 lines before it
    EXPECT_EQ(pages.page(300), 1);
    // An id no element has gives the page after all elements: 54 + 3 lines.
    EXPECT_EQ(pages.page(999), 2);
    // The first position of a repeated id counts.
    elements.append(ScreenplayElement(1, u"action"_s, u"Same id."_s));
    pages.update(elements);
    EXPECT_EQ(pages.page(1), 1);
}

// An element for the page tables: a heading takes 3 lines, a short action 2.
struct PagedElement {
    qint64 id;
    QString type;
    bool forced = false;
    bool omitted = false;
};

QList<ScreenplayElement> pagedElements(const QList<PagedElement>& rows)
{
    QList<ScreenplayElement> elements;
    for (const PagedElement& row : rows) {
        ScreenplayElement element(row.id, row.type, row.type == u"scene" ? u"INT. HALL"_s : u"Short."_s);
        if (row.forced)
            element.setPageBreakBefore(true);
        if (row.omitted)
            element.setOmitted(true);
        elements.append(element);
    }
    return elements;
}

// Short actions that fill `lines` lines, with ids from `firstID`.
QList<PagedElement> filler(int lines, qint64 firstID)
{
    QList<PagedElement> rows;
    for (int i = 0; i < lines / 2; ++i)
        rows.append({firstID + i, u"action"_s});
    return rows;
}

struct ForcedBreakCase {
    const char* name;
    QList<PagedElement> rows;
    QList<std::pair<qint64, int>> pages; // element id, the page it starts on
};

// A forced page break puts its element on the next page, as the page layout does, and everything after
// it follows from there; a break at the top of a page adds no page.
TEST(NavigatorPageEstimatesTest, AForcedBreakStartsTheNextPage)
{
    const QList<ForcedBreakCase> cases{
        {"MidPage",
         {{1, u"scene"_s}, {2, u"action"_s}, {3, u"scene"_s, true}, {4, u"action"_s}},
         {{1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"AtTheTopOfTheScript", {{1, u"scene"_s, true}, {2, u"action"_s}}, {{1, 1}, {2, 1}}},
        {"NotForced", {{1, u"scene"_s}, {2, u"action"_s}, {3, u"scene"_s, false}}, {{3, 1}}},
        {"OnAnOmittedElement",
         {{1, u"scene"_s}, {2, u"action"_s}, {3, u"scene"_s, true, true}, {4, u"action"_s}},
         {{3, 2}, {4, 2}}},
        {"TwoInARow",
         {{1, u"scene"_s}, {2, u"scene"_s, true}, {3, u"scene"_s, true}, {4, u"action"_s}},
         {{2, 2}, {3, 3}, {4, 3}}},
        // 54 lines fill page 1 exactly: the next element is at the top of page 2 already.
        {"AfterAFullPage",
         filler(54, 100) + QList<PagedElement>{{1, u"scene"_s, true}, {2, u"action"_s}},
         {{1, 2}, {2, 2}}},
        // The page a break leaves empty counts: 53 lines on page 2 keep what follows there.
        {"LaterPagesCountFromTheBreak",
         QList<PagedElement>{{1, u"scene"_s}, {2, u"scene"_s, true}} + filler(50, 100)
             + QList<PagedElement>{{3, u"scene"_s}},
         {{2, 2}, {3, 2}, {999, 3}}},
    };
    for (const ForcedBreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        NavigatorPageEstimates pages;
        pages.update(pagedElements(c.rows));
        for (const auto& [id, page] : c.pages)
            EXPECT_EQ(pages.page(id), page) << id;
    }
}

// Setting or clearing a break on one element moves the pages of everything after it.
TEST(NavigatorPageEstimatesTest, ABreakSetOrClearedMovesTheElementsAfterIt)
{
    QList<ScreenplayElement> elements =
        pagedElements({{1, u"scene"_s}, {2, u"action"_s}, {3, u"scene"_s}, {4, u"action"_s}});
    NavigatorPageEstimates pages;
    pages.update(elements);
    EXPECT_EQ(pages.page(4), 1);
    elements[2].setPageBreakBefore(true);
    pages.update(elements);
    EXPECT_EQ(pages.page(3), 2);
    EXPECT_EQ(pages.page(4), 2);
    elements[2].setPageBreakBefore(std::nullopt);
    pages.update(elements);
    EXPECT_EQ(pages.page(3), 1);
    EXPECT_EQ(pages.page(4), 1);
}

TEST(NavigatorPageEstimatesTest, AKeystrokeRewrapsOnlyTheElementItChanged)
{
    QList<ScreenplayElement> elements;
    for (int i = 0; i < 2000; ++i)
        elements.append(ScreenplayElement(i + 1, i % 20 ? u"action"_s : u"scene"_s, u"Some words on a line."_s));
    NavigatorPageEstimates pages;
    pages.update(elements);
    EXPECT_EQ(pages.wrappedElements(), 2000);

    // Typing into one element copies that element alone; the rest keep sharing their storage.
    QList<ScreenplayElement> typed = elements;
    typed[1000].setText(typed[1000].text() + QString(200, u'x'));
    pages.update(typed);
    EXPECT_EQ(pages.wrappedElements(), 2001);

    // The same list again costs nothing; a new element in the middle costs one.
    pages.update(typed);
    EXPECT_EQ(pages.wrappedElements(), 2001);
    typed.insert(500, ScreenplayElement(5000, u"action"_s, u"Inserted."_s));
    pages.update(typed);
    EXPECT_EQ(pages.wrappedElements(), 2002);

    // The cached answer equals a count from scratch.
    NavigatorPageEstimates fresh;
    fresh.update(typed);
    for (qint64 id : {qint64(1), qint64(501), qint64(1001), qint64(2000), qint64(5000)})
        EXPECT_EQ(pages.page(id), fresh.page(id)) << id;
}

// Each edit kept in the estimates gives the pages a count from scratch gives, and says whether any
// element now starts on another page: typing that keeps every line count stays quiet.
TEST(NavigatorPageEstimatesTest, EditsGiveTheFreshPagesAndSayWhetherAnyMoved)
{
    QList<ScreenplayElement> elements;
    for (int i = 0; i < 600; ++i)
        elements.append(ScreenplayElement(i + 1, i % 20 ? u"action"_s : u"scene"_s, u"Some words on a line."_s));
    struct Edit {
        const char* name;
        std::function<void(QList<ScreenplayElement>&)> apply;
        bool moves;
    };
    const QList<Edit> edits{
        {"ALetterThatKeepsTheLine", [](auto& e) { e[300].setText(e[300].text() + u"s"_s); }, false},
        {"ALineMore", [](auto& e) { e[300].setText(e[300].text() + QString(70, u'x')); }, true},
        {"TheLineAgainLess", [](auto& e) { e[300].setText(u"Some words on a line."_s); }, true},
        {"AnElementInserted", [](auto& e) { e.insert(10, ScreenplayElement(900, u"action"_s, u"New."_s)); }, true},
        {"AnElementRemoved", [](auto& e) { e.removeAt(10); }, true},
        {"TwoRemovedOneInserted",
         [](auto& e) {
             e.remove(200, 2);
             e.insert(200, ScreenplayElement(901, u"action"_s, u"One."_s));
         },
         true},
        {"AForcedBreak", [](auto& e) { e[400].setPageBreakBefore(true); }, true},
        {"TheLastElementLonger", [](auto& e) { e.last().setText(e.last().text() + QString(70, u'y')); }, false},
        {"TheFirstElementRetyped", [](auto& e) { e[0].setText(u"INT. HALL - DAY"_s); }, false},
        {"EverythingRemoved", [](auto& e) { e.clear(); }, true},
    };
    NavigatorPageEstimates pages;
    pages.update(elements);
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.apply(elements);
        EXPECT_EQ(pages.update(elements), edit.moves);
        NavigatorPageEstimates fresh;
        fresh.update(elements);
        for (const ScreenplayElement& element : elements)
            ASSERT_EQ(pages.page(element.id()), fresh.page(element.id())) << element.id();
        EXPECT_EQ(pages.page(99999), fresh.page(99999));
    }
}

// The scene, character and place tables show the analysis: a keystroke that moves no scene to another
// page leaves them to the analysis, while one that pushes a scene on a page shows it at once.
TEST_F(NavigatorWindowModelTest, OnlyKeystrokesThatMoveAPageChangeTheTablesAtOnce)
{
    QList<ScreenplayElement> script;
    for (int i = 0; i < 120; ++i)
        script.append(ScreenplayElement(i + 1, i % 10 ? u"action"_s : u"scene"_s, u"Some words on a line."_s));
    auto document = makeDocument(script);
    auto model = makeModel(*document);
    QSignalSpy changed(model.get(), &NavigatorWindowModel::changed);
    const qint64 lastScene = 111;
    const int pageBefore = model->page(lastScene);

    script[50].setText(script[50].text() + u" Rain."_s);
    document->replaceElements(script);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(model->page(lastScene), pageBefore);

    script[50].setText(script[50].text() + u" word"_s.repeated(600));
    document->replaceElements(script);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_GT(model->page(lastScene), pageBefore);
    EXPECT_EQ(model->sceneRows().last().cells.value(1), QString::number(model->page(lastScene)));

    // Script notes and the Worth a Look table follow every change.
    document->replaceScriptNotes({scriptNote(u"n1"_s, 5, u"Tide"_s, u""_s, u""_s)});
    EXPECT_EQ(changed.count(), 2);
    model->setTab(NavigatorTab::worthALook);
    const qsizetype shown = changed.count();
    script[50].setText(u"Short again."_s);
    script[51].setText(script[51].text() + u"s"_s);
    document->replaceElements(script);
    script[51].setText(script[51].text() + u"s"_s);
    document->replaceElements(script);
    EXPECT_EQ(changed.count(), shown + 2);
}

TEST(NavigatorNoteColorTest, NoteColoursReadAsHexPairs)
{
    EXPECT_EQ(NavigatorWindowModel::noteColor(u"#3A7BD5"_s), QColor(0x3a, 0x7b, 0xd5));
    EXPECT_EQ(NavigatorWindowModel::noteColor(u" 3a7bd5 "_s), QColor(0x3a, 0x7b, 0xd5));
    EXPECT_EQ(NavigatorWindowModel::noteColor(u""_s), QColor(0xeb, 0x62, 0x7b));
    EXPECT_EQ(NavigatorWindowModel::noteColor(u"#zzzzzz"_s), QColor(0xeb, 0x62, 0x7b));
}

} // namespace

// The scene table of a long script after each kind of edit reads as one made from a whole analysis:
// the rows of the scenes an edit left alone are kept, the others made again.
TEST_F(NavigatorWindowModelTest, SceneRowsAfterEachEditReadAsAWholeAnalysisGivesThem)
{
    QList<ScreenplayElement> script;
    qint64 id = 0;
    for (int scene = 0; scene < 300; ++scene) {
        script.append(ScreenplayElement(++id, u"scene"_s, u"INT. ROOM %1 - DAY"_s.arg(scene)));
        script.append(ScreenplayElement(++id, u"action"_s, u"Some words on a line."_s));
    }
    auto document = makeDocument(script);
    auto model = makeModel(*document);
    const auto expected = [&] {
        QList<QStringList> rows;
        for (const NativeParsedScene& scene : NativeScreenplayAnalysis::analyze(document->model().elements).scenes)
            rows.append({QString::number(scene.number), QString::number(model->page(scene.id)), scene.heading,
                         scene.location, scene.time, QString::number(scene.words)});
        return rows;
    };
    const auto shown = [&] {
        QList<QStringList> rows;
        for (const NavigatorWindowModel::Row& row : model->sceneRows())
            rows.append(row.cells);
        return rows;
    };
    settle([&] { return shown() == expected(); });

    const struct Edit {
        const char* name;
        std::function<void(QList<ScreenplayElement>&)> apply;
    } edits[] = {
        {"a letter in a heading", [](auto& s) { s[300].setText(s[300].text() + u"X"_s); }},
        {"a word in an action", [](auto& s) { s[401].setText(s[401].text() + u" more"_s); }},
        {"an action long enough to move pages", [](auto& s) { s[41].setText(u"word "_s.repeated(900)); }},
        {"a scene put in",
         [&](auto& s) { s.insert(250, ScreenplayElement(++id, u"scene"_s, u"EXT. ATTIC - NIGHT"_s)); }},
        {"a scene taken away", [](auto& s) { s.removeAt(120); }},
        {"a time in two headings far apart",
         [](auto& s) {
             s[2].setText(u"INT. ROOM 1 - NIGHT"_s);
             s[550].setText(u"INT. ROOM 275 - NIGHT"_s);
         }},
    };
    for (const Edit& edit : edits) {
        edit.apply(script);
        document->replaceElements(script);
        settle([&] { return shown() == expected(); });
        EXPECT_EQ(shown(), expected()) << edit.name;
    }

    // A search lists its rows alone; clearing it gives the whole table as it now reads.
    model->setQuery(u"ATTIC"_s);
    EXPECT_EQ(model->sceneRows().size(), 1);
    script[10].setText(script[10].text() + u" again"_s);
    document->replaceElements(script);
    settle([&] { return !model->sceneRows().isEmpty(); });
    model->setQuery(QString());
    settle([&] { return shown() == expected(); });
    EXPECT_EQ(shown(), expected());
    document->close();
}

// The navigator follows each change of the elements by the stretch it replaced: after every change of the
// table (an edit, its undo and redo, another writer's lines, a restore, and the writer's edits of every
// kind), and once the analysis after the pause has come, every element's page and the rows of every
// table read as those of a navigator made afresh from the whole script.
TEST_F(NavigatorWindowModelTest, EachChangeOfTheScriptShowsAsANavigatorMadeAfreshFromTheWholeList)
{
    auto document = makeDocument(DocumentChangeCases::script());
    auto model = makeModel(*document);
    QSignalSpy told(document.get(), &ScreenplayDocument::contentChanged);
    QSignalSpy analysed(model->metrics(), &ScreenplayDocumentMetrics::analysisChanged);
    for (const DocumentChangeCases::Change& change : DocumentChangeCases::changes() + DocumentChangeCases::edits()) {
        SCOPED_TRACE(change.what);
        told.clear();
        analysed.clear();
        change.make(*document);
        if (!told.isEmpty())
            settle([&] { return !analysed.isEmpty(); });

        auto fresh = makeDocument(document->model().elements, document->model().notes);
        auto freshModel = makeModel(*fresh);
        for (const ScreenplayElement& element : document->model().elements)
            ASSERT_EQ(model->page(element.id()), freshModel->page(element.id())) << element.id();
        for (NavigatorTab tab :
             {NavigatorTab::scenes, NavigatorTab::characters, NavigatorTab::locations, NavigatorTab::notes})
            ASSERT_EQ(model->rows(tab), freshModel->rows(tab)) << NavigatorTabs::label(tab).toStdString();
    }
}

// What the navigator shows is the elements and the script notes: a change of any other part, and the
// document's other news, tell it nothing, even on the Worth a Look tab, which follows every change of the
// elements at once.
TEST_F(NavigatorWindowModelTest, AChangeOfAnotherPartThanTheElementsAndNotesChangesNothingShown)
{
    auto document = makeDocument(harbour);
    auto model = makeModel(*document);
    model->setTab(NavigatorTab::worthALook);
    QSignalSpy changed(model.get(), &NavigatorWindowModel::changed);
    QSignalSpy told(document.get(), &ScreenplayDocument::contentChanged);
    QSignalSpy published(document.get(), &ScreenplayDocument::changed);

    const QList<std::pair<const char*, std::function<void()>>> others = {
        {"a title-page field", [&] { document->titlePage().updateField(u"title"_s, u"Night Shift"_s); }},
        {"a board card", [&] { document->cards().addBeat(u"Turn"_s, u"beat"_s, 10.0, 20.0); }},
        {"a scene colour", [&] { document->settings().updateSceneColor(1, u"red"_s); }},
        {"a first share running", [&] { document->freezes().setShareProgress(NativeShareProgress::sharing()); }},
        {"the share's message",
         [&] { document->freezes().setShareProgress(NativeShareProgress::withMessage(u"Shared."_s)); }},
    };
    for (const auto& [what, make] : others) {
        SCOPED_TRACE(what);
        const qsizetype toldBefore = told.count();
        published.clear();
        make();
        ASSERT_FALSE(told.count() == toldBefore && published.isEmpty()) << "the document published it";
        EXPECT_EQ(changed.count(), 0);
    }
    EXPECT_EQ(told.count(), 3);

    document->replaceScriptNotes({scriptNote(u"n1"_s, 5, u"Tide"_s, u""_s)});
    EXPECT_EQ(changed.count(), 1) << "the Notes table shows them";
    QList<ScreenplayElement> elements = document->model().elements;
    elements[1].setText(u"Rain on the glass."_s);
    document->replaceElements(elements);
    EXPECT_EQ(changed.count(), 2) << "Worth a Look follows the elements";
}
