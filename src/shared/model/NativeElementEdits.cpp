/*
 * Writes the change between two versions of a script's lines into the shared element list, so that
 * concurrent edits survive. If both versions have the same ids in the same order, changed lines
 * are edited where they are; otherwise edits, deletions, moves, restores and insertions are all
 * planned before the first write. A working state made for each call reads the list lazily and
 * tells where a line is and whether it is hidden. Lines are never taken out: a deleted one gets a
 * mark, a moved one is marked and copied under a new id.
 */
#include "shared/model/NativeElementEdits.h"

#include "shared/model/NativeIdSet.h"
#include "shared/model/NativeUniqueIds.h"

#include "platform/JsonFields.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"
#include "shared/model/SharedAutomergeGenesis.h"
#include "shared/model/SharedAutomergeValues.h"
#include "shared/model/SharedKeyOrder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace NativeElementEdits {

using JsonFields::member;
using SharedKeyOrder::sortedKeys;
using SharedKeyOrder::sortedUnion;

// A line is compared and edited by these fields alone, apart from its text. Any other field in a
// stored line is left as it is by an edit in place.
const QSet<QString>& knownFields()
{
    static const QSet<QString> keys{u"dualDialogue"_qs, u"elementWidth"_qs, u"firstLineIndent"_qs,
                                    u"indentLeft"_qs,   u"omitted"_qs,      u"pageBreakBefore"_qs,
                                    u"revised"_qs,      u"sceneNumber"_qs,  u"type"_qs};
    return keys;
}

namespace {

using SharedAutomergeValues::lift;
using SharedAutomergeValues::objectOf;
using SharedAutomergeValues::wholeNumber;

// A new line never copies these from an element's unknown fields: its id and text are set
// separately, and the rest is state that belongs to the map of an existing line.
const QSet<QString>& notFields()
{
    static const QSet<QString> keys{u"id"_qs,       u"text"_qs,   u"deletedAs"_qs,
                                    u"versions"_qs, u"chosen"_qs, u"restored"_qs};
    return keys;
}

// Dropped from the copy when a line moves, so that the copy starts shown and without competing
// versions, whatever the old map carried.
const QSet<QString>& bookkeeping()
{
    static const QSet<QString> keys{u"deletedAs"_qs, u"versions"_qs, u"chosen"_qs};
    return keys;
}

// Leaves the enclosing function with the error. The variable's scope is the if itself, so the
// macro can be used repeatedly in one block, but only where the return type takes a
// SharedModelError as its unexpected value.
#define TRY(expression)                                                                                                \
    if (auto _result = (expression); !_result)                                                                         \
        return std::unexpected(SharedModelError(_result.error()));

SharedModelError notAnElement(qint64 index)
{
    return SharedModelError(NativeSharedScriptModelError::notAScript(u"element "_qs + QString::number(index)));
}

// One element's comparable state: its known fields as JSON, and its text.
struct Line {
    JSONObject fields;
    std::optional<QString> text;
};

SharedResult<Line> lineOf(const ScreenplayElement& element)
{
    auto value = SharedAutomergeValues::canonicalJSON(element);
    if (!value)
        return std::unexpected(value.error());
    Line line;
    if (const JSONObject* object = value->as<JSONObject>())
        for (auto it = object->cbegin(); it != object->cend(); ++it)
            if (knownFields().contains(it.key()))
                line.fields.insert(it.key(), it.value());
    line.text = element.text();
    return line;
}

// Up to 2^53 - 1 = 9007199254740991 each integer is exact as a double, and the id is stored as an
// integer; past that it is stored as a double and may be rounded.
AutomergeScalar idScalar(qint64 id)
{
    if (std::llabs(id) <= 9007199254740991LL)
        return id;
    return double(id);
}

struct Placing;

// The working state of one edit over one document's element list, read lazily.
struct Edit {
    AutomergeDocument& doc;
    AutomergeObjectId list;
    qint64 length = 0;
    // When set, a line whose id is not in it counts as hidden; the binary search in hiddenAt
    // relies on the order.
    std::optional<std::vector<qint64>> shown; // sorted
    Placing* placing = nullptr;
    bool changed = false;
    // This list and the two below have one slot per list item, by its position. They match the
    // document only until the first insertion, which is one reason why insertions come last.
    QList<bool> read;
    QList<std::optional<qint64>> ids;
    QList<std::optional<AutomergeObjectId>> maps;
    // Positions stand in the order they were read, not in list order, and each position is added
    // once.
    QHash<qint64, QList<qint64>> indexesOf;
    // Never refreshed after a write, so whether a line is hidden has to be asked while planning.
    QHash<qint64, bool> hiddenCache;
    qint64 unread = 0;

    explicit Edit(AutomergeDocument& document)
        : doc(document)
    {}

    // Strings are indexed in UTF-16 units here and the same numbers go to the document as text
    // positions, so another encoding is refused before the list is looked up.
    static SharedResult<std::unique_ptr<Edit>> make(AutomergeDocument& doc, std::optional<std::vector<qint64>> shown,
                                                    Placing* placing)
    {
        if (const NativeTextEncoding found = SharedAutomerge::textEncoding(doc); found != NativeTextEncoding::utf16)
            return std::unexpected(SharedModelError(SharedAutomergeError::textEncodingOf(found)));
        auto value = doc.get(AutomergeObjectId::root(), u"elements"_qs);
        if (!value)
            return std::unexpected(SharedModelError(value.error()));
        auto list = objectOf(*value, AutomergeObjectType::List);
        if (!list)
            return std::unexpected(SharedModelError(NativeSharedScriptModelError::notAScript(u"elements"_qs)));
        auto length = doc.length(*list);
        if (!length)
            return std::unexpected(SharedModelError(length.error()));
        auto edit = std::make_unique<Edit>(doc);
        edit->list = *list;
        edit->length = *length;
        edit->shown = std::move(shown);
        edit->placing = placing;
        edit->read = QList<bool>(*length, false);
        edit->ids = QList<std::optional<qint64>>(*length);
        edit->maps = QList<std::optional<AutomergeObjectId>>(*length);
        edit->unread = *length;
        return edit;
    }

