/*
 * Groups the script's scene headings by normalised location and reports the groups that hold more
 * than one spelling. One pass over the elements gathers heading ids and distinct spellings per
 * key; a second turns the groups into insights, which are then sorted by id. The identifiers
 * depend on the key alone, so an insight keeps its id when headings are added or moved.
 */
#include "layout/scriptassist/NativeIntelligenceInsights.h"

#include "layout/scriptassist/NativeIntelligence.h"
#include "layout/scriptassist/ScriptAssistText.h"
#include "model/ScreenplayElement.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

QString NativeIntelligenceInsight::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::DuplicateLocation:
        return QStringLiteral("duplicate-location");
    }
    return {};
}

namespace NativeIntelligenceInsights {

QList<NativeIntelligenceInsight> duplicateLocations(const QList<ScreenplayElement>& elements)
{
    struct Seen {
        QList<qint64> ids;
        QStringList spellings;
    };
    // The hash has no dependable order, so this list fixes the order in which the groups are
    // visited.
    QStringList keys; // first-seen order
    QHash<QString, Seen> seen;
    for (const ScreenplayElement& element : elements) {
        if (element.type() != ElementType::Scene || element.omitted().value_or(false))
            continue;
        const NativeSceneHeadingParts parts = NativeIntelligence::sceneHeadingParts(element.text());
        // Text without a recognised intro is not taken as naming a place.
        if (!parts.intro || !parts.location)
            continue;
        const QString key = NativeIntelligence::normalizeLocation(*parts.location);
        // A location made up of punctuation normalises to nothing and would group unrelated
        // headings.
        if (key.isEmpty())
            continue;
        auto found = seen.find(key);
        if (found == seen.end()) {
            keys.append(key);
            found = seen.insert(key, {});
        }
        found->ids.append(element.id());
        // Locations arrive in upper case, so "Co-op" and "CO-OP" are one spelling, while "CO-OP"
        // and "CO OP" are two.
        if (!found->spellings.contains(*parts.location))
            found->spellings.append(*parts.location);
    }

    QList<NativeIntelligenceInsight> insights;
    for (const QString& key : keys) {
        const Seen& entry = seen[key];
        if (entry.spellings.size() < 2)
            continue;
        QStringList quoted;
        for (const QString& spelling : entry.spellings)
            quoted.append(u'"' + spelling + u'"');
        NativeIntelligenceInsight insight;
        insight.id = QStringLiteral("duplicate-location:") + key;
        insight.kind = NativeIntelligenceInsight::Kind::DuplicateLocation;
        insight.elementIDs = entry.ids;
        insight.title = QStringLiteral("Same location, two spellings");
        insight.detail = QStringLiteral("Written as ") + quoted.join(QStringLiteral(" and "))
            + QStringLiteral(". A schedule would read these as separate locations.");
        insights.append(insight);
    }
    // The ids share one prefix, so comparing them orders the insights by key.
    std::stable_sort(insights.begin(), insights.end(),
                     [](const auto& a, const auto& b) { return ScriptAssistText::codePointLess(a.id, b.id); });
    return insights;
}

} // namespace NativeIntelligenceInsights
