#include "shared/authorship/NativeAttributionIndex.h"

#include "automerge/AutomergeDocument.h"
#include "shared/model/SharedAutomergeValues.h"
#include "shared/model/SharedText.h"

#include <algorithm>

namespace {

using SharedAutomergeValues::objectOf;

// Larger first; a named user before the unnamed; named users by their code units.
template <typename Entry>
void shareOrder(QList<Entry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.value != b.value)
            return a.value > b.value;
        if (a.userId.has_value() != b.userId.has_value())
            return a.userId.has_value();
        return a.userId && QStringView(*a.userId).compare(QStringView(*b.userId), Qt::CaseSensitive) < 0;
    });
}

struct Tally {
    std::optional<QString> userId;
    qint64 value = 0;
};

// Two ids name one object when they are equal or their copy-independent identities are.
bool sameObject(const AutomergeObjectId& a, const AutomergeObjectId& b)
{
    return a == b || a.identity() == b.identity();
}

} // namespace

NativeAttributionIndex::NativeAttributionIndex(QHash<QString, QString> authors) : m_authors(std::move(authors)) {}

void NativeAttributionIndex::setClaims(const QList<NativeActorClaim>& claims)
{
    auto authors = NativeAttribution::authors(claims);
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
        if (patch.path.isEmpty() && patch.action == AutomergePatch::Action::Put && key && *key == u"elements") {
            m_lines.reset();
        } else if (patch.path.size() == 1 && patch.action == AutomergePatch::Action::Insert) {
            const auto* step = std::get_if<QString>(&patch.path.first().prop);
            if (step && *step == u"elements")
                m_walked = false;
        }
    }
}

std::optional<NativeAttribution::StoredLine> NativeAttributionIndex::line(const AutomergeDocument& doc, qint64 elementId)
{
    if (!m_lines || (!m_lines->contains(elementId) && !m_walked)) {
        ++m_stats.listWalks;
        m_lines = NativeAttribution::linesById(doc, NativeAttribution::storedLineIds(doc));
        m_walked = true;
    }
    const auto found = m_lines->find(elementId);
    if (found == m_lines->end())
        return std::nullopt;
    auto value = doc.get(found->map, QStringLiteral("text"));
    found->text = value ? objectOf(*value, AutomergeObjectType::Text) : std::nullopt;
    return *found;
}

void NativeAttributionIndex::prefetch(const AutomergeDocument& doc, const QList<qint64>& elementIds)
{
    if (!m_lines)
        return;
    // Each line's text read from its map, as the reads that follow read it.
    QList<AutomergeObjectId> maps;
    QList<QList<AutomergeProp>> paths;
    for (qint64 id : elementIds) {
        const auto found = m_lines->constFind(id);
        if (found != m_lines->cend()) {
            maps.append(found->map);
            paths.append({QStringLiteral("text")});
        }
    }
    if (paths.size() > 1)
        doc.readAhead(maps, paths, true);
}

const NativeAttributionIndex::Cached* NativeAttributionIndex::read(const AutomergeDocument& doc, qint64 elementId)
{
    const auto found = line(doc, elementId);
    if (!found || !found->text)
        return nullptr;
    auto body = doc.text(*found->text);
    if (!body)
        return nullptr;
    if (auto cached = m_cache.constFind(elementId);
        cached != m_cache.cend() && sameObject(cached->text, *found->text) && sameUnits(cached->body, *body))
        return &*cached;
    ++m_stats.lineReads;
    Cached fresh{*found->text, *body, {}, {}, std::nullopt, -1};
    fresh.actors.reserve(body->size());
    fresh.counters.reserve(body->size());
    // One cursor per code unit, fetched in one crossing into the engine.
    m_stats.cursorReads += body->size();
    const auto cursors = doc.cursors(*found->text, 0, body->size());
    for (qint64 i = 0; i < body->size(); ++i) {
        const auto op = cursors ? NativeAttribution::cursorOp(cursors->at(i).text()) : std::nullopt;
        fresh.actors.append(op ? op->actor : QString());
        fresh.counters.append(op ? op->counter : -1);
    }
    return &*m_cache.insert(elementId, std::move(fresh));
}

std::optional<QString> NativeAttributionIndex::userOf(const QString& actor) const
{
    const auto author = m_authors.constFind(actor);
    return author == m_authors.cend() ? std::nullopt : std::optional<QString>(*author);
}

QList<NativeAuthorRun> NativeAttributionIndex::runs(const AutomergeDocument& doc, qint64 elementId)
{
    if (!read(doc, elementId))
        return {};
    Cached& cached = m_cache[elementId];
    if (cached.runs && cached.runsVersion == m_authorsVersion)
        return *cached.runs;
    QList<NativeAuthorRun> found;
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

QList<NativeAuthorShare> NativeAttributionIndex::shares(const AutomergeDocument& doc, const QList<qint64>& elementIds)
{
    prefetch(doc, elementIds);
    QList<Tally> totals;
    for (qint64 id : elementIds) {
        for (const auto& run : runs(doc, id)) {
            auto found = std::find_if(totals.begin(), totals.end(), [&](const Tally& t) { return t.userId == run.userId; });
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

QList<std::optional<QString>> NativeAttributionIndex::lastAuthors(const AutomergeDocument& doc, qint64 elementId)
{
    const Cached* cached = read(doc, elementId);
    if (!cached)
        return {};
    QList<Tally> newest;
    for (qint64 i = 0; i < cached->actors.size(); ++i) {
        const auto user = userOf(cached->actors[i]);
        const qint64 counter = cached->counters.value(i, -1);
        auto found = std::find_if(newest.begin(), newest.end(), [&](const Tally& t) { return t.userId == user; });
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