    // The item is marked read before it is fetched, so an item that is no map, or has no
    // whole-number id, is not fetched again; its empty slots tell the rest.
    SharedResult<void> visit(qint64 i)
    {
        if (read[i])
            return {};
        read[i] = true;
        --unread;
        auto item = doc.get(list, i);
        if (!item)
            return std::unexpected(SharedModelError(item.error()));
        auto map = objectOf(*item, AutomergeObjectType::Map);
        if (!map)
            return {};
        maps[i] = *map;
        auto id = doc.get(*map, u"id"_qs);
        if (!id)
            return std::unexpected(SharedModelError(id.error()));
        if (auto n = wholeNumber(*id)) {
            ids[i] = *n;
            indexesOf[*n].append(i);
        }
        return {};
    }

    // Every item not read yet, in one crossing into the engine (reading them one by one crosses twice an
    // item: a 120-page script's ids took a sixth of a second), in the order `visit` would read them.
    SharedResult<void> visitAll()
    {
        if (unread == 0)
            return {};
        auto items = doc.itemFields(list, {u"id"_qs});
        if (!items)
            return std::unexpected(SharedModelError(items.error()));
        if (items->size() != length) {
            for (qint64 i = 0; i < length && unread > 0; ++i)
                if (auto visited = visit(i); !visited)
                    return visited;
            return {};
        }
        for (qint64 i = 0; i < length; ++i) {
            // An item read earlier has its position in indexesOf already and would get in twice.
            if (read[i])
                continue;
            read[i] = true;
            --unread;
            const AutomergeDocument::ItemFields& item = (*items)[i];
            auto map = objectOf(item.item, AutomergeObjectType::Map);
            if (!map)
                continue;
            maps[i] = *map;
            if (!item.fields || item.fields->isEmpty() || !item.fields->first())
                continue;
            if (auto n = wholeNumber(*item.fields->first())) {
                ids[i] = *n;
                indexesOf[*n].append(i);
            }
        }
        return {};
    }

    SharedResult<AutomergeObjectId> map(qint64 i)
    {
        if (i < 0 || i >= length)
            return std::unexpected(notAnElement(i));
        if (auto visited = visit(i); !visited)
            return std::unexpected(visited.error());
        if (!maps[i])
            return std::unexpected(notAnElement(i));
        return *maps[i];
    }

    SharedResult<std::optional<AutomergeObjectId>> textObjectOf(const AutomergeObjectId& map)
    {
        auto value = doc.get(map, u"text"_qs);
        if (!value)
            return std::unexpected(SharedModelError(value.error()));
        return objectOf(*value, AutomergeObjectType::Text);
    }

    SharedResult<std::optional<QString>> text(const AutomergeObjectId& map)
    {
        auto object = textObjectOf(map);
        if (!object)
            return std::unexpected(object.error());
        if (!*object)
            return std::optional<QString>();
        auto read = doc.text(**object);
        if (!read)
            return std::unexpected(SharedModelError(read.error()));
        return std::optional<QString>(*read);
    }

    SharedResult<std::optional<AutomergeObjectId>> textObject(qint64 i)
    {
        if (auto visited = visit(i); !visited)
            return std::unexpected(visited.error());
        if (!maps[i])
            return std::optional<AutomergeObjectId>();
        return textObjectOf(*maps[i]);
    }

    // True for a slot that cannot be shown at all: no map, no whole-number id, or an id outside
    // `shown`. Otherwise the line is hidden only while its mark is a string equal to its text.
    SharedResult<bool> hiddenAt(qint64 i)
    {
        if (auto cached = hiddenCache.constFind(i); cached != hiddenCache.cend())
            return *cached;
        if (auto visited = visit(i); !visited)
            return std::unexpected(visited.error());
        bool hidden = true;
        if (maps[i] && ids[i] && (!shown || std::binary_search(shown->begin(), shown->end(), *ids[i]))) {
            // The mark first: most lines carry none, and reading a text costs more than the mark. An
            // edit in place reads "chosen" next: both in one call.
            doc.readAhead(*maps[i], {{u"deletedAs"_qs}, {u"chosen"_qs}});
            auto mark = doc.get(*maps[i], u"deletedAs"_qs);
            if (!mark)
                return std::unexpected(SharedModelError(mark.error()));
            const QString* d = *mark ? std::get_if<QString>(&**mark) : nullptr;
            if (d) {
                auto current = text(*maps[i]);
                if (!current)
                    return std::unexpected(current.error());
                // Typing after the deletion brings the line back: with the mark "Go" and the text
                // now "Go on", it is shown. A missing text compares as empty.
                hidden = sameUnits(*d, current->value_or(QString()));
            } else {
                hidden = false;
            }
        }
        hiddenCache.insert(i, hidden);
        return hidden;
    }

    // Gives the position of a shown line with the id, else of a hidden one, else -1. Known
    // positions are tried first, then unread items from the hint to the end, then back from the
    // hint to the start; with 10 items and hint 4 that is 4 to 9, then 3 to 0. A good hint makes
    // this a single read.
    SharedResult<qint64> locate(qint64 id, qint64 hint)
    {
        auto matches = [&](qint64 i) -> SharedResult<bool> {
            if (auto visited = visit(i); !visited)
                return std::unexpected(visited.error());
            if (ids[i] != id)
                return false;
            auto hidden = hiddenAt(i);
            if (!hidden)
                return std::unexpected(hidden.error());
            return !*hidden;
        };
        for (qint64 i : indexesOf.value(id)) {
            auto hidden = hiddenAt(i);
            if (!hidden)
                return std::unexpected(hidden.error());
            if (!*hidden)
                return i;
        }
        const qint64 start = std::clamp<qint64>(hint, 0, length);
        for (qint64 i = start; i < length && unread > 0; ++i) {
            if (read[i])
                continue;
            auto found = matches(i);
            if (!found)
                return std::unexpected(found.error());
            if (*found)
                return i;
        }
        for (qint64 i = start - 1; i >= 0 && unread > 0; --i) {
            if (read[i])
                continue;
            auto found = matches(i);
            if (!found)
                return std::unexpected(found.error());
            if (*found)
                return i;
        }
        // By now the whole list is read and no shown line has the id, so what is left is hidden or
        // absent.
        const QList<qint64> known = indexesOf.value(id);
        return known.isEmpty() ? qint64(-1) : known.first();
    }

    SharedResult<std::optional<QString>> seenText(qint64 id, qint64 index, const QString& before);

