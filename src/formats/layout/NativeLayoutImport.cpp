// The assembly: the stages in order, page furniture, the title page, dialogue split by a page break,
// and the elements.
#include "formats/layout/NativeLayoutImport.h"

#include "formats/layout/LayoutImportStages.h"
#include "model/NativeTitlePage.h"

#include <algorithm>

using namespace LayoutImportStages;

namespace NativeLayoutImport {

namespace {

// The name of the last character cue among the elements, if any.
std::optional<QString> lastSpeaker(const QList<ScreenplayElement>& elements)
{
    // Searches from the end, so the nearest cue wins. cueName() drops parenthesis groups and case,
    // so "Anna (V.O.)" gives "ANNA" and equals the name in a later "ANNA (CONT'D)".
    for (qsizetype i = elements.size() - 1; i >= 0; --i) {
        if (elements[i].type() == ElementType::Character)
            return cueName(elements[i].text());
    }
    return std::nullopt;
}

// Scene numbers are stripped first, because a number left of a heading has to reach that heading's
// `sceneNumber` before the page-number test could erase it as a line of its own.
QList<Line> cleaned(const Page& page, QList<Line> lines, double margin)
{
    lines = stripSceneNumbers(std::move(lines), margin);
    const auto furniture = [&](const Line& line) {
        // Furniture text goes wherever it stands, a page number only near an edge: on a page 792
        // points high that is y >= 730.8 or y <= 54, so a bare number in the middle stays.
        return isFurniture(line.text)
            || (isPageNumber(line.text) && (line.y >= page.height - 0.85 * 72 || line.y <= 54.0));
    };
    lines.erase(std::remove_if(lines.begin(), lines.end(), furniture), lines.end());
    return lines;
}

bool hasSceneHeading(const QList<Line>& lines)
{
    return std::any_of(lines.cbegin(), lines.cend(), [](const Line& line) { return isSceneHeading(line.text); });
}

// Takes its own copy of the lines because it sorts them from top to bottom (y grows upwards); the
// first one that reads as a date wins. The title line is passed over, so a title that looks like a
// date is not returned as one.
std::optional<QString> draftDate(QList<Line> titleLines, const std::optional<QString>& title)
{
    std::stable_sort(titleLines.begin(), titleLines.end(), [](const Line& a, const Line& b) { return a.y > b.y; });
    for (const Line& line : titleLines) {
        if (title && line.text == *title)
            continue;
        if (auto date = NativeTitlePage::draftDate(line.text))
            return date;
    }
    return std::nullopt;
}

// The lists from `from` on as one; a single list is shared, not copied (a Word file is one long page).
QList<Line> joined(const QList<QList<Line>>& lists, qsizetype from)
{
    if (lists.size() - from == 1)
        return lists[from];
    QList<Line> all;
    qsizetype size = 0;
    for (qsizetype i = from; i < lists.size(); ++i)
        size += lists[i].size();
    all.reserve(size);
    for (qsizetype i = from; i < lists.size(); ++i)
        all.append(lists[i]);
    return all;
}

void appendTrimmed(ScreenplayElement& element, const QString& more)
{
    element.setText(QString(element.text() + u' ' + more).trimmed());
}

} // namespace

Result screenplay(const QList<Page>& pages)
{
    QList<QList<Line>> pageLines;
    for (qsizetype i = 0; i < pages.size(); ++i)
        pageLines.append(lines(pages[i], int(i)));
    double margin = 0;
    {
        // For a single page `raw` shares its data with pageLines[0]. The inner scope ends that
        // share before the cleaning below, which can then change the list in place instead of
        // detaching a copy.
        const QList<Line> raw = joined(pageLines, 0);
        if (raw.isEmpty())
            return {};
        // Measured on the uncleaned lines, since stripping the scene numbers already needs the
        // margin.
        margin = actionMargin(raw);
    }
    for (qsizetype i = 0; i < pages.size(); ++i)
        pageLines[i] = cleaned(pages[i], std::move(pageLines[i]), margin);

    Result result;
    qsizetype bodyStart = 0;
    // A title page needs a second page, no scene heading on the first and one on some later page;
    // a script without any headings keeps its first page as body. The size test also keeps
    // `cbegin() + 1` within the list.
    if (pages.size() >= 2 && !hasSceneHeading(pageLines[0])
        && std::any_of(pageLines.cbegin() + 1, pageLines.cend(), hasSceneHeading)) {
        result.title = titleFrom(pageLines[0], pages[0]);
        result.draftDate = draftDate(pageLines[0], result.title);
        bodyStart = 1;
    }

    // From here on only body pages count, so the spacing and indents of a title page do not skew
    // what is learned.
    const double lineHeight = typicalLineHeight(joined(pageLines, bodyStart));
    QList<QList<Line>> pageBlocks;
    for (qsizetype i = bodyStart; i < pageLines.size(); ++i)
        pageBlocks.append(blocks(std::move(pageLines[i]), lineHeight));
    const Levels levels = learnLevels(joined(pageBlocks, 0), margin);

    QList<ScreenplayElement>& elements = result.elements;
    // Points to inches: with the margin at 108, a block at x 252 is 2.0 inches in, close to the
    // default cue indent of 2.1.
    const auto relative = [&](const Line& block) { return (block.x - margin) / 72.0; };
    for (const QList<Line>& page : pageBlocks) {
        for (qsizetype j = 0; j < page.size(); ++j) {
            const Line& block = page[j];
            const std::optional<ElementType> previous =
                elements.isEmpty() ? std::nullopt : std::optional(elements.last().type());
            const Classification kind = classify(block, relative(block), previous, levels);
            if (j == 0 && previous == ElementType::Dialogue) {
                if (kind.type == ElementType::Dialogue) {
                    appendTrimmed(elements.last(), block.text);
                    continue;
                }
                const std::optional<QString> continued = withoutContinuation(block.text);
                // A repeated cue is dropped only if it bears a continuation mark, names the last
                // speaker and has dialogue after it. page[1] is classified as if the cue had just
                // been made, and the size test must come before it is read. Otherwise the block
                // becomes an element of its own.
                if (kind.type == ElementType::Character && continued && lastSpeaker(elements) == cueName(block.text)
                    && page.size() >= 2
                    && classify(page[1], relative(page[1]), ElementType::Character, levels).type
                        == ElementType::Dialogue) {
                    appendTrimmed(elements.last(), page[1].text);
                    // With the loop's own increment the next block is page[2], as the cue and its
                    // speech are both used up.
                    j = 1;
                    continue;
                }
            }
            if (!kind.sure)
                ++result.uncertain;
            QString text = block.text;
            if (kind.type == ElementType::Character)
                text = withoutContinuation(text).value_or(text);
            // Merged blocks add no element, so ids taken from the size run 1, 2, 3 without gaps.
            ScreenplayElement element(elements.size() + 1, kind.type, text);
            if (kind.type == ElementType::Other && block.styleHint)
                element.setTypeName(*block.styleHint);
            if (kind.type == ElementType::Scene)
                element.setSceneNumber(block.sceneNumber);
            elements.append(std::move(element));
        }
    }
    result.pages = int(pageBlocks.size());
    return result;
}

JSONValue Page::toJSON() const
{
    JSONArray coded;
    for (const Item& item : items) {
        JSONObject object{{QStringLiteral("text"), item.text},
                          {QStringLiteral("x"), item.x},
                          {QStringLiteral("y"), item.y},
                          {QStringLiteral("width"), item.width}};
        if (item.align)
            object.insert(QStringLiteral("align"), item.align->text());
        if (item.styleHint)
            object.insert(QStringLiteral("styleHint"), *item.styleHint);
        coded.append(std::move(object));
    }
    return JSONObject{
        {QStringLiteral("width"), width}, {QStringLiteral("height"), height}, {QStringLiteral("items"), coded}};
}

// All or nothing: a single item with a missing or mistyped member rejects the whole page.
std::optional<Page> Page::fromJSON(const JSONValue& value)
{
    const JSONObject* object = value.as<JSONObject>();
    if (!object)
        return std::nullopt;
    const auto member = [](const JSONObject& from, const QString& key) -> const JSONValue* {
        const auto it = from.constFind(key);
        return it == from.cend() ? nullptr : &*it;
    };
    const auto number = [&](const JSONObject& from, const QString& key) -> std::optional<double> {
        const JSONValue* found = member(from, key);
        return found && found->as<double>() ? std::optional(*found->as<double>()) : std::nullopt;
    };
    const auto text = [&](const JSONObject& from, const QString& key) -> std::optional<QString> {
        const JSONValue* found = member(from, key);
        return found && found->as<QString>() ? std::optional(*found->as<QString>()) : std::nullopt;
    };
    const auto width = number(*object, QStringLiteral("width"));
    const auto height = number(*object, QStringLiteral("height"));
    const JSONValue* itemsValue = member(*object, QStringLiteral("items"));
    const JSONArray* items = itemsValue ? itemsValue->as<JSONArray>() : nullptr;
    if (!width || !height || !items)
        return std::nullopt;
    Page page{*width, *height, {}};
    for (const JSONValue& entry : *items) {
        const JSONObject* coded = entry.as<JSONObject>();
        if (!coded)
            return std::nullopt;
        const auto itemText = text(*coded, QStringLiteral("text"));
        const auto x = number(*coded, QStringLiteral("x"));
        const auto y = number(*coded, QStringLiteral("y"));
        const auto itemWidth = number(*coded, QStringLiteral("width"));
        if (!itemText || !x || !y || !itemWidth)
            return std::nullopt;
        // Presence is tested apart from the type, since text() gives nothing in both cases: an
        // item without "align" is accepted, one with a number there rejects the page.
        const bool hasAlign = coded->contains(QStringLiteral("align"));
        const bool hasHint = coded->contains(QStringLiteral("styleHint"));
        const auto align = text(*coded, QStringLiteral("align"));
        const auto hint = text(*coded, QStringLiteral("styleHint"));
        if ((hasAlign && !align) || (hasHint && !hint))
            return std::nullopt;
        page.items.append({*itemText, *x, *y, *itemWidth, Vocabulary::optionalWord<Align>(align), hint});
    }
    return page;
}

} // namespace NativeLayoutImport
