/*
 * Turns a script's elements into the ordered findings list, and reduces notes to text keys by
 * which two runs are compared as sets. structural() merges audit issues that share code and
 * message, adds duplicate-location insights on request, and then sorts everything once.
 * compareRuns() depends on findingKey() giving equal text for equal notes, whatever order their
 * concerns and ids arrive in. The functions work on their arguments alone and keep no state
 * between calls.
 */
#include "analysis/NativeAnalysisFinding.h"

#include "layout/scriptassist/NativeIntelligenceInsights.h"
#include "model/ScreenplayElement.h"
#include "platform/TextCase.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace NativeAnalysis {

QString rawValue(Group group)
{
    return group == Group::format ? u"Format"_s : u"Continuity"_s;
}

QString rawValue(FindingState state)
{
    switch (state) {
    case FindingState::open:
        return u"open"_s;
    case FindingState::working:
        return u"working"_s;
    case FindingState::done:
        return u"done"_s;
    case FindingState::dismissed:
        return u"dismissed"_s;
    }
    return {};
}

// Inverse of rawValue(): the match is exact and case-sensitive, so "Done" or an unknown word gives
// nullopt instead of a default state.
std::optional<FindingState> findingStateFromRawValue(const QString& raw)
{
    for (FindingState state : allFindingStates)
        if (rawValue(state) == raw)
            return state;
    return std::nullopt;
}

// "Scene 12: no heading!" becomes "scene-12-no-heading-" in the loop, then loses its last "-".
// Finding ids are built from slugs, so a change here changes those ids.
QString slug(const QString& text)
{
    const QString lower = TextCase::lower(text);
    QString out;
    out.reserve(lower.size());
    bool inRun = false;
    for (const QChar c : lower) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            out.append(c);
            inRun = false;
        } else if (!inRun) {
            out.append(u'-');
            inRun = true;
        }
    }
    // The loop never writes two "-" in a row, so removing one at each end is enough. Text without
    // a single a-z or 0-9 ends up empty.
    if (out.startsWith(u'-'))
        out.remove(0, 1);
    if (out.endsWith(u'-'))
        out.chop(1);
    return out.left(48);
}

namespace {

QString upperFirst(const QString& text)
{
    if (text.isEmpty())
        return text;
    // The first character as the reader sees it may be a surrogate pair.
    const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return TextCase::upper(text.left(first)) + text.mid(first);
}

} // namespace

QList<Finding> structural(const QList<ScreenplayElement>& elements, bool continuity)
{
    // With duplicate ids the first place wins, since the sort below wants the earliest position.
    QHash<qint64, qsizetype> position;
    position.reserve(elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i)
        if (!position.contains(elements[i].id()))
            position.insert(elements[i].id(), i);

    struct IssueGroup {
        QString code;
        QString message;
        Severity severity;
        QList<qint64> ids;
    };
    QList<IssueGroup> groups;
    // Holds indexes into `groups`, not pointers, because appending may move the groups. The list
    // itself keeps the order in which issues were first met.
    QHash<QString, qsizetype> groupIndex;
    for (const AuditIssue& issue : audit(elements)) {
        // The line break keeps the two parts apart: "ab" with "c" and "a" with "bc" stay different
        // keys.
        const QString key = issue.code + u'\n' + issue.message;
        auto found = groupIndex.constFind(key);
        if (found == groupIndex.constEnd()) {
            groupIndex.insert(key, groups.size());
            groups.append({issue.code, issue.message, issue.severity, {issue.elementID}});
        } else {
            groups[*found].ids.append(issue.elementID);
        }
    }

    QList<Finding> findings;
    findings.reserve(groups.size());
    const QHash<QString, QString>& labels = issueLabels();
    for (const IssueGroup& group : groups) {
        const QString places =
            group.ids.size() == 1 ? u"Found in 1 place"_s : u"Found in %1 places"_s.arg(group.ids.size());
        // The message brings its own closing punctuation: "missing heading." with three ids reads
        // "Missing heading. Found in 3 places." A code without a label serves as its own title.
        findings.append({u"format:"_s + group.code + u':' + slug(group.message), group.ids, Group::format,
                         group.severity, labels.value(group.code, group.code),
                         upperFirst(group.message) + u' ' + places + u'.'});
    }
    if (continuity) {
        for (const NativeIntelligenceInsight& insight : NativeIntelligenceInsights::duplicateLocations(elements)) {
            if (insight.elementIDs.isEmpty())
                continue;
            findings.append(
                {insight.id, insight.elementIDs, Group::continuity, Severity::note, insight.title, insight.detail});
        }
    }

    // A finding whose ids are all unknown to the script gets the largest number and so sorts after
    // the placed ones.
    auto earliest = [&position](const Finding& finding) {
        qint64 best = std::numeric_limits<qint64>::max();
        for (qint64 id : finding.elementIDs) {
            auto found = position.constFind(id);
            if (found != position.constEnd())
                best = std::min<qint64>(best, *found);
        }
        return best;
    };
    // Order follows the declaration order of the enums, so reordering Severity or Group reorders
    // the panel. Position counts only within one severity and group.
    std::stable_sort(findings.begin(), findings.end(), [&earliest](const Finding& a, const Finding& b) {
        if (a.severity != b.severity)
            return a.severity < b.severity;
        if (a.group != b.group)
            return a.group < b.group;
        const qint64 pa = earliest(a), pb = earliest(b);
        if (pa != pb)
            return pa < pb;
        // QString compares UTF-16 units; code-point order differs only above the surrogates.
        return a.id.toUcs4() < b.id.toUcs4();
    });
    return findings;
}

// Concerns {tone, pace} with ids {10, 9} give "pace+tone|9,10". Ids are sorted as numbers before
// they become text, and repeated entries are kept.
QString findingKey(const QStringList& concerns, const QList<qint64>& elementIDs)
{
    QStringList sortedConcerns = concerns;
    std::sort(sortedConcerns.begin(), sortedConcerns.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    QList<qint64> ids = elementIDs;
    std::sort(ids.begin(), ids.end());
    QStringList idTexts;
    idTexts.reserve(ids.size());
    for (qint64 id : ids)
        idTexts.append(QString::number(id));
    return sortedConcerns.join(u'+') + u'|' + idTexts.join(u',');
}

// Each run is reduced to a set first, so notes with the same key count once. Current {a, a, b}
// against previous {b, c} gives one new, one still here, and "c" gone.
RunComparison compareRuns(const QList<KeyedFinding>& current, const QList<KeyedFinding>& previous)
{
    auto keys = [](const QList<KeyedFinding>& run) {
        QSet<QString> set;
        for (const KeyedFinding& finding : run)
            set.insert(findingKey(finding.concerns, finding.elementIDs));
        return set;
    };
    const QSet<QString> now = keys(current), before = keys(previous);
    RunComparison comparison;
    for (const QString& key : now) {
        if (before.contains(key))
            ++comparison.stillHere;
        else
            ++comparison.newCount;
    }
    for (const QString& key : before)
        if (!now.contains(key))
            comparison.gone.append(key);
    // QSet iterates in no fixed order; without the sort equal comparisons could differ in `gone`.
    std::sort(comparison.gone.begin(), comparison.gone.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return comparison;
}

} // namespace NativeAnalysis
