#pragma once

#include "analysis/NativeAnalysisAPI.h"
#include "analysis/panel/AnalysisPalette.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Everything the analysis panel shows that a rule decides: summary and footers, which notes show and in
// what order, counts, tags, labels and the change since the last read. Pure, so tests read it without a
// window; the views only lay it out.
namespace AnalysisPanelText {

using NativeAnalysis::FindingState;
using NativeAnalysisAPI::FindingLevel;
using NativeAnalysisAPI::FindingLevelWord;
using NativeAnalysisAPI::ModelFinding;
using NativeAnalysisAPI::Run;
using NativeAnalysisAPI::RunStage;
using NativeAnalysisAPI::RunStatus;
using States = QHash<QString, FindingState>;

inline constexpr qsizetype shownByDefault = 6;

QString headerSubtitle(const std::optional<Run>& run, const QDateTime& now);
std::optional<QString> notesFooter(const std::optional<Run>& run);
QString structureFooter(bool insightsOn);

// Hidden: importance and confidence both low. The rest by importance (high, medium, other),
// keeping the service's order within a rank.
QList<ModelFinding> visibleNotes(const QList<ModelFinding>& findings);

struct Importance {
    QString label;
    AnalysisPalette::Adaptive tint;
};
Importance importance(const std::optional<FindingLevelWord>& importance);
// "Working On It", "Done", "Not For Me"; "New" for a new open note; nothing for an old open one.
std::optional<QString> tag(FindingState state, bool isNew);
QString capitalised(const QString& text);
QString subtitle(const ModelFinding& finding);
QString contextMenuTitle(FindingState item, FindingState current);
QString triageTitle(FindingState state);

// A structural row's help: "Go to it", or "Go to the first of N".
QString goHelp(qsizetype elementCount);
QString severityHelp(NativeAnalysis::Severity severity);

// What a private run shows; nothing for any other status.
struct Private {
    QString message;
    QString symbol;
    bool unlocks; // the unlock button; otherwise "Read Again"
};
std::optional<Private> privateNotes(RunStatus status);

// The finished read.
struct Results {
    QString headline;
    std::optional<QString> changeLine;
    QList<ModelFinding> shown;
    qsizetype moreCount = 0;             // the show-more button's count; 0: none
    std::optional<QString> handledTitle; // the handled toggle; none when nothing is handled
    QSet<QString> newKeys;
};
Results results(const Run& run, const States& states, const std::optional<QList<ModelFinding>>& previous,
                bool showsHandled, bool showsAll);

// The read under way: its first notes, the stage's line and bar.
struct Reading {
    QString line;
    double progress;
    QList<ModelFinding> shown;
};
Reading reading(const std::optional<Run>& run);

} // namespace AnalysisPanelText