    SharedResult<JSONObject> stored(qint64 i)
    {
        if (auto visited = visit(i); !visited)
            return std::unexpected(visited.error());
        if (!maps[i])
            return JSONObject();
        auto value = NativeSharedScriptModel::plain(doc, AutomergeObject{AutomergeObjectType::Map, *maps[i]});
        if (!value)
            return std::unexpected(value.error());
        const JSONObject* object = value->as<JSONObject>();
        return object ? *object : JSONObject();
    }

    SharedResult<void> remove(qint64 i, const QString& key)
    {
        auto m = map(i);
        if (!m)
            return std::unexpected(m.error());
        auto value = doc.get(*m, key);
        if (!value)
            return std::unexpected(SharedModelError(value.error()));
        if (*value) {
            TRY(doc.remove(*m, key));
            changed = true;
        }
        return {};
    }

    // The mark is the text the deleting writer saw. If someone typed meanwhile, the mark differs
    // from the stored text and the line stays shown, so their words do not vanish with it. Without
    // a seen text the current one is used, which hides the line at once.
    SharedResult<void> hide(qint64 i, const std::optional<QString>& seen)
    {
        auto m = map(i);
        if (!m)
            return std::unexpected(m.error());
        QString mark;
        if (seen) {
            mark = *seen;
        } else {
            auto current = text(*m);
            if (!current)
                return std::unexpected(current.error());
            mark = current->value_or(QString());
        }
        TRY(doc.put(*m, u"deletedAs"_qs, mark));
        changed = true;
        return {};
    }

    SharedResult<void> moveReference(const AutomergeObjectId& map, const QString& key, qint64 from, qint64 to)
    {
        auto value = doc.get(map, key);
        if (!value)
            return std::unexpected(SharedModelError(value.error()));
        if (wholeNumber(*value) == from) {
            TRY(doc.put(map, key, idScalar(to)));
            changed = true;
        }
        return {};
    }

    // A moved line gets a new id, so what points at the old one has to follow: notes and revisions
    // by elementId, beats by sceneId. Revisions are a list, the other two are maps; a root key
    // holding another kind of value is passed over.
    SharedResult<void> moveReferences(qint64 from, qint64 to)
    {
        const AutomergeObjectId root = AutomergeObjectId::root();
        for (const auto& [rootKey, field, isList] :
             {std::tuple{u"notes"_qs, u"elementId"_qs, false}, std::tuple{u"revisions"_qs, u"elementId"_qs, true},
              std::tuple{u"beats"_qs, u"sceneId"_qs, false}}) {
            auto value = doc.get(root, rootKey);
            if (!value)
                return std::unexpected(SharedModelError(value.error()));
            auto container = objectOf(*value, isList ? AutomergeObjectType::List : AutomergeObjectType::Map);
            if (!container)
                continue;
            QList<AutomergeValue> items;
            if (isList) {
                auto values = doc.values(*container);
                if (!values)
                    return std::unexpected(SharedModelError(values.error()));
                items = *values;
            } else {
                auto entries = doc.entries(*container);
                if (!entries)
                    return std::unexpected(SharedModelError(entries.error()));
                items = entries->values();
            }
            for (const AutomergeValue& item : items)
                if (auto map = objectOf(item, AutomergeObjectType::Map))
                    if (auto moved = moveReference(*map, field, from, to); !moved)
                        return moved;
        }
        return {};
    }

    // One cursor per UTF-16 unit and one for the end, so a text of 5 units gives 5 cursors plus
    // `end`. A cursor belongs to a character rather than to an index and follows it when text is
    // inserted or removed before it.
    static SharedResult<NativeTextShadow> shadow(AutomergeDocument& doc, const AutomergeObjectId& text, qint64 length)
    {
        NativeTextShadow result;
        result.cursors.reserve(length);
        for (qint64 k = 0; k < length; ++k) {
            auto cursor = doc.cursor(text, k);
            if (!cursor)
                return std::unexpected(SharedModelError(cursor.error()));
            result.cursors.append(*cursor);
        }
        auto end = doc.cursor(text, length);
        if (!end)
            return std::unexpected(SharedModelError(end.error()));
        result.end = *end;
        return result;
    }

    // Reads the list item directly instead of through visit(), whose slots still describe the list
    // as it was before the insertions.
    SharedResult<NativeTextShadow> insertedShadow(qint64 i, qint64 n)
    {
        auto item = doc.get(list, i);
        if (!item)
            return std::unexpected(SharedModelError(item.error()));
        auto map = objectOf(*item, AutomergeObjectType::Map);
        if (!map)
            return std::unexpected(notAnElement(i));
        auto object = textObjectOf(*map);
        if (!object)
            return std::unexpected(object.error());
        if (!*object)
            return std::unexpected(notAnElement(i));
        return shadow(doc, **object, n);
    }

    SharedResult<void> editInPlace(qint64 i, qint64 id, const Line& before, const Line& after);
    SharedResult<bool> placed(const AutomergeObjectId& o, qint64 i, qint64 id, const QString& before,
                              const QString& after);
};

// What placing text by cursors needs: the shadows that came in, those to hand back, and the anchor
// document, whose own working state is made on first use.
struct Placing {
    QMap<qint64, NativeTextShadow> shadows;
    QMap<qint64, NativeTextShadow> out;
    std::shared_ptr<AutomergeDocument> anchorDocument;
    bool anchorMade = false;
    std::unique_ptr<Edit> anchorEdit;

