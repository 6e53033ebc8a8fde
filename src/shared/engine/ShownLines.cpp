/*
 * Keeps the list of visible script lines in step with the document. rebuild reads the whole list;
 * update replays a PatchTouch on items and listed, reads the touched lines into shown, and then
 * mends elements in place or has recompute derive it from items and shown. When update returns an
 * error, the members may be partly changed, and a rebuild has to follow. The id counts are
 * optional: they are carried along while idOf is set, and keepIds fills them when they are
 * missing. firstShown stands apart and uses none of this state.
 */
#include "shared/engine/ShownLines.h"

#include "shared/model/SharedAutomergeValues.h"
#include "shared/model/SharedText.h"

#include <algorithm>

namespace {

std::optional<qint64> idIn(const AutomergeTree& line)
{
    const AutomergeTree* id = line.entry(u"id");
    return id ? SharedAutomergeValues::wholeNumber(id->value) : std::nullopt;
}

SharedResult<std::optional<qint64>> idOfLine(const AutomergeDocument& doc, const AutomergeObjectId& map)
{
    auto id = doc.get(map, u"id"_qs);
    // A failed read stays apart from a line without a usable id: the first is an error, the second
    // an empty optional.
    if (!id)
        return std::unexpected(SharedModelError(id.error()));
    return SharedAutomergeValues::wholeNumber(*id);
}

// One line map read as shown: nothing when it is hidden or makes no element.
SharedResult<std::optional<NativeVisibleElement>> readLine(const AutomergeDocument& doc, const AutomergeObjectId& map)
{
    auto fields = NativeSharedScriptModel::visibleFields(doc, AutomergeObject{AutomergeObjectType::Map, map});
    if (!fields)
        return std::unexpected(fields.error());
    if (!*fields)
        return std::optional<NativeVisibleElement>();
    auto element = ScreenplayElement::readLenient((*fields)->fields);
    // A map that cannot be read as an element is treated like a hidden line, not as a failure.
    if (!element)
        return std::optional<NativeVisibleElement>();
    return std::optional<NativeVisibleElement>(
        NativeVisibleElement{*element, (*fields)->restored, (*fields)->versions});
}

// The same of a line read whole.
std::optional<NativeVisibleElement> readLine(const AutomergeTree& line)
{
    const auto fields = NativeSharedScriptModel::visibleFields(line);
    if (!fields)
        return std::nullopt;
    auto element = ScreenplayElement::readLenient(fields->fields);
    if (!element)
        return std::nullopt;
    return NativeVisibleElement{*element, fields->restored, fields->versions};
}

} // namespace

bool ShownLines::sameShown(const NativeVisibleElement& a, const NativeVisibleElement& b)
{
    // Equal elements compare texts as canonically equivalent; a writer who changed only the code units
    // still changed what the editor holds.
    return a == b && sameUnits(a.element.text(), b.element.text()) && a.element.hasSameType(b.element);
}

// `size` is the count before the replacement, so callers that insert must call this first. With 10
// lines, replacing the one at 4 leaves at most 4 standing in front and 10 - 4 - 1 = 5 behind.
// Taking the minimum means several edits in a row can only shrink the ends.
void ShownLines::narrowKeptEnds(qsizetype at, qsizetype removed, qsizetype size)
{
    if (!keptEnds)
        return;
    keptEnds->front = std::min(keptEnds->front, at);
    keptEnds->back = std::min(keptEnds->back, size - at - removed);
}

void ShownLines::recompute()
{
    // Placing every line again loses track of which ones stood still, so the ends become unknown
    // until keepEnds is called.
    keptEnds.reset();
    elements.clear();
    elements.reserve(shown.size());
    for (const auto& item : items) {
        if (!item)
            continue;
        // A listed line missing from shown is a hidden one; it keeps its entry in items but gets
        // no place in elements.
        if (auto found = shown.constFind(*item); found != shown.cend())
            elements.append(*found);
    }
}

