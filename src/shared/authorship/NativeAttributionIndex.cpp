/*
 * Answers who wrote each code unit of a line by caching, per element id, the actor and counter of
 * the operation behind every unit, and turning actors into users only when asked. A request first
 * goes through catchUp, which drops from m_current the lines that changes may have touched; read
 * then answers from the cache, or checks the line's text and rebuilds its record from the saved
 * copy or from cursors. Runs, shares and last authors are all computed from these records. Because
 * records hold actors and not users, new claims make only the runs stale, which m_authorsVersion
 * tells.
 */
#include "shared/authorship/NativeAttributionIndex.h"

#include "automerge/AutomergeDocument.h"
#include "shared/authorship/NativeChangeOps.h"
#include "shared/model/SharedAutomergeValues.h"
#include "shared/model/SharedText.h"

#include <algorithm>

namespace {

using SharedAutomergeValues::objectOf;

// Larger first; a named user before the unnamed; named users by their code units.
template<typename Entry> void shareOrder(QList<Entry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.value != b.value)
            return a.value > b.value;
        if (a.userId.has_value() != b.userId.has_value())
            return a.userId.has_value();
        return a.userId && QStringView(*a.userId).compare(QStringView(*b.userId), Qt::CaseSensitive) < 0;
    });
}

// The value is a number of units in shares and the highest counter in lastAuthors, so one ordering
// serves both.
struct Tally {
    std::optional<QString> userId;
    qint64 value = 0;
};

// Changes since the lines were last checked beyond which they are all checked again instead.
constexpr qsizetype changesCeiling = 4 * 1024 * 1024;

// Two ids name one object when they are equal or their copy-independent identities are.
bool sameObject(const AutomergeObjectId& a, const AutomergeObjectId& b)
{
    return a == b || a.identity() == b.identity();
}

} // namespace

NativeAttributionIndex::NativeAttributionIndex(QHash<QString, QString> authors)
    : m_authors(std::move(authors))
{}

void NativeAttributionIndex::setClaims(const QList<NativeActorClaim>& claims)
{
    auto authors = NativeAttribution::authors(claims);
    // An equal map leaves the version alone, so cached runs are not computed again for claims that
    // change nothing.
    if (authors == m_authors)
        return;
    m_authors = std::move(authors);
    ++m_authorsVersion;
}

void NativeAttributionIndex::apply(const std::optional<QList<AutomergePatch>>& patches)
{
    if (!patches) {
        m_lines.reset();
        return;
    }
    for (const auto& patch : *patches) {
        const auto* key = std::get_if<QString>(&patch.prop);
        // A new "elements" list makes every known line map useless, so the whole index of lines
        // goes.
        if (patch.path.isEmpty() && patch.action == AutomergePatch::Action::Put && key && *key == u"elements") {
            m_lines.reset();
        } else if (patch.path.size() == 1 && patch.action == AutomergePatch::Action::Insert) {
            // An insertion into the list leaves the known lines usable; clearing m_walked only
            // allows another walk once an id is not found. Text edits lie deeper in the path and
            // change nothing here.
            const auto* step = std::get_if<QString>(&patch.path.first().prop);
            if (step && *step == u"elements")
                m_walked = false;
        }
    }
}

QList<NativeAttribution::StoredLine> NativeAttributionIndex::walk(AutomergeDocument& doc)
{
    const NativeDocumentOps::Document* copy = savedCopy(doc, true);
    if (!copy || !copy->items)
        return NativeAttribution::storedLineIds(doc);
    // The same lines as the library's list gives: every item that is a map, with its id.
    QList<NativeAttribution::StoredLine> lines;
    lines.reserve(copy->items->size());
    for (qsizetype i = 0; i < copy->items->size(); ++i) {
        const NativeDocumentOps::ListItem& item = copy->items->at(i);
        // Entries that are not maps are skipped, but `i` still counts them, so a line's place is
        // its place in the full list.
        const auto map = item.map ? AutomergeObjectId::fromText(*item.map) : std::nullopt;
        if (!map)
            continue;
        lines.append({*map, std::nullopt, NativeAttribution::lineId(item.field), i});
    }
    return lines;
}

std::optional<NativeAttribution::StoredLine> NativeAttributionIndex::line(AutomergeDocument& doc, qint64 elementId)
{
    // A missing id costs a walk only if lines were inserted since the last one; otherwise repeated
    // requests for an unknown id are answered from the index.
    if (!m_lines || (!m_lines->contains(elementId) && !m_walked)) {
        ++m_stats.listWalks;
        m_lines = NativeAttribution::linesById(doc, walk(doc));
        m_walked = true;
        m_current.clear(); // an id may now name another line
    }
    const auto found = m_lines->find(elementId);
    if (found == m_lines->end())
        return std::nullopt;
    // The text object is looked up on every call, since the walk leaves it out and the key may
    // have been given another object since.
    auto value = doc.get(found->map, QStringLiteral("text"));
    found->text = value ? objectOf(*value, AutomergeObjectType::Text) : std::nullopt;
    return *found;
}