    // The flag is set before the attempt, so a failing anchor is tried once. A missing or unusable
    // anchor gives null and no error; callers then work from the current document.
    Edit* anchor()
    {
        if (!anchorMade) {
            anchorMade = true;
            if (anchorDocument)
                if (auto made = Edit::make(*anchorDocument, std::nullopt, nullptr))
                    anchorEdit = std::move(*made);
        }
        return anchorEdit.get();
    }
};

// The text the user had in view when the line went. A shadow with one cursor per unit of `before`
// vouches for `before` itself; otherwise the anchor document's text is taken. Nothing means that
// the caller falls back on the text stored now.
SharedResult<std::optional<QString>> Edit::seenText(qint64 id, qint64 index, const QString& before)
{
    if (!placing)
        return std::optional<QString>();
    if (auto it = placing->shadows.constFind(id); it != placing->shadows.cend() && it->cursors.size() == before.size())
        return std::optional<QString>(before);
    Edit* anchor = placing->anchor();
    if (!anchor)
        return std::optional<QString>();
    auto found = anchor->locate(id, index);
    if (!found)
        return std::unexpected(found.error());
    if (*found < 0)
        return std::optional<QString>();
    auto object = anchor->textObject(*found);
    if (!object)
        return std::unexpected(object.error());
    if (!*object)
        return std::optional<QString>();
    auto text = anchor->doc.text(**object);
    if (!text)
        return std::unexpected(SharedModelError(text.error()));
    return std::optional<QString>(*text);
}

// Brings one stored line from `before` to `after`, fields first, then text. Only what differs
// between the two is written, so a field or text changed by another writer alone stays.
SharedResult<void> Edit::editInPlace(qint64 i, qint64 id, const Line& before, const Line& after)
{
    auto m = map(i);
    if (!m)
        return std::unexpected(m.error());
    for (const QString& key : sortedUnion(before.fields, after.fields)) {
        const auto a = member(after.fields, key);
        if (sameValue(member(before.fields, key), a))
            continue;
        if (a) {
            if (auto written = NativeSharedScriptModel::putWhole(doc, *m, key, *a, {}); !written)
                return written;
            changed = true;
        } else {
            auto present = doc.get(*m, key);
            if (!present)
                return std::unexpected(SharedModelError(present.error()));
            if (*present) {
                TRY(doc.remove(*m, key));
                changed = true;
            }
        }
    }
    if (!after.text || (before.text && sameUnits(*before.text, *after.text)))
        return {};
    auto object = textObjectOf(*m);
    if (!object)
        return std::unexpected(object.error());
    if (!*object) {
        auto made = doc.putObject(*m, u"text"_qs, AutomergeObjectType::Text);
        if (!made)
            return std::unexpected(SharedModelError(made.error()));
        if (!after.text->isEmpty())
            TRY(doc.splice(*made, 0, 0, *after.text));
        changed = true;
        return {};
    }
    auto current = doc.text(**object);
    if (!current)
        return std::unexpected(SharedModelError(current.error()));
    auto mark = doc.get(*m, u"deletedAs"_qs);
    if (!mark)
        return std::unexpected(SharedModelError(mark.error()));
    // A mark that no longer equals the text hides nothing now, but could later: with the mark "Go"
    // and the text "Go!", an edit that deletes the "!" would make them equal and hide a line the
    // user is editing. So it goes before the text changes.
    if (const QString* d = *mark ? std::get_if<QString>(&**mark) : nullptr; d && !sameUnits(*d, *current)) {
        TRY(doc.remove(*m, u"deletedAs"_qs));
        changed = true;
    }
    auto chosen = doc.get(*m, u"chosen"_qs);
    if (!chosen)
        return std::unexpected(SharedModelError(chosen.error()));
    if (*chosen) {
        TRY(doc.remove(*m, u"chosen"_qs));
        changed = true;
    }
    // False means that no cursors fit this text, and the edit goes on with a plain comparison.
    if (placing && before.text) {
        auto done = placed(**object, i, id, *before.text, *after.text);
        if (!done)
            return std::unexpected(done.error());
        if (*done)
            return {};
    }
    // Compared with the current text, not with `before`, so the line reads exactly `after` when
    // this is done.
    const NativeSplice s = splice(*current, *after.text);
    if (s.remove < 1 && s.insert.isEmpty())
        return {};
    TRY(doc.splice(**object, s.index, s.remove, s.insert));
    changed = true;
    return {};
}

// Applies the edit from `before` to `after` to a text that may have moved on. The splice is
// computed between the two versions the user saw, and cursors carry its positions over to the
// current text, so concurrent insertions stay, even inside a deleted stretch. False when there is
// neither a fitting shadow nor an anchor text to take cursors from.
SharedResult<bool> Edit::placed(const AutomergeObjectId& o, qint64 i, qint64 id, const QString& before,
                                const QString& after)
{
    const qint64 n = before.size();
    NativeTextShadow shadow;
    // The count is the test that the shadow fits: its indexes are used as indexes into `before`.
    if (auto it = placing->shadows.constFind(id); it != placing->shadows.cend() && it->cursors.size() == n) {
        shadow = *it;
    } else {
        Edit* anchor = placing->anchor();
        if (!anchor)
            return false;
        auto found = anchor->locate(id, i);
        if (!found)
            return std::unexpected(found.error());
        if (*found < 0)
            return false;
        auto object = anchor->textObject(*found);
        if (!object)
            return std::unexpected(object.error());
        if (!*object)
            return false;
        auto seen = anchor->doc.text(**object);
        if (!seen)
            return std::unexpected(SharedModelError(seen.error()));
        // Cursors of another text would point at other characters, so the anchor has to match unit
        // by unit.
        if (!sameUnits(*seen, before))
            return false;
        auto made = Edit::shadow(anchor->doc, **object, n);
        if (!made)
            return std::unexpected(made.error());
        shadow = *made;
    }
    const NativeSplice s = splice(before, after);
    // Nothing to do in the document, but the shadow is still handed on for the next edit.
    if (s.remove < 1 && s.insert.isEmpty()) {
        placing->out.insert(id, shadow);
        return true;
    }
    auto current = doc.text(o);
    if (!current)
        return std::unexpected(SharedModelError(current.error()));
    const QString& units = *current;
    QList<qint64> kept;
    for (qint64 k = s.index; k < s.index + s.remove; ++k) {
        // A cursor of a removed character still resolves, to the place where the character stood.
        // Only if the cursor taken anew at that place is the same one is the character still
        // there; otherwise the place holds a neighbour that must not be deleted.
        auto q = doc.cursorPosition(o, shadow.cursors[k]);
        if (!q)
            return std::unexpected(SharedModelError(q.error()));
        if (*q < units.size()) {
            auto there = doc.cursor(o, *q);
            if (!there)
                return std::unexpected(SharedModelError(there.error()));
            if (*there == shadow.cursors[k])
                kept.append(*q);
        }
    }
    // Highest first, so that a removal leaves the lower positions valid. Two cursors may resolve
    // to one place, so equal positions are dropped.
    std::sort(kept.begin(), kept.end(), std::greater<qint64>());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    QList<std::pair<qint64, qint64>> ranges; // start, end
    for (qint64 q : kept) {
        // A surrogate pair is taken as one range of two units, so it is not cut in half.
        // Neighbours join: kept positions 7, 6 and 4 give 7 to 8, widened to 6 to 8, and then 4 to
        // 5 as a range of its own, each with its end left out.
        const qint64 e =
            q + 1 < units.size() && units[q].isHighSurrogate() && units[q + 1].isLowSurrogate() ? q + 2 : q + 1;
        if (!ranges.isEmpty() && ranges.last().first == e)
            ranges.last().first = q;
        else
            ranges.append({q, e});
    }
    for (const auto& [start, end] : ranges) {
        TRY(doc.splice(o, start, end - start, QString()));
        changed = true;
    }
    // Asked for after the removals, which may shift it. At s.index == n there is no character to
    // stand before, so the end cursor serves.
    auto t = doc.cursorPosition(o, s.index == n ? shadow.end : shadow.cursors[s.index]);
    if (!t)
        return std::unexpected(SharedModelError(t.error()));
    if (!s.insert.isEmpty()) {
        TRY(doc.splice(o, *t, 0, s.insert));
        changed = true;
    }
    // The shadow of `after`: old cursors before the splice, new ones for the inserted units, old
    // ones behind. For 4 units with index 1, 2 removed and 3 inserted that is 1 + 3 + 1 = 5, again
    // one per unit.
    NativeTextShadow next;
    next.cursors = shadow.cursors.mid(0, s.index);
    for (qint64 m = 0; m < s.insert.size(); ++m) {
        auto cursor = doc.cursor(o, *t + m);
        if (!cursor)
            return std::unexpected(SharedModelError(cursor.error()));
        next.cursors.append(*cursor);
    }
    next.cursors.append(shadow.cursors.mid(s.index + s.remove));
    next.end = shadow.end;
    placing->out.insert(id, next);
    return true;
}

// The same ids in the same places, each once. Lines the two share the storage of have the same ids.
bool sameIds(const ScreenplayElementList& a, const ScreenplayElementList& b)
{
    if (a.size() != b.size())
        return false;
    const qsizetype front = a.sharedPrefix(b);
    const qsizetype end = a.size() - a.sharedSuffix(b, a.size() - front);
    for (qsizetype i = front; i < end; ++i)
        if (a[i].id() != b[i].id())
            return false;
    // Both lists have the same ids by now, so finding no repeat in `a` settles it for `b`.
    if (!NativeUniqueIds::holds(a))
        return false;
    NativeUniqueIds::keep(b);
    return true;
}

// New lines `count` lines long from `at` in the lines after, every other line keeping its order and id,
// and no id met twice: a Return or a paste. `before` holds the ids before, `ids` those of the block.
struct InsertedBlock {
    qsizetype at = 0;
    qsizetype count = 0;
    NativeIdSet before;
    QSet<qint64> ids;
};

std::optional<InsertedBlock> insertedBlock(const ScreenplayElementList& before, const ScreenplayElementList& after)
{
    const qsizetype count = after.size() - before.size();
    if (count < 1)
        return std::nullopt;
    qsizetype at = 0;
    while (at < before.size() && before[at].id() == after[at].id())
        ++at;
    for (qsizetype i = at; i < before.size(); ++i)
        if (before[i].id() != after[i + count].id())
            return std::nullopt;
    InsertedBlock block{at, count, NativeIdSet(before.size()), {}};
    for (const ScreenplayElement& line : before)
        if (!block.before.insert(line.id()))
            return std::nullopt;
    block.ids.reserve(count);
    for (qsizetype j = at; j < at + count; ++j) {
        const qint64 id = after[j].id();
        // A new line carrying the id of an old one, such as a copy, needs the general plan, which
        // gives it another id.
        if (block.ids.contains(id) || block.before.contains(id))
            return std::nullopt;
        block.ids.insert(id);
    }
    return block;
}

struct InPlace {
    qint64 index;
    qint64 id;
    Line before;
    Line after;
};
// `seen` becomes the mark; when unset, the text stored at the time of writing is used.
struct Deletion {
    qint64 index;
    std::optional<QString> seen;
};
// The old line at `index` is hidden and references go from id `from` to id `to`; the copy itself
// is among the insertions.
struct Move {
    qint64 from;
    qint64 index;
    qint64 to;
    std::optional<QString> seen;
};
// Lines that go in together behind the list item at `anchor`, or at the start of the list for -1.
// Each has the fields to store and the text the element shows, which can differ from the stored
// one.
struct Group {
    qint64 anchor;
    QList<std::pair<JSONObject, QString>> lines;
};

} // namespace

