#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class ScreenplayElement;

// The local audit of a script's screenplay form: each element is tested against its type's rules, looking
// only at its trimmed text and the types of its neighbours (omitted elements are nobody's neighbour).
// Pure: no state, no locale, safe on any thread.
namespace NativeAnalysis {

// Declared most severe first; that order is the sort order of findings.
enum class Severity {
    error,
    warning,
    note
};
QString rawValue(Severity severity);
std::optional<Severity> severityFromRawValue(const QString& raw);

struct AuditIssue {
    QString code;
    qint64 elementID = 0;
    QString message;
    Severity severity = Severity::warning;

    friend bool operator==(const AuditIssue&, const AuditIssue&) = default;
};

// Rule code to its short label.
const QHash<QString, QString>& issueLabels();

// Issues in element order, and within one element in rule order.
QList<AuditIssue> audit(const QList<ScreenplayElement>& elements);

// The transition rule: upper case, and ending in "TO:", a cut to black, or a fade in or out.
bool isTransition(const QString& text);

} // namespace NativeAnalysis
