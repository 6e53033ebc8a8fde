/*
 * Turns one script into the rows of the navigator's tables and carries clicks on them back to the
 * script. Document changes enter through contentChanged(), which refreshes the page estimates and
 * hands the elements to the metrics; their analysis arrives later with a signal of its own. Both
 * paths, like a new tab or search text, end in changed(), after which the view asks for the rows
 * again. Rows are built on request from the latest analysis, the page estimates and the document,
 * and only the unfiltered scene rows are kept between requests.
 */
#include "navigator/NavigatorWindowModel.h"

#include "document/ScreenplayDocument.h"
#include "model/ScreenplayElementLines.h"
#include "model/ScreenplayScriptNote.h"
#include "navigator/ScreenplayAnalysisMemo.h"
#include "platform/WindowPlacement.h"

#include <QDateTime>
#include <QWidget>

NavigatorWindowModel::NavigatorWindowModel(ScreenplayDocument& document, Services services, QObject* parent)
    : QObject(parent)
    , m_document(&document)
    , m_services(std::move(services))
    , m_elements(document.model().elements)
    , m_notes(document.model().notes)
    , m_stretch(m_elements.size())
{
    // A copy, so that the replacements below leave m_services as the caller gave it.
    ScreenplayDocumentMetrics::Measures measures = m_services.measures;
    // The document window's analyzer: after a pause both analyse the same list, and the second gets the
    // first's analysis.
    measures.analyze = ScreenplayAnalysisMemo::analyzerFor(document);
    measures.measureSprint = {};
    m_metrics = new ScreenplayDocumentMetrics(m_elements, false, std::move(measures), this);
    // The first estimate reads the whole list; later ones build on it and on the stretch that has
    // changed since.
    m_pages.update(m_elements);
    connect(m_metrics, &ScreenplayDocumentMetrics::analysisChanged, this, &NavigatorWindowModel::changed);
    // Everything the tables show of the document is its content: its other news (notices, save times,
    // storage) leaves them as they are.
    connect(&document, &ScreenplayDocument::contentChanged, this, &NavigatorWindowModel::contentChanged);
    if (m_services.insights)
        connect(m_services.insights, &NavigatorInsightSource::changed, this, &NavigatorWindowModel::changed);
}

NavigatorWindowModel::~NavigatorWindowModel() = default;

void NavigatorWindowModel::contentChanged(const ScriptChange& change)
{
    // The document is held by a guarded pointer, which turns null once the document is destroyed.
    if (!m_document)
        return;
    using Part = ScriptChange::Part;
    bool pagesMoved = false;
    const bool elementsChanged = change.changes(Part::Elements);
    if (elementsChanged) {
        // The page estimates re-wrap the stretch the change replaced, which its splice tells.
        m_stretch.take(change.elements);
        // The order matters: the stretch takes in the splice, the estimates read the new list with
        // it, and only then does readAt() start the next stretch from the list just read.
        m_elements = m_document->model().elements;
        pagesMoved = m_pages.update(m_elements, m_stretch);
        m_stretch.readAt(m_elements.size());
        if (pagesMoved)
            ++m_pagesVersion;
        // This brings no new rows yet: they follow when the metrics signal their new analysis.
        m_metrics->update(m_elements, QDateTime::currentDateTimeUtc());
    }
    bool notesChanged = false;
    if (change.changes(Part::Notes)) {
        const QList<ScreenplayScriptNote>& notes = m_document->model().notes;
        // A change may name the notes and leave them equal, so the values decide. m_notes serves
        // only this comparison; noteRows() reads the document's own list.
        notesChanged = notes != m_notes;
        if (notesChanged)
            m_notes = notes;
    }
    // Script notes, page estimates and insights follow the script at once. The other tables show the
    // analysis, which comes a quarter of a second later: a keystroke that moves no element to another
    // page leaves them as they are, and costs no table rows.
    if (pagesMoved || notesChanged || (elementsChanged && m_tab == NavigatorTab::worthALook))
        Q_EMIT changed();
}

void NavigatorWindowModel::setTab(NavigatorTab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    Q_EMIT changed();
}

void NavigatorWindowModel::setQuery(const QString& query)
{
    // This also ends the round trip with the search field: the view writes a new query into the
    // field, whose textChanged calls back here with the same text.
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT changed();
}