bool ShownLines::rewriteInPlace(const QList<std::pair<NativeVisibleElement, NativeObjectIdentity>>& rewritten)
{
    // Each line is found by what it showed; two lines that showed the same leave the place unsure.
    QList<qsizetype> places;
    places.reserve(rewritten.size());
    for (const auto& [was, identity] : rewritten) {
        qsizetype place = -1;
        for (qsizetype i = 0; i < elements.size(); ++i) {
            // The ids are compared first, so a line with another id is passed over without
            // comparing texts.
            if (elements[i].element.id() != was.element.id() || !(elements[i] == was) || !sameShown(elements[i], was))
                continue;
            if (place >= 0)
                return false;
            place = i;
        }
        // No match, or a place already given to another line, leaves the order in doubt. All
        // places are settled before anything is written, so a false return here leaves elements as
        // it was.
        if (place < 0 || places.contains(place))
            return false;
        places.append(place);
    }
    for (qsizetype k = 0; k < rewritten.size(); ++k) {
        // The places found above stay valid because each line is swapped one for one. The new form
        // comes from shown, which update must have filled beforehand.
        elements[places[k]] = shown.value(rewritten[k].second);
        narrowKeptEnds(places[k], 1, elements.size());
    }
    return true;
}

// Expects items and shown to be up to date already and the change to be the only list change,
// because change.index is used directly as an index into the finished items.
bool ShownLines::insertInPlace(const ListChange& change)
{
    QList<NativeVisibleElement> appearing;
    for (qsizetype k = 0; k < change.items.size(); ++k) {
        const auto& item = items[change.index + k];
        if (!item)
            continue;
        if (auto found = shown.constFind(*item); found != shown.cend())
            appearing.append(*found);
    }
    // The inserted entries are all hidden or no maps, so elements already stands as it should.
    if (appearing.isEmpty())
        return true;
    qsizetype place = 0;
    // Walks back over hidden lines and entries that are no maps to the nearest shown line. For an
    // insertion at 3 with items[2] hidden and items[1] shown at place 1 of elements, the new lines
    // go in at place 2. With no shown line before, they go to the front.
    for (qsizetype i = change.index - 1; i >= 0; --i) {
        if (!items[i])
            continue;
        const auto before = shown.constFind(*items[i]);
        if (before == shown.cend())
            continue;
        // Found by what it shows; two lines that show the same leave the place unsure.
        qsizetype at = -1;
        for (qsizetype e = 0; e < elements.size(); ++e) {
            if (elements[e].element.id() != before->element.id() || !(elements[e] == *before)
                || !sameShown(elements[e], *before))
                continue;
            if (at >= 0)
                return false;
            at = e;
        }
        if (at < 0)
            return false;
        place = at + 1;
        break;
    }
    narrowKeptEnds(place, 0, elements.size());
    // Opens the whole gap in one step and then fills it, so the lines behind move once however
    // many come in.
    elements.insert(place, appearing.size(), NativeVisibleElement());
    for (qsizetype k = 0; k < appearing.size(); ++k)
        elements[place + k] = std::move(appearing[k]);
    return true;
}

SharedResult<QList<NativeVisibleElement>> ShownLines::firstShown(const AutomergeDocument& doc, qsizetype count)
{
    auto list = NativeSharedScriptModel::elementList(doc);
    if (!list)
        return std::unexpected(list.error());
    auto length = doc.length(*list);
    if (!length)
        return std::unexpected(SharedModelError(length.error()));
    QList<NativeVisibleElement> first;
    // Each line read whole as the whole read reads it, so each reads as it will there.
    for (qint64 i = 0; i < *length && first.size() < count; ++i) {
        auto item = doc.get(*list, AutomergeProp(i));
        if (!item)
            return std::unexpected(SharedModelError(item.error()));
        const auto map = SharedAutomergeValues::objectOf(*item, AutomergeObjectType::Map);
        if (!map)
            continue;
        auto line = doc.tree(*map);
        if (!line)
            return std::unexpected(SharedModelError(line.error()));
        if (auto read = readLine(*line))
            first.append(std::move(*read));
    }
    return first;
}