NativeSplice splice(QStringView from, QStringView to)
{
    return NativeTextDiff::splice(from, to);
}

// Absent equals only absent, and is not the same as a JSON null. Numbers compare as doubles,
// strings by code units, arrays in order.
bool sameValue(const std::optional<JSONValue>& a, const std::optional<JSONValue>& b)
{
    if (!a || !b)
        return !a && !b;
    const JSONValue& x = *a;
    const JSONValue& y = *b;
    if (const JSONArray* p = x.as<JSONArray>()) {
        const JSONArray* q = y.as<JSONArray>();
        if (!q || p->size() != q->size())
            return false;
        for (qsizetype i = 0; i < p->size(); ++i)
            if (!sameValue((*p)[i], (*q)[i]))
                return false;
        return true;
    }
    if (const JSONObject* p = x.as<JSONObject>()) {
        const JSONObject* q = y.as<JSONObject>();
        if (!q || p->size() != q->size())
            return false;
        for (auto it = p->cbegin(); it != p->cend(); ++it) {
            auto other = q->constFind(it.key());
            if (other == q->cend() || !sameValue(it.value(), *other))
                return false;
        }
        return true;
    }
    if (const bool* p = x.as<bool>()) {
        const bool* q = y.as<bool>();
        return q && *p == *q;
    }
    if (const double* p = x.as<double>()) {
        const double* q = y.as<double>();
        return q && *p == *q;
    }
    if (const QString* p = x.as<QString>()) {
        const QString* q = y.as<QString>();
        return q && sameUnits(*p, *q);
    }
    return x.isNull() && y.isNull();
}