const NativeDocumentOps::Document* NativeAttributionIndex::savedCopy(AutomergeDocument& doc, bool take)
{
    // A matching stamp with no copy means the attempt failed for this state, and it is not
    // repeated until the stamp changes.
    if (m_copyStamp == doc.stamp())
        return m_copy ? &*m_copy : nullptr;
    // A copy of an older state is dropped even when no new one is wanted.
    m_copy.reset();
    if (!take)
        return nullptr;
    m_copyStamp = doc.stamp();
    // Saving would close an open change.
    const auto pending = doc.pendingOperations();
    if (!pending || *pending != 0)
        return nullptr;
    const auto saved = doc.saveUncompressed();
    if (saved)
        m_copy = NativeDocumentOps::read(*saved, "elements", "id");
    return m_copy ? &*m_copy : nullptr;
}

bool NativeAttributionIndex::fillFromCopy(AutomergeDocument& doc, Cached& record)
{
    const NativeDocumentOps::Document* copy = savedCopy(doc, false);
    if (!copy)
        return false;
    const auto elements = copy->texts.constFind(record.text.text());
    if (elements == copy->texts.cend())
        return false;
    for (const NativeDocumentOps::Element& element : *elements) {
        const QString& actor = copy->actors.at(element.actor);
        // An element of two units, such as a surrogate pair, enters its actor and counter twice,
        // so that both lists can be indexed by position in `body`.
        for (quint32 unit = 0; unit < element.units; ++unit) {
            record.actors.append(actor);
            record.counters.append(qint64(element.counter));
        }
    }
    // A different length means the copy does not match the text read, and the lists are emptied so
    // that the cursor path can append from the start.
    if (record.actors.size() == record.body.size())
        return true;
    record.actors.clear();
    record.counters.clear();
    return false;
}

void NativeAttributionIndex::catchUp(AutomergeDocument& doc)
{
    const quint64 stamp = doc.stamp();
    if (stamp == m_stamp)
        return;
    // Heads are read only while no change is open: reading them would close it.
    std::optional<AutomergeHeads> heads;
    if (const auto pending = doc.pendingOperations(); pending && *pending == 0) {
        if (auto now = doc.heads())
            heads = std::move(*now);
    }
    // None means it is unknown what changed, and every line must be checked again; an empty set
    // means nothing did, and all current lines stay.
    std::optional<QSet<QString>> touched;
    if (heads && m_heads) {
        if (*heads == *m_heads) {
            touched.emplace();
        } else if (const auto since = doc.encodeChangesSince(*m_heads); since && since->size() <= changesCeiling) {
            touched = NativeChangeOps::touchedObjects(*since);
        }
    }
    if (!touched || !m_lines) {
        m_current.clear();
    } else if (!touched->isEmpty()) {
        for (auto it = m_current.begin(); it != m_current.end();) {
            const auto found = m_lines->constFind(*it);
            const auto cached = m_cache.constFind(*it);
            // The map is tested for a "text" or other key set anew, the text object for edits
            // inside it. A line missing from the index or the cache cannot be vouched for and is
            // dropped too.
            const bool untouched = found != m_lines->cend() && cached != m_cache.cend()
                && !touched->contains(found->map.text()) && !touched->contains(cached->text.text());
            it = untouched ? std::next(it) : m_current.erase(it);
        }
    }
    // Stored even when none: after a catch-up during an open change, the next one has no heads to
    // compare with and rechecks every line.
    m_heads = std::move(heads);
    m_stamp = stamp;
}

void NativeAttributionIndex::prefetch(AutomergeDocument& doc, const QList<qint64>& elementIds)
{
    catchUp(doc);
    if (!m_lines)
        return;
    // Each line's text read from its map, as the reads that follow read it.
    QList<qint64> unsure;
    QList<AutomergeObjectId> maps;
    QList<QList<AutomergeProp>> paths;
    for (qint64 id : elementIds) {
        if (m_current.contains(id))
            continue;
        const auto found = m_lines->constFind(id);
        if (found != m_lines->cend()) {
            unsure.append(id);
            maps.append(found->map);
            paths.append({QStringLiteral("text")});
        }
    }
    // A single line gains nothing from a joint read.
    if (paths.size() > 1)
        doc.readAhead(maps, paths, true);
    if (savedCopy(doc, false))
        return;
    // The units that the reads to come will look up afresh, from the answers just kept.
    qint64 fresh = 0;
    // Stops as soon as the limit is reached: with fresh lines of 400, 350 and 300 units the sum
    // goes 400, 750, 1050, and the copy is taken without looking at further lines.
    for (qsizetype i = 0; i < unsure.size() && fresh < savedCopyUnits; ++i) {
        const auto value = doc.get(maps[i], QStringLiteral("text"));
        const auto text = value ? objectOf(*value, AutomergeObjectType::Text) : std::nullopt;
        if (!text)
            continue;
        const auto body = doc.text(*text);
        if (!body)
            continue;
        const auto cached = m_cache.constFind(unsure[i]);
        if (cached == m_cache.cend() || !sameObject(cached->text, *text) || !sameUnits(cached->body, *body))
            fresh += body->size();
    }
    if (fresh >= savedCopyUnits)
        savedCopy(doc, true);
}