SharedResult<void> ShownLines::rebuild(const AutomergeDocument& doc, const NativeObjectIdentityLookup& identity)
{
    // Every line is read, so the list is read whole in one crossing into the engine.
    auto tree = NativeSharedScriptModel::elementsTree(doc);
    // Returns before any member is assigned, so a failed read leaves the previous lines standing.
    if (!tree)
        return std::unexpected(tree.error());
    const QList<AutomergeTree>& lines = tree->items;
    QList<std::optional<NativeObjectIdentity>> named;
    named.reserve(lines.size());
    bool complete = true;
    for (const AutomergeTree& line : lines) {
        if (!line.is(AutomergeObjectType::Map)) {
            // A placeholder keeps named parallel to lines; the loops below rely on the same index
            // meaning the same entry in both.
            named.append(std::nullopt);
            continue;
        }
        auto found = identity ? identity(line.object()->id) : std::nullopt;
        // One map without an identity is enough to give up following the list; entries that are no
        // maps need none.
        complete = complete && found.has_value();
        named.append(found);
    }
    if (!complete) {
        // Without identities no later patch could be matched to a line, so only the readable lines
        // are kept. Setting uncached makes update report a mismatch and keepIds return null until
        // a rebuild finds every identity.
        keptEnds.reset();
        elements.clear();
        for (const AutomergeTree& line : lines) {
            if (auto read = readLine(line))
                elements.append(std::move(*read));
        }
        items.clear();
        listed.clear();
        shown.clear();
        idOf.reset();
        ids = NativeElementIds();
        uncached = true;
        return {};
    }
    uncached = false;
    idOf.emplace();
    idOf->reserve(lines.size());
    ids = NativeElementIds();
    // Counts every list entry, including those that are no maps and get no id below.
    ids.entries = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!named[i])
            continue;
        const std::optional<qint64> id = idIn(lines[i]);
        idOf->insert(*named[i], id);
        ids.add(id);
    }
    // Empties named, so this must come after the id loop above, which still reads it.
    items = std::move(named);
    listed = QSet<NativeObjectIdentity>();
    listed.reserve(items.size());
    for (const auto& item : items) {
        if (item)
            listed.insert(*item);
    }
    shown.clear();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items[i])
            continue;
        // A hidden line stays in items and listed without an entry in shown, so a later update can
        // make it appear.
        if (auto line = readLine(lines[i]))
            shown.insert(*items[i], std::move(*line));
    }
    recompute();
    return {};
}