// Gives the positions, not the values, of a longest strictly rising run picked from the list.
// `tails` holds, for each length, the position with the smallest value that ends such a run;
// `prev` links back. For 0, 2, 1, 3 the value 1 replaces 2 as the end of length 2, `tails` ends as
// 0, 2, 3, and position 1 is left out.
QSet<qsizetype> longestIncreasing(const QList<qint64>& values)
{
    const qsizetype n = values.size();
    QList<qsizetype> prev(n, -1);
    QList<qsizetype> tails;
    for (qsizetype k = 0; k < n; ++k) {
        qsizetype lo = 0, hi = tails.size();
        while (lo < hi) {
            const qsizetype mid = (lo + hi) / 2;
            if (values[tails[mid]] < values[k])
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo >= 1)
            prev[k] = tails[lo - 1];
        if (lo == tails.size())
            tails.append(k);
        else
            tails[lo] = k;
    }
    QSet<qsizetype> positions;
    for (qsizetype k = tails.isEmpty() ? -1 : tails.last(); k != -1; k = prev[k])
        positions.insert(k);
    return positions;
}

qint64 newSharedId(const QSet<qint64>& taken, const NativeRandomSource& random)
{
    return newSharedId([&](qint64 id) { return taken.contains(id); }, taken.size(), random);
}

// Draws an id from 1000000001 up to 1000000001 + 281473976710655 - 1 = 281474976710655, which is
// 2^48 - 1 and so exact as a double in JSON. `takenCount` has to be at least the number of taken
// ids; it may count some twice.
qint64 newSharedId(const std::function<bool(qint64)>& isTaken, qint64 takenCount, const NativeRandomSource& random)
{
    constexpr qint64 first = 1000000001LL;
    constexpr qint64 count = 281473976710655LL;
    const quint64 r = random();
    // The top 53 bits make u at least 0 and below 1. With r = 2^63, u is 0.5, off is
    // 140736988355327 and the candidate is 140737988355328.
    const double u = double(r >> 11) * 0x1p-53;
    const qint64 off = std::clamp<qint64>(qint64(std::floor(u * double(count))), 0, count - 1);
    const qint64 candidate = first + off;
    if (takenCount == 0 || !isTaken(candidate))
        return candidate;
    // The candidate and takenCount further ids are takenCount + 1 different ones, so they cannot
    // all be taken unless the range itself runs out.
    const qint64 tries = std::min<qint64>(takenCount, count - 1);
    for (qint64 k = 0; k < tries; ++k) {
        const qint64 id = ((off + 1 + k) % count) + first;
        if (!isTaken(id))
            return id;
    }
    return candidate;
}