const NativeScreenplayAnalysis& NavigatorWindowModel::analysis() const
{
    // Stands in until the first analysis is there, so the tables built from it are empty rather
    // than a special case.
    static const NativeScreenplayAnalysis empty;
    // This pointer ends with the function and the returned reference keeps nothing alive, so
    // callers read the analysis at once and do not store it.
    const std::shared_ptr<const NativeScreenplayAnalysis> current = m_metrics->analysis();
    return current ? *current : empty;
}

bool NavigatorWindowModel::matches(const QString& query, const QStringList& texts)
{
    // A query of spaces is a query: only an empty one keeps every row.
    if (query.isEmpty())
        return true;
    // One matching text is enough, whatever its case: "int" keeps a scene headed "INT. HOUSE".
    for (const QString& text : texts) {
        if (text.contains(query, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

NavigatorWindowModel::Row NavigatorWindowModel::sceneRow(const NativeParsedScene& scene) const
{
    return Row{{QString::number(scene.number), QString::number(page(scene.id)), scene.heading, scene.location,
                scene.time, QString::number(scene.words)},
               scene.id,
               std::nullopt};
}

// Without a query, row i of the kept rows belongs to scene i, which lets a new analysis replace
// single rows. With a query that pairing is lost, so filtered rows are made afresh and leave the
// kept ones untouched.
QList<NavigatorWindowModel::Row> NavigatorWindowModel::sceneRows() const
{
    const NativeParsedSceneList& scenes = analysis().scenes;
    if (!m_query.isEmpty()) {
        QList<Row> rows;
        for (const NativeParsedScene& scene : scenes) {
            if (matches(m_query, {scene.heading}))
                rows.append(sceneRow(scene));
        }
        return rows;
    }
    KeptSceneRows& kept = m_keptSceneRows;
    const qsizetype n = scenes.size();
    // A moved page can alter the Page cell of a scene that is itself unchanged, and another scene
    // count shifts the positions; either one makes all the rows again.
    if (kept.pagesVersion == m_pagesVersion && kept.scenes.size() == n && kept.rows.size() == n) {
        // Only the scenes between the two versions' shared chunks can differ.
        const qsizetype prefix = scenes.sharedPrefix(kept.scenes);
        // The suffix is sought only in what the prefix leaves, so the two do not overlap. With 100
        // scenes, a prefix of 40 and a suffix of 50, rows 40 to 49 are made again.
        const qsizetype suffix = scenes.sharedSuffix(kept.scenes, n - prefix);
        // Lists returned earlier share this one's data; the first write detaches it, so callers
        // keep the rows they were given.
        for (qsizetype i = prefix; i < n - suffix; ++i)
            kept.rows[i] = sceneRow(scenes[i]);
    } else {
        kept.rows.clear();
        kept.rows.reserve(n);
        for (const NativeParsedScene& scene : scenes)
            kept.rows.append(sceneRow(scene));
        kept.pagesVersion = m_pagesVersion;
    }
    // Replaced last, because the comparison above needs the scenes the kept rows were made from.
    kept.scenes = scenes;
    return kept.rows;
}

QList<NavigatorWindowModel::Row> NavigatorWindowModel::characterRows() const
{
    QList<Row> rows;
    for (const NativeCharacterSummary& character : analysis().characters) {
        if (!matches(m_query, {character.name}))
            continue;
        // The sixth cell is a pair: a character who speaks in 3 of 5 scenes shows "3/5".
        rows.append(
            Row{{character.name, QString::number(character.cues), QString::number(character.dialogueBlocks),
                 QString::number(character.dialogueLines), QString::number(character.dialogueWords),
                 QString::number(character.speakingScenes) + QLatin1Char('/') + QString::number(character.scenes),
                 character.extensions.join(QStringLiteral(", "))},
                character.firstElementID,
                std::nullopt});
    }
    return rows;
}

QList<NavigatorWindowModel::Row> NavigatorWindowModel::tagRows() const
{
    QList<Row> rows;
    for (const NativeNavigatorTag& tag : analysis().tags) {
        // A tag has no target element, so a click on its row goes nowhere.
        if (matches(m_query, {tag.tag}))
            rows.append(Row{{tag.tag, tag.kind, QString::number(tag.count)}, std::nullopt, std::nullopt});
    }
    return rows;
}

// The two sources can be of different age: script notes come straight from the document, note
// elements from the latest analysis, which trails the typing.
QList<NavigatorWindowModel::Row> NavigatorWindowModel::noteRows() const
{
    QList<Row> rows;
    if (m_document) {
        for (const ScreenplayScriptNote& note : m_document->model().notes) {
            if (!matches(m_query, {note.title(), note.body()}))
                continue;
            // The title comes first, then the body, then a fixed text. The search has looked at
            // title and body only, so typing "Untitled" does not find a note that is empty in
            // both.
            const QString text = !note.title().isEmpty() ? note.title()
                : !note.body().isEmpty()                 ? note.body()
                                                         : QStringLiteral("Untitled ScriptNote");
            rows.append(Row{{text, QString::number(note.elementId())}, note.elementId(), noteColor(note.color())});
        }
    }
    for (const ScreenplayElement& element : analysis().notes) {
        if (matches(m_query, {element.text()}))
            rows.append(Row{{element.text(), QString::number(element.id())}, element.id(), std::nullopt});
    }
    return rows;
}

QList<NavigatorWindowModel::Row> NavigatorWindowModel::rows(NavigatorTab tab) const
{
    switch (tab) {
    case NavigatorTab::scenes:
        return sceneRows();
    case NavigatorTab::characters:
        return characterRows();
    case NavigatorTab::locations:
        return tagRows();
    case NavigatorTab::notes:
        return noteRows();
    case NavigatorTab::worthALook:
        // This table has no rows here; its content comes from insightContent().
        break;
    }
    return {};
}

bool NavigatorWindowModel::intelligenceEnabled() const
{
    return !m_services.insights || m_services.insights->isEnabled();
}

QList<NavigatorInsight> NavigatorWindowModel::insights() const
{
    // intelligenceEnabled() is also true when there is no source at all, so the source needs its
    // own test.
    if (!intelligenceEnabled() || !m_services.insights || !m_document)
        return {};
    QList<NavigatorInsight> kept;
    for (const NavigatorInsight& insight : m_services.insights->insights(m_document->model().elements)) {
        if (matches(m_query, {insight.title, insight.detail}))
            kept.append(insight);
    }
    return kept;
}

NavigatorInsightContent NavigatorWindowModel::insightContent() const
{
    // The switch goes along with the list, since an empty list alone does not tell "off" from
    // "nothing found".
    return NavigatorInsightContent::make(insights(), intelligenceEnabled());
}

int NavigatorWindowModel::page(qint64 elementID) const
{
    return m_pages.page(elementID);
}

void NavigatorWindowModel::jump(qint64 elementID)
{
    if (!m_document)
        return;
    // The editor is asked to move first, so the window comes forward after the request has been
    // made.
    if (m_services.goToElement)
        m_services.goToElement(m_document, elementID);
    const QList<QObject*> windows = m_document->windows().main();
    // With no main window, or a first one that is not a widget, the jump ends here.
    if (auto* window = windows.isEmpty() ? nullptr : qobject_cast<QWidget*>(windows.first())) {
        WindowPlacement::bringForward(*window);
    }
}

void NavigatorWindowModel::selectInsight(qsizetype position)
{
    // The position counts the rows left by the search, so the same filtered list is built again to
    // look it up.
    const QList<NavigatorInsight> shown = insights();
    // A click on the message line arrives here as position 0, and with no insights the range test
    // turns it away.
    if (position < 0 || position >= shown.size() || shown[position].elementIDs.isEmpty())
        return;
    jump(shown[position].elementIDs.first());
}

QColor NavigatorWindowModel::noteColor(const QString& color)
{
    // Drops the leading character and reads three pairs of hex digits: "#FF8000" gives 255, 128
    // and 0.
    const QString digits = ScreenplayScriptNote::normalizedColor(color).mid(1);
    int components[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int value = digits.mid(i * 2, 2).toInt(&ok, 16);
        // A pair that is missing or not hexadecimal counts as 0, so the result is still a valid
        // colour.
        components[i] = ok ? value : 0;
    }
    return QColor(components[0], components[1], components[2]);
}