std::expected<QSet<qint64>, ShownLinesError> ShownLines::update(const AutomergeDocument& doc, const PatchTouch& touch)
{
    const auto mismatch = [] { return std::unexpected(ShownLinesError(ShownLinesMismatch{})); };
    // Checked before anything is changed. The mismatches further down come after items, listed or
    // shown may already have been altered.
    if (touch.replaced || uncached)
        return mismatch();
    QHash<NativeObjectIdentity, AutomergeObjectId> touched = touch.lines;
    QSet<qint64> changed;
    // Lines that stayed in their places and only read differently: a keystroke's usual change.
    QList<std::pair<NativeVisibleElement, NativeObjectIdentity>> rewritten;
    bool rewrittenOnly = true;

    // Lines whose id is to be read: those that entered the list, and those whose id changed.
    QHash<NativeObjectIdentity, AutomergeObjectId> idsToRead;
    if (idOf)
        idsToRead = touch.ids;
    // Takes a line out of every record. Its id is uncounted before the idOf entry that holds it is
    // erased, and its element id is reported as changed if it was visible.
    const auto drop = [&](const std::optional<NativeObjectIdentity>& item) {
        if (!item)
            return;
        listed.remove(*item);
        if (idOf) {
            if (auto found = idOf->find(*item); found != idOf->end()) {
                ids.drop(*found);
                idOf->erase(found);
            }
        }
        if (auto found = shown.find(*item); found != shown.end()) {
            changed.insert(found->element.id());
            shown.erase(found);
        }
    };
    const auto enter = [&](const std::optional<NativeListItem>& item) {
        if (!item)
            return true;
        // An identity may stand in the list once; a second entry means these lines and the patches
        // disagree, and update gives up.
        if (listed.contains(item->identity))
            return false;
        listed.insert(item->identity);
        // Queues the line for the reading loop below, as it may have no patch of its own in
        // touch.lines.
        touched.insert(item->identity, item->object);
        if (idOf)
            idsToRead.insert(item->identity, item->object);
        return true;
    };

    // One insertion (a Return, a paste): the lines it brings that show go into place after the shown line
    // before them, instead of every line being placed again.
    const bool oneInsert = touch.listChanges.size() == 1 && touch.listChanges.first().kind == ListChange::Kind::Insert;
    QSet<NativeObjectIdentity> entering;
    for (const auto& change : touch.listChanges) {
        const qint64 count = items.size();
        switch (change.kind) {
        case ListChange::Kind::Insert: {
            // An index equal to the count appends at the end.
            if (change.index < 0 || change.index > count)
                return mismatch();
            QList<std::optional<NativeObjectIdentity>> inserted;
            inserted.reserve(change.items.size());
            for (const auto& item : change.items) {
                if (!enter(item))
                    return mismatch();
                inserted.append(item ? std::optional(item->identity) : std::nullopt);
                if (oneInsert && item)
                    entering.insert(item->identity);
            }
            items.insert(change.index, inserted.size(), std::nullopt);
            for (qsizetype k = 0; k < inserted.size(); ++k)
                items[change.index + k] = inserted[k];
            break;
        }
        case ListChange::Kind::Delete:
            // The range must lie within the list as it stands at this change: of 5 entries, index
            // 3 with length 2 passes and with length 3 does not.
            if (change.index < 0 || change.length < 0 || change.index + change.length > count)
                return mismatch();
            // The identities are dropped while their entries are still there to be read.
            for (qint64 k = change.index; k < change.index + change.length; ++k)
                drop(items[k]);
            items.remove(change.index, change.length);
            break;
        case ListChange::Kind::Put: {
            if (change.index < 0 || change.index >= count || change.items.size() != 1)
                return mismatch();
            // The old entry goes before the new one enters; if both have the same identity, enter
            // would otherwise find it listed and report a mismatch.
            drop(items[change.index]);
            const auto& item = change.items.first();
            items[change.index] = item ? std::optional(item->identity) : std::nullopt;
            if (!enter(item))
                return mismatch();
            break;
        }
        }
    }

    if (touched.size() > 1) {
        // A paste's new lines: their ids and texts in one crossing into the engine, which the reads
        // below find.
        QList<AutomergeObjectId> origins;
        QList<QList<AutomergeProp>> paths;
        for (auto it = touched.cbegin(); it != touched.cend(); ++it) {
            // Lines that left the list are not read again, and those known whole from their
            // patches need no read from the document.
            if (!listed.contains(it.key()) || touch.newLines.contains(it.value()))
                continue;
            origins.append(it.value());
            paths.append({u"text"_qs});
            // origins and paths run in parallel, so a line needing both fields is added twice.
            if (idOf && idsToRead.contains(it.key())) {
                origins.append(it.value());
                paths.append({u"id"_qs});
            }
        }
        if (!origins.isEmpty())
            doc.readAhead(origins, paths, true);
    }
    for (auto it = idsToRead.cbegin(); it != idsToRead.cend() && idOf; ++it) {
        // The line may have been touched and then deleted within the same change.
        if (!listed.contains(it.key()))
            continue;
        const auto known = touch.newLines.constFind(it.value());
        auto id = known != touch.newLines.cend()
            ? SharedResult<std::optional<qint64>>(SharedAutomergeValues::wholeNumber(known->values.value(u"id"_qs)))
            : idOfLine(doc, it.value());
        // A failed id read does not fail the update: the counts are given up whole, since partial
        // ones would be wrong, and the shown lines go on being updated.
        if (!id) {
            // Read again whole when an edit next asks for them.
            idOf.reset();
            ids = NativeElementIds();
            break;
        }
        // The old id is uncounted before the new one is added. When a line goes from id 7 to 9, 7
        // would otherwise stay counted.
        if (auto found = idOf->find(it.key()); found != idOf->end())
            ids.drop(*found);
        idOf->insert(it.key(), *id);
        ids.add(*id);
    }
    if (idOf)
        ids.entries = items.size();

    for (auto it = touched.cbegin(); it != touched.cend(); ++it) {
        if (!listed.contains(it.key()))
            continue;
        // A line this change brought is shown as its patches wrote it.
        const auto known = touch.newLines.constFind(it.value());
        auto line = known != touch.newLines.cend()
            ? SharedResult<std::optional<NativeVisibleElement>>(readLine(known->tree(it.value())))
            : readLine(doc, it.value());
        if (!line)
            return std::unexpected(ShownLinesError(line.error()));
        const auto current = shown.constFind(it.key());
        const bool had = current != shown.cend();
        // Hidden before and hidden now: nothing on screen changes.
        if (!had && !*line)
            continue;
        // A patch can touch a line without altering how it shows; such a line is neither reported
        // nor placed again.
        if (had && *line && sameShown(*current, **line))
            continue;
        // The old form is copied here, before shown is overwritten below, because rewriteInPlace
        // finds the line's place by it.
        if (had && *line)
            rewritten.append({*current, it.key()});
        else if (had || !entering.contains(it.key()))
            rewrittenOnly = false;
        // Both the old and the new element id are reported, so a line going from 7 to 9 yields
        // both. This has to precede the insert or remove below, which would invalidate current.
        if (had)
            changed.insert(current->element.id());
        if (*line) {
            changed.insert((*line)->element.id());
            shown.insert(it.key(), std::move(**line));
        } else {
            shown.remove(it.key());
        }
    }

    if (!touch.listChanges.isEmpty() || !changed.isEmpty()) {
        // Several list changes, or a single deletion or put, are not mended in place.
        const bool placed = touch.listChanges.isEmpty() || oneInsert;
        // Rewrites go first, because insertInPlace looks for the line before the insertion by its
        // new form. If either step fails, a half-mended elements does no harm: recompute makes it
        // anew from items and shown, which are complete by now.
        if (!placed || !rewrittenOnly || !rewriteInPlace(rewritten)
            || (oneInsert && !insertInPlace(touch.listChanges.first())))
            recompute();
    }
    return changed;
}