// `current` limits which stored lines count as shown and `placement` brings cursors; a call may
// have only one of them. With `inUndo`, a line that comes back reuses its hidden map where there
// is one. The result maps ids in `after` to the new ids they were stored under.
SharedResult<NativeElementEditResult> apply(AutomergeDocument& doc, const ScreenplayElementList& before,
                                            const ScreenplayElementList& after,
                                            const std::optional<QList<NativeVisibleElement>>& current,
                                            const std::optional<NativeTextPlacement>& placement, bool inUndo,
                                            const NativeRandomSource& random, const NativeElementIdsSource& known)
{
    if (current && placement)
        return std::unexpected(SharedModelError(NativeElementEditsError{}));
    std::optional<std::vector<qint64>> shown;
    if (current) {
        shown.emplace();
        shown->reserve(size_t(current->size()));
        for (const NativeVisibleElement& line : *current)
            shown->push_back(line.element.id());
        std::sort(shown->begin(), shown->end());
    }
    // The edit state holds a plain pointer to this, so it is declared first and outlives it.
    std::unique_ptr<Placing> placing;
    if (placement) {
        placing = std::make_unique<Placing>();
        placing->shadows = placement->shadows;
        placing->anchorDocument = placement->anchor;
    }
    auto made = Edit::make(doc, std::move(shown), placing.get());
    if (!made)
        return std::unexpected(made.error());
    Edit& edit = **made;
    auto result = [&]() {
        NativeElementEditResult r;
        r.changed = edit.changed;
        if (placing)
            r.shadows = placing->out;
        return r;
    };

    // With no line added, removed or moved, each changed line is edited where it is and no id
    // changes.
    if (sameIds(before, after)) {
        QList<InPlace> edits;
        bool fast = true;
        // Lines the two lists share the storage of are the same lines: only the stretch between is read.
        const qsizetype front = before.sharedPrefix(after);
        const qsizetype end = after.size() - before.sharedSuffix(after, after.size() - front);
        for (qsizetype k = front; k < end && fast; ++k) {
            if (sameLine(before[k], after[k]))
                continue;
            auto found = edit.locate(after[k].id(), k);
            if (!found)
                return std::unexpected(found.error());
            // The document lacks this line altogether. Nothing has been written yet, so the
            // general plan can start afresh and put it in as a new one.
            if (*found < 0) {
                fast = false;
                break;
            }
            auto b = lineOf(before[k]);
            auto a = lineOf(after[k]);
            if (!b)
                return std::unexpected(b.error());
            if (!a)
                return std::unexpected(a.error());
            edits.append({*found, after[k].id(), *b, *a});
        }
        if (fast) {
            for (const InPlace& e : edits)
                if (auto done = edit.editInPlace(e.index, e.id, e.before, e.after); !done)
                    return std::unexpected(done.error());
            return result();
        }
    }

    // Planning: every read and search before the first write.
    const std::optional<InsertedBlock> block = insertedBlock(before, after);
    QHash<qint64, qsizetype> beforePosition;
    QSet<qint64> metAfter;
    QList<bool> kept;
    QSet<qint64> stay;
    QList<Deletion> deletions;
    if (!block) {
        for (qsizetype i = 0; i < before.size(); ++i)
            if (!beforePosition.contains(before[i].id()))
                beforePosition.insert(before[i].id(), i);
        kept = QList<bool>(after.size(), false);
        QList<qint64> keptIds;
        for (qsizetype j = 0; j < after.size(); ++j) {
            const qint64 id = after[j].id();
            // A second line with an id already met is not the old line but a new one: of two lines
            // with id 5, the first keeps it and the other gets a fresh id.
            if (metAfter.contains(id))
                continue;
            metAfter.insert(id);
            kept[j] = true;
            if (beforePosition.contains(id))
                keptIds.append(id);
        }
        QList<qint64> keptPositions;
        for (qint64 id : keptIds)
            keptPositions.append(beforePosition.value(id));
        // Lines whose old positions already rise stay, so as few as possible are moved. From ids
        // 1, 2, 3, 4 to 1, 3, 2, 4 the old positions are 0, 2, 1, 3; ids 1, 2 and 4 stay and only
        // 3 moves.
        for (qsizetype k : longestIncreasing(keptPositions))
            stay.insert(keptIds[k]);

        for (qsizetype i = 0; i < before.size(); ++i) {
            const qint64 id = before[i].id();
            if (beforePosition.value(id) != i || metAfter.contains(id))
                continue;
            auto found = edit.locate(id, i);
            if (!found)
                return std::unexpected(found.error());
            if (*found < 0)
                continue;
            auto hidden = edit.hiddenAt(*found);
            if (!hidden)
                return std::unexpected(hidden.error());
            // Already hidden, so the existing mark is kept.
            if (*hidden)
                continue;
            auto seen = edit.seenText(id, *found, before[i].text());
            if (!seen)
                return std::unexpected(seen.error());
            deletions.append({*found, *seen});
        }
    }
    // With a block of new lines every line is met once and every old line stays, in its place shifted past
    // the block: what the tables above would find, known from the places alone.
    const auto keptAt = [&](qsizetype j) { return block || kept[j]; };
    // With a block of 2 lines at 2, place 1 gives 1, place 4 gives 2, and places 2 and 3 give
    // nothing, being new.
    const auto oldPosition = [&](qsizetype j) -> std::optional<qsizetype> {
        if (block) {
            if (j < block->at)
                return j;
            if (j >= block->at + block->count)
                return j - block->count;
            return std::nullopt;
        }
        if (auto found = beforePosition.constFind(after[j].id()); found != beforePosition.cend())
            return *found;
        return std::nullopt;
    };
    const auto stays = [&](qint64 id) { return block || stay.contains(id); };
    const auto named = [&](qint64 id) {
        if (block)
            return block->before.contains(id) || block->ids.contains(id);
        return beforePosition.contains(id) || metAfter.contains(id);
    };
    // An id in both groups may be counted twice; the search for a free id needs only an upper
    // bound.
    const qint64 namedCount =
        block ? qint64(block->before.size() + block->ids.size()) : qint64(beforePosition.size() + metAfter.size());

    // The ids a new line may not take: every id in the list, and every id of the lines before and after.
    // Counted ids kept for this list spare reading every line of it.
    std::optional<const NativeElementIds*> counted;
    // Ids given out in this call, which the kept counts and the lines do not know yet.
    QSet<qint64> drawn;
    std::optional<QSet<qint64>> taken;
    auto freshId = [&]() -> SharedResult<qint64> {
        if (!counted) {
            const NativeElementIds* kept = known ? known() : nullptr;
            // Counts made for a list of another length do not describe this one and are not used.
            // The null is remembered, so the source is asked once.
            counted = kept && kept->entries == edit.length ? kept : nullptr;
        }
        if (const NativeElementIds* ids = *counted) {
            const auto isTaken = [&](qint64 id) { return ids->holds(id) || named(id) || drawn.contains(id); };
            const qint64 bound = ids->count.size() + namedCount + drawn.size();
            const qint64 id = newSharedId(isTaken, bound, random);
            drawn.insert(id);
            return id;
        }
        if (!taken) {
            if (auto visited = edit.visitAll(); !visited)
                return std::unexpected(visited.error());
            taken.emplace();
            for (auto it = edit.indexesOf.cbegin(); it != edit.indexesOf.cend(); ++it)
                taken->insert(it.key());
            for (const ScreenplayElement& line : before)
                taken->insert(line.id());
            for (const ScreenplayElement& line : after)
                taken->insert(line.id());
        }
        const qint64 id = newSharedId(*taken, random);
        taken->insert(id);
        return id;
    };

    QList<InPlace> edits;
    QList<InPlace> restores;
    QList<Move> moves;
    QMap<qint64, qint64> idChanges;
    // Keyed by place in `after`; the map's rising order is what the grouping below builds on.
    QMap<qsizetype, JSONObject> inserts;
    for (qsizetype j = 0; j < after.size(); ++j) {
        const ScreenplayElement& el = after[j];
        const qint64 id = el.id();
        // Stays true for a line not matched to a stored one; such a line is restored or written as
        // new.
        bool other = true;
        const std::optional<qsizetype> was = keptAt(j) ? oldPosition(j) : std::nullopt;
        if (was) {
            const qsizetype oldPosition = *was;
            const ScreenplayElement& old = before[oldPosition];
            if (stays(id)) {
                if (sameLine(old, el))
                    continue;
                auto found = edit.locate(id, oldPosition);
                if (!found)
                    return std::unexpected(found.error());
                if (*found >= 0) {
                    auto b = lineOf(old);
                    auto a = lineOf(el);
                    if (!b)
                        return std::unexpected(b.error());
                    if (!a)
                        return std::unexpected(a.error());
                    edits.append({*found, id, *b, *a});
                    other = false;
                }
            } else {
                auto found = edit.locate(id, oldPosition);
                if (!found)
                    return std::unexpected(found.error());
                if (*found >= 0) {
                    auto seen = edit.seenText(id, *found, old.text());
                    if (!seen)
                        return std::unexpected(seen.error());
                    // The copy starts from the stored map, not from the element, so fields that no
                    // element knows and field changes by other writers come along; then only the
                    // fields this edit changed are laid over it.
                    auto copy = edit.stored(*found);
                    if (!copy)
                        return std::unexpected(copy.error());
                    for (const QString& key : bookkeeping())
                        copy->remove(key);
                    auto oldLine = lineOf(old);
                    auto elLine = lineOf(el);
                    if (!oldLine)
                        return std::unexpected(oldLine.error());
                    if (!elLine)
                        return std::unexpected(elLine.error());
                    QList<QString> keys = sortedKeys(oldLine->fields);
                    keys.append(sortedKeys(elLine->fields));
                    for (const QString& key : keys) {
                        const auto value = member(elLine->fields, key);
                        if (sameValue(member(oldLine->fields, key), value))
                            continue;
                        if (value)
                            copy->insert(key, *value);
                        else
                            copy->remove(key);
                    }
                    // The edit's own new text comes first, then the text the user saw, then the
                    // text stored now, and the element's text only if none is stored as a string.
                    // Taking the seen text makes the copy equal to the old line's mark.
                    if (!sameUnits(old.text(), el.text()))
                        copy->insert(u"text"_qs, el.text());
                    else if (*seen)
                        copy->insert(u"text"_qs, **seen);
                    else if (!copy->value(u"text"_qs).is<QString>())
                        copy->insert(u"text"_qs, el.text());
                    auto newId = freshId();
                    if (!newId)
                        return std::unexpected(newId.error());
                    copy->insert(u"id"_qs, JSONValue(*newId));
                    moves.append({id, *found, *newId, *seen});
                    idChanges.insert(id, *newId);
                    inserts.insert(j, *copy);
                    other = false;
                }
            }
        }
        if (!other)
            continue;
        // An undo brings a deleted line back in its own map, so its id and what points at it stay
        // valid. A stored line that is shown is not reused: the line then goes in as new.
        if (inUndo && keptAt(j) && !oldPosition(j)) {
            auto found = edit.locate(id, j);
            if (!found)
                return std::unexpected(found.error());
            if (*found >= 0) {
                auto hidden = edit.hiddenAt(*found);
                if (!hidden)
                    return std::unexpected(hidden.error());
                if (*hidden) {
                    auto stored = edit.stored(*found);
                    if (!stored)
                        return std::unexpected(stored.error());
                    auto elLine = lineOf(el);
                    if (!elLine)
                        return std::unexpected(elLine.error());
                    Line was;
                    // Only fields the returning line has are compared. A stored field it lacks is
                    // in neither side and so is kept.
                    for (auto it = elLine->fields.cbegin(); it != elLine->fields.cend(); ++it)
                        if (stored->contains(it.key()))
                            was.fields.insert(it.key(), stored->value(it.key()));
                    const JSONValue storedText = stored->value(u"text"_qs);
                    if (const QString* text = storedText.as<QString>())
                        was.text = *text;
                    restores.append({*found, id, was, *elLine});
                    continue;
                }
            }
        }
        auto elLine = lineOf(el);
        if (!elLine)
            return std::unexpected(elLine.error());
        JSONObject fields = elLine->fields;
        for (auto it = el.unknownFields().cbegin(); it != el.unknownFields().cend(); ++it)
            if (!knownFields().contains(it.key()) && !notFields().contains(it.key()))
                fields.insert(it.key(), it.value());
        fields.insert(u"text"_qs, el.text());
        auto newId = freshId();
        if (!newId)
            return std::unexpected(newId.error());
        fields.insert(u"id"_qs, JSONValue(*newId));
        // If the id was already replaced, by a move or an earlier new line, the first replacement
        // stands.
        if (!idChanges.contains(id))
            idChanges.insert(id, *newId);
        inserts.insert(j, fields);
    }

    QList<Group> groups;
    QHash<qsizetype, qsizetype> groupOf;
    for (auto it = inserts.cbegin(); it != inserts.cend(); ++it) {
        const qsizetype j = it.key();
        std::optional<qsizetype> group;
        if (inserts.contains(j - 1)) {
            group = groupOf.value(j - 1);
        } else {
            // Looks back for the nearest line that is in the document or already in a group. With
            // A at 0 and B at 1, the lines A, x, y, B, z give x and y behind 0 and z behind 1.
            for (qsizetype p = j - 1; p >= 0 && !group; --p) {
                if (groupOf.contains(p)) {
                    group = groupOf.value(p);
                    break;
                }
                const qint64 id = after[p].id();
                auto found = edit.locate(id, oldPosition(p).value_or(p));
                if (!found)
                    return std::unexpected(found.error());
                if (*found >= 0) {
                    groups.append(Group{*found, {}});
                    group = groups.size() - 1;
                }
            }
            if (!group) {
                groups.append(Group{-1, {}});
                group = groups.size() - 1;
            }
        }
        groups[*group].lines.append({it.value(), after[j].text()});
        groupOf.insert(j, *group);
    }

    // Writing. No list item is added before the insertions, which go from the highest anchor down, so
    // every index found while planning still holds.
    for (const InPlace& e : edits)
        if (auto done = edit.editInPlace(e.index, e.id, e.before, e.after); !done)
            return std::unexpected(done.error());
    for (const InPlace& e : restores) {
        // The edit in place returns early when the text is the same and keeps a mark that equals
        // the text, so the mark has to be removed on its own first.
        if (auto done = edit.remove(e.index, u"deletedAs"_qs); !done)
            return std::unexpected(done.error());
        if (auto done = edit.editInPlace(e.index, e.id, e.before, e.after); !done)
            return std::unexpected(done.error());
    }
    for (const Deletion& d : deletions)
        if (auto done = edit.hide(d.index, d.seen); !done)
            return std::unexpected(done.error());
    for (const Move& m : moves) {
        if (auto done = edit.hide(m.index, m.seen); !done)
            return std::unexpected(done.error());
        if (auto done = edit.moveReferences(m.from, m.to); !done)
            return std::unexpected(done.error());
    }
    // With x and y bound for the place behind 0 and z for the place behind 1, z goes in first and
    // both anchors hold; the other way round, the line at 1 would have shifted to 3.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.anchor > b.anchor; });
    for (const Group& group : groups) {
        // A group's lines go in with one call (a paste of many lines is one group); the lines after a line
        // are inserted after it, so each keeps the index it was planned at.
        QList<JSONObject> inserted;
        inserted.reserve(group.lines.size());
        for (const auto& line : group.lines)
            inserted.append(line.first);
        if (!inserted.isEmpty()) {
            if (auto filled =
                    NativeSharedScriptModel::insertFilled(doc, edit.list, group.anchor + 1, inserted, {u"text"_qs});
                !filled)
                return std::unexpected(filled.error());
            edit.changed = true;
        }
        // Cursors have to be taken now: the next group goes in further up the list and shifts
        // these lines.
        if (!placing)
            continue;
        for (qsizetype k = 0; k < group.lines.size(); ++k) {
            const qint64 index = group.anchor + 1 + k;
            const auto& [fields, shownText] = group.lines[k];
            const JSONValue idValue = fields.value(u"id"_qs);
            const JSONValue textValue = fields.value(u"text"_qs);
            const double* id = idValue.as<double>();
            const QString* text = textValue.as<QString>();
            // A moved line may have been copied with the seen text while the element shows
            // another; its cursors would not fit the shown text, so no shadow is handed back.
            if (id && std::trunc(*id) == *id && text && sameUnits(*text, shownText)) {
                auto shadow = edit.insertedShadow(index, shownText.size());
                if (!shadow)
                    return std::unexpected(shadow.error());
                placing->out.insert(qint64(*id), *shadow);
            }
        }
    }
    NativeElementEditResult r = result();
    r.idChanges = idChanges;
    return r;
}

} // namespace NativeElementEdits
