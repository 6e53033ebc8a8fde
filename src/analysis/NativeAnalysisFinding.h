#pragma once

#include "analysis/NativeAnalysisAudit.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ScreenplayElement;

// The findings the analysis panel lists, the writer's triage states of service notes, the stable key that
// follows a note from one read to the next, and the comparison of two reads. All pure.
namespace NativeAnalysis {

enum class Group {
    format,
    continuity
};
QString rawValue(Group group); // "Format", "Continuity"

struct Finding {
    QString id;
    QList<qint64> elementIDs;
    Group group = Group::format;
    Severity severity = Severity::warning;
    QString title;
    QString detail;

    friend bool operator==(const Finding&, const Finding&) = default;
};

enum class FindingState {
    open,
    working,
    done,
    dismissed
};
inline constexpr FindingState allFindingStates[] = {FindingState::open, FindingState::working, FindingState::done,
                                                    FindingState::dismissed};
QString rawValue(FindingState state);
std::optional<FindingState> findingStateFromRawValue(const QString& raw);
inline bool isSettled(FindingState state)
{
    return state == FindingState::done || state == FindingState::dismissed;
}

struct RunComparison {
    qint64 newCount = 0; // "new"
    qint64 stillHere = 0;
    QStringList gone; // sorted

    friend bool operator==(const RunComparison&, const RunComparison&) = default;
};

// One finding of a run as the comparison sees it.
struct KeyedFinding {
    QStringList concerns;
    QList<qint64> elementIDs;
};

// Format findings of the audit and, with `continuity`, the duplicate-location insights, in display order.
QList<Finding> structural(const QList<ScreenplayElement>& elements, bool continuity);

// Sorted concerns joined by "+", "|", sorted ids joined by ",": order-independent, nothing escaped.
QString findingKey(const QStringList& concerns, const QList<qint64>& elementIDs);

RunComparison compareRuns(const QList<KeyedFinding>& current, const QList<KeyedFinding>& previous);

// Lower-cased, runs outside a-z0-9 as one "-", one "-" trimmed at each end, at most 48 characters.
QString slug(const QString& text);

} // namespace NativeAnalysis