const NativeElementIds* ShownLines::keepIds(const AutomergeDocument& doc)
{
    if (uncached)
        return nullptr;
    // While update keeps idOf going, the counts are current and nothing is read.
    if (idOf)
        return &ids;
    auto value = doc.get(AutomergeObjectId::root(), u"elements"_qs);
    if (!value)
        return nullptr;
    const auto list = SharedAutomergeValues::objectOf(*value, AutomergeObjectType::List);
    // An entry that is no list agrees with these lines only when they list nothing.
    if (!list)
        return items.isEmpty() ? &ids : nullptr;
    // One crossing for the whole list; the entries must be the ones these lines list, in their places.
    auto read = doc.itemFields(*list, {u"id"_qs});
    if (!read || read->size() != items.size())
        return nullptr;
    QHash<NativeObjectIdentity, std::optional<qint64>> found;
    found.reserve(items.size());
    NativeElementIds counted;
    counted.entries = items.size();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const AutomergeDocument::ItemFields& item = (*read)[i];
        const bool isMap = SharedAutomergeValues::objectOf(item.item, AutomergeObjectType::Map).has_value();
        // Maps must stand exactly where items holds an identity; otherwise the document and these
        // lines are out of step, and ids from one would be credited to the other.
        if (isMap != items[i].has_value())
            return nullptr;
        if (!items[i])
            continue;
        std::optional<qint64> id;
        if (item.fields && !item.fields->isEmpty())
            id = SharedAutomergeValues::wholeNumber(item.fields->first());
        // A line without a usable id is still recorded, with none, so that idOf covers every
        // listed line.
        found.insert(*items[i], id);
        counted.add(id);
    }
    // Stored only once every entry has matched, so an early return leaves idOf unset and the next
    // call tries again.
    idOf = std::move(found);
    ids = std::move(counted);
    return &ids;
}
