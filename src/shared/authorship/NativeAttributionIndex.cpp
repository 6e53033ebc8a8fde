#include "shared/authorship/NativeAttributionIndex.h"

#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeForms.h"
#include "shared/authorship/NativeAttribution.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedText.h"
#include "shared/model/SharedAutomergeValues.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using SharedAutomergeValues::objectOf;
using SharedAutomergeValues::wholeNumber;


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

void NativeAttributionIndex::walk(const AutomergeDocument& doc)
{
    ++m_stats.listWalks;
    QHash<qint64, Line> lines;
    QHash<qint64, Line> hidden;
    auto items = NativeSharedScriptModel::elementLines(doc);
    for (const auto& map : items.value_or(QList<std::optional<AutomergeObjectId>>())) {
        if (!map)
            continue;
        auto entries = doc.entries(*map);
        if (!entries)
            continue;
        const auto id = wholeNumber(entries->value(QStringLiteral("id")));
        if (!id || lines.contains(*id))
            continue;
        const auto text = objectOf(entries->value(QStringLiteral("text")), AutomergeObjectType::Text);
        bool isHidden = false;
        if (const auto* mark = std::get_if<QString>(&(*entries)[QStringLiteral("deletedAs")])) {
            const QString body = text ? doc.text(*text).value_or(QString()) : QString();
            isHidden = sameUnits(*mark, body);
        }
        if (isHidden) {
            if (!hidden.contains(*id))
                hidden.insert(*id, {*map, text});
        } else {
            lines.insert(*id, {*map, text});
        }
    }
    // A line only hidden still has its writers.
    for (auto it = hidden.cbegin(); it != hidden.cend(); ++it) {
        if (!lines.contains(it.key()))
            lines.insert(it.key(), it.value());
    }
    m_lines = std::move(lines);
    m_walked = true;
}

std::optional<NativeAttributionIndex::Line> NativeAttributionIndex::line(const AutomergeDocument& doc, qint64 elementId)
{
    if (m_lines) {
        if (auto found = m_lines->find(elementId); found != m_lines->end()) {
            auto value = doc.get(found->map, QStringLiteral("text"));
            found->text = value ? objectOf(*value, AutomergeObjectType::Text) : std::nullopt;
            return *found;
        }
        if (m_walked)
            return std::nullopt;
    }
    walk(doc);
    return m_lines->value(elementId, Line{});
}

QString NativeAttributionIndex::actorAt(const AutomergeDocument& doc, const AutomergeObjectId& text, qint64 position)
{
    ++m_stats.cursorReads;
    auto cursor = doc.cursor(text, position);
    if (!cursor)
        return {};
    QStringView form = cursor->text();
    if (form.startsWith(u'-'))
        form = form.sliced(1);
    const auto name = AutomergeForms::operationName(form);
    return name ? QString::fromLatin1(name->actor.toHex()) : QString();
}

const NativeAttributionIndex::Cached* NativeAttributionIndex::read(const AutomergeDocument& doc, qint64 elementId)
{
    const auto found = line(doc, elementId);
    if (!found || found->map.isNull() || !found->text)
        return nullptr;
    auto body = doc.text(*found->text);
    if (!body)
        return nullptr;
    if (auto cached = m_cache.constFind(elementId);
        cached != m_cache.cend() && cached->text == *found->text && sameUnits(cached->body, *body))
        return &*cached;
    ++m_stats.lineReads;
    Cached fresh{*found->text, *body, {}, std::nullopt, -1};
    fresh.actors.reserve(body->size());
    for (qint64 i = 0; i < body->size(); ++i)
        fresh.actors.append(actorAt(doc, *found->text, i));
    return &*m_cache.insert(elementId, std::move(fresh));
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
        const auto author = m_authors.constFind(cached.actors[i]);
        const std::optional<QString> user = author == m_authors.cend() ? std::nullopt : std::optional<QString>(*author);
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
    QList<NativeAuthorShare> totals;
    for (qint64 id : elementIds) {
        for (const auto& run : runs(doc, id)) {
            auto found = std::find_if(totals.begin(), totals.end(),
                                      [&](const NativeAuthorShare& share) { return share.userId == run.userId; });
            if (found == totals.end())
                totals.append({run.userId, run.to - run.from});
            else
                found->units += run.to - run.from;
        }
    }
    std::stable_sort(totals.begin(), totals.end(), [](const NativeAuthorShare& a, const NativeAuthorShare& b) {
        if (a.units != b.units)
            return a.units > b.units;
        if (a.userId.has_value() != b.userId.has_value())
            return a.userId.has_value();
        return a.userId && *a.userId < *b.userId;
    });
    return totals;
}