const NativeAttributionIndex::Cached* NativeAttributionIndex::read(AutomergeDocument& doc, qint64 elementId)
{
    catchUp(doc);
    if (m_current.contains(elementId)) {
        if (const auto cached = m_cache.constFind(elementId); cached != m_cache.cend())
            return &*cached;
    }
    const auto found = line(doc, elementId);
    if (!found || !found->text)
        return nullptr;
    auto body = doc.text(*found->text);
    if (!body)
        return nullptr;
    // A line that left m_current may still have the same text, as after a change to its type; its
    // record is then marked current again without tracing any unit.
    if (auto cached = m_cache.constFind(elementId);
        cached != m_cache.cend() && sameObject(cached->text, *found->text) && sameUnits(cached->body, *body)) {
        m_current.insert(elementId);
        return &*cached;
    }
    ++m_stats.lineReads;
    Cached fresh{*found->text, *body, {}, {}, std::nullopt, -1};
    fresh.actors.reserve(body->size());
    fresh.counters.reserve(body->size());
    // One operation per code unit: from the saved copy when there is one, else from the document's
    // cursors, fetched in one crossing into the engine.
    m_stats.cursorReads += body->size();
    if (!fillFromCopy(doc, fresh)) {
        const auto cursors = doc.cursors(*found->text, 0, body->size());
        // When the cursors cannot be had, every unit still gets an entry, with an empty actor and
        // counter -1, so the lists stay as long as the text.
        for (qint64 i = 0; i < body->size(); ++i) {
            const auto op = cursors ? NativeAttribution::cursorOp(cursors->at(i).text()) : std::nullopt;
            fresh.actors.append(op ? op->actor : QString());
            fresh.counters.append(op ? op->counter : -1);
        }
    }
    m_current.insert(elementId);
    // The pointer is good only until m_cache next changes, so callers must finish with it before
    // reading another line.
    return &*m_cache.insert(elementId, std::move(fresh));
}

std::optional<QString> NativeAttributionIndex::userOf(const QString& actor) const
{
    const auto author = m_authors.constFind(actor);
    return author == m_authors.cend() ? std::nullopt : std::optional<QString>(*author);
}

QList<NativeAuthorRun> NativeAttributionIndex::runs(AutomergeDocument& doc, qint64 elementId)
{
    if (!read(doc, elementId))
        return {};
    Cached& cached = m_cache[elementId];
    if (cached.runs && cached.runsVersion == m_authorsVersion)
        return *cached.runs;
    QList<NativeAuthorRun> found;
    // Runs are half-open and join neighbouring units by user, not by actor: three units by actors
    // a, a and b, both of one user, give the single run 0 to 3. Neighbouring units without a user
    // join likewise.
    for (qint64 i = 0; i < cached.actors.size(); ++i) {
        const auto user = userOf(cached.actors[i]);
        if (!found.isEmpty() && found.last().userId == user)
            found.last().to = i + 1;
        else
            found.append({i, i + 1, user});
    }
    cached.runs = found;
    cached.runsVersion = m_authorsVersion;
    return found;
}

QList<NativeAuthorShare> NativeAttributionIndex::shares(AutomergeDocument& doc, const QList<qint64>& elementIds)
{
    prefetch(doc, elementIds);
    QList<Tally> totals;
    for (qint64 id : elementIds) {
        for (const auto& run : runs(doc, id)) {
            auto found =
                std::find_if(totals.begin(), totals.end(), [&](const Tally& t) { return t.userId == run.userId; });
            // Run lengths add up over all lines: runs 0 to 5 and 8 to 10 of one user make 7 units.
            if (found == totals.end())
                totals.append({run.userId, run.to - run.from});
            else
                found->value += run.to - run.from;
        }
    }
    shareOrder(totals);
    QList<NativeAuthorShare> shares;
    shares.reserve(totals.size());
    for (const Tally& t : totals)
        shares.append({t.userId, t.value});
    return shares;
}

QList<std::optional<QString>> NativeAttributionIndex::lastAuthors(AutomergeDocument& doc, qint64 elementId)
{
    const Cached* cached = read(doc, elementId);
    if (!cached)
        return {};
    QList<Tally> newest;
    for (qint64 i = 0; i < cached->actors.size(); ++i) {
        const auto user = userOf(cached->actors[i]);
        const qint64 counter = cached->counters.value(i, -1);
        auto found = std::find_if(newest.begin(), newest.end(), [&](const Tally& t) { return t.userId == user; });
        // Keeps each user's highest counter, as later operations carry higher ones than those they
        // follow. With counters 4 and 9 for one user and 7 for another, the first is listed first;
        // a user with unknown counters only stays at -1 and comes last.
        if (found == newest.end())
            newest.append({user, counter});
        else
            found->value = std::max(found->value, counter);
    }
    shareOrder(newest);
    QList<std::optional<QString>> authors;
    authors.reserve(newest.size());
    for (const Tally& t : newest)
        authors.append(t.userId);
    return authors;
}
