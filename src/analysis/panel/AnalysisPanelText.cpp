/*
 * Works out the words, colours, order and counts that the analysis panel shows, without touching a
 * widget or keeping state between calls. results() sums up a run together with its triage states
 * and, if there is one, the previous run's findings; reading() gives the text and first notes for
 * a read in progress. Both take their notes through visibleNotes(), so filtering and order agree
 * between them. Triage is looked up by a finding's key, and a key without an entry counts as open.
 */
#include "analysis/panel/AnalysisPanelText.h"

#include "platform/IcuRelativeDate.h"
#include "platform/PluralText.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace AnalysisPanelText {

namespace {

const QString general = u"Notes on structure, character and pacing."_s;

// Tries the form with milliseconds first, then the plain one. A text ending in "Z" or "+02:00" is
// accepted; one without an offset parses as local time and is refused, because the moment it names
// would depend on the computer's time zone.
std::optional<QDateTime> internetDate(const QString& text)
{
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    // An internet date-time carries its offset ("Z" or "+hh:mm").
    if (!date.isValid() || date.timeSpec() == Qt::LocalTime)
        return std::nullopt;
    return date;
}

// Sort position, smallest first. A missing importance and an unknown word rank with Low, matching
// the "Minor" label that importance() gives them.
int rank(const std::optional<FindingLevelWord>& importance)
{
    switch (importance ? importance->value() : FindingLevel::Other) {
    case FindingLevel::High:
        return 0;
    case FindingLevel::Medium:
        return 1;
    case FindingLevel::Low:
    case FindingLevel::Other:
        break;
    }
    return 2;
}

FindingState stateOf(const States& states, const QString& key)
{
    return states.value(key, FindingState::open);
}

} // namespace

QString headerSubtitle(const std::optional<Run>& run, const QDateTime& now)
{
    // Falls back to the general line unless the run has stopped and has a finish time; a time that
    // cannot be read does the same below.
    if (!run || !run->finishedAt || run->status == RunStatus::Running)
        return general;
    const std::optional<QDateTime> finished = internetDate(*run->finishedAt);
    if (!finished)
        return general;
    return u"Last read "_s + IcuRelativeDate::describe(*finished, now) + u'.';
}

std::optional<QString> notesFooter(const std::optional<Run>& run)
{
    if (!run || run->droppedUnanchored < 1 || run->status == RunStatus::Running)
        return std::nullopt;
    return QString::number(run->droppedUnanchored) + u" more could not be placed in the script and were left out."_s;
}

QString structureFooter(bool insightsOn)
{
    return insightsOn ? u"Formatting and continuity. Free, and checked as you write."_s
                      : u"Formatting only — continuity notes are off in Settings."_s;
}

QList<ModelFinding> visibleNotes(const QList<ModelFinding>& findings)
{
    QList<ModelFinding> visible;
    for (const ModelFinding& finding : findings)
        if (!(finding.importance == FindingLevel::Low && finding.confidence == FindingLevel::Low))
            visible.append(finding);
    // Stable, so notes of equal rank keep the order they came in: Low, High a, Medium, High b
    // becomes High a, High b, Medium, Low.
    std::stable_sort(visible.begin(), visible.end(), [](const ModelFinding& a, const ModelFinding& b) {
        return rank(a.importance) < rank(b.importance);
    });
    return visible;
}

Importance importance(const std::optional<FindingLevelWord>& importance)
{
    switch (importance ? importance->value() : FindingLevel::Other) {
    case FindingLevel::High:
        return {u"Significant"_s, AnalysisPalette::significant};
    case FindingLevel::Medium:
        return {u"Worth a look"_s, AnalysisPalette::worthALook};
    case FindingLevel::Low:
    case FindingLevel::Other:
        break;
    }
    return {u"Minor"_s, AnalysisPalette::minor};
}

// Lowers everything, then raises the first character after each space: "working on it" becomes
// "Working On It". Only whitespace starts a word, so "well-made" becomes "Well-made".
QString capitalised(const QString& text)
{
    QString out = text.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (c.isSpace()) {
            start = true;
        } else if (start) {
            c = c.toUpper();
            start = false;
        }
    }
    return out;
}

std::optional<QString> tag(FindingState state, bool isNew)
{
    switch (state) {
    case FindingState::open:
        // "New" shows only while a note is open; once it has been triaged, the state's own tag
        // takes that place.
        return isNew ? std::optional<QString>(u"New"_s) : std::nullopt;
    case FindingState::working:
        return capitalised(u"working on it"_s);
    case FindingState::done:
        return capitalised(u"done"_s);
    case FindingState::dismissed:
        return capitalised(u"not for me"_s);
    }
    return std::nullopt;
}

// Uses the first concern, and the importance label when there are none, so the line is not blank
// for want of concerns.
QString subtitle(const ModelFinding& finding)
{
    return finding.concerns.isEmpty() ? importance(finding.importance).label : capitalised(finding.concerns.first());
}

QString contextMenuTitle(FindingState item, FindingState current)
{
    // The tag is dereferenced unchecked, so item must not be open, whose tag is empty here. With
    // done as both item and current, the result is: Clear "Done".
    if (item == current)
        return u"Clear \""_s + *tag(item, false) + u'"';
    switch (item) {
    case FindingState::working:
        return u"Mark Working on It"_s;
    case FindingState::done:
        return u"Mark Done"_s;
    case FindingState::dismissed:
        return u"Mark Not for Me"_s;
    default:
        return {};
    }
}

// Shorter than the tag wording so that three buttons fit side by side; open has no button and
// gives an empty string.
QString triageTitle(FindingState state)
{
    switch (state) {
    case FindingState::working:
        return u"Working"_s;
    case FindingState::done:
        return u"Done"_s;
    case FindingState::dismissed:
        return u"Not for Me"_s;
    default:
        return {};
    }
}

QString goHelp(qsizetype elementCount)
{
    return elementCount == 1 ? u"Go to it"_s : u"Go to the first of %1"_s.arg(elementCount);
}

QString severityHelp(NativeAnalysis::Severity severity)
{
    switch (severity) {
    case NativeAnalysis::Severity::error:
        return u"Needs fixing"_s;
    case NativeAnalysis::Severity::warning:
        return u"Looks off"_s;
    case NativeAnalysis::Severity::note:
        return u"Worth knowing"_s;
    }
    return {};
}

// Gives a notice for the statuses whose notes cannot be shown, and nothing for the others. The
// last field is true for Locked alone, the one case where the text asks the reader to unlock.
std::optional<Private> privateNotes(RunStatus status)
{
    switch (status) {
    case RunStatus::Locked:
        return Private{u"Your notes are private. Unlock your scripts on this computer to read them."_s, u"lock.fill"_s,
                       true};
    case RunStatus::Expired:
        return Private{u"These notes expired before they could be saved privately. Nothing was used."_s,
                       u"clock.badge.exclamationmark"_s, false};
    case RunStatus::Unreadable:
        return Private{u"These notes were saved with a different key and can't be opened here."_s,
                       u"clock.badge.exclamationmark"_s, false};
    case RunStatus::Other:
    case RunStatus::Running:
    case RunStatus::Succeeded:
    case RunStatus::Failed:
        break;
    }
    return std::nullopt;
}

// Builds the headline, the change line, the set of new keys and the list to show. For example,
// with five visible notes, two of them settled and one of the others being worked on, the headline
// is "3 notes to work through, 1 in progress" and the toggle reads "Show 2 Handled".
Results results(const Run& run, const States& states, const std::optional<QList<ModelFinding>>& previous,
                bool showsHandled, bool showsAll)
{
    Results out;
    const QList<ModelFinding> visible = visibleNotes(run.findings);
    QList<ModelFinding> unhandled;
    qsizetype inProgress = 0;
    for (const ModelFinding& finding : visible) {
        const FindingState state = stateOf(states, finding.key());
        if (!NativeAnalysis::isSettled(state))
            unhandled.append(finding);
        if (state == FindingState::working)
            ++inProgress;
    }
    const qsizetype handled = visible.size() - unhandled.size();
    // Tested before the unhandled list, which is empty here too and would otherwise lead to a
    // headline about all notes being handled.
    if (visible.isEmpty())
        out.headline = u"Finished, with nothing it could point at in the script."_s;
    else if (unhandled.isEmpty())
        out.headline = u"All "_s + PluralText::count("%n note(s)", visible.size()) + u" handled."_s;
    else {
        out.headline = QString::number(unhandled.size()) + (unhandled.size() == 1 ? u" note"_s : u" notes"_s)
            + u" to work through"_s;
        if (inProgress >= 1)
            out.headline += u", %1 in progress"_s.arg(inProgress);
    }

    // Without a previous run there is nothing to compare, so no change line appears and no note is
    // marked new.
    if (previous) {
        QList<NativeAnalysis::KeyedFinding> now, before;
        // The comparison takes the whole runs, before visibleNotes() filters them. It is given
        // concerns and element ids, whereas newKeys goes by key().
        for (const ModelFinding& f : run.findings)
            now.append({f.concerns, f.elementIds});
        for (const ModelFinding& f : *previous) {
            before.append({f.concerns, f.elementIds});
            out.newKeys.insert(f.key());
        }
        const NativeAnalysis::RunComparison comparison = NativeAnalysis::compareRuns(now, before);
        // Notes that are merely still here do not earn a line; their count is added only beside
        // something new or gone.
        if (comparison.newCount > 0 || !comparison.gone.isEmpty()) {
            QStringList parts;
            if (comparison.newCount > 0)
                parts.append(QString::number(comparison.newCount) + u" new since your last read"_s);
            if (!comparison.gone.isEmpty())
                parts.append(QString::number(comparison.gone.size()) + u" gone"_s);
            if (comparison.stillHere > 0)
                parts.append(QString::number(comparison.stillHere) + u" still here"_s);
            out.changeLine = IcuListFormat::join(parts) + u'.';
        }
        // newKeys so far held the previous keys: a note is new when its key is not among them.
        QSet<QString> previousKeys = out.newKeys;
        // Emptied before refilling, or the previous run's keys would stay in the set and be taken
        // for new ones.
        out.newKeys.clear();
        for (const ModelFinding& f : run.findings)
            if (!previousKeys.contains(f.key()))
                out.newKeys.insert(f.key());
    }

    const QList<ModelFinding> listed = showsHandled ? visible : unhandled;
    // The cut applies to whichever list was chosen, and mid() copes with a list shorter than the
    // limit. moreCount is what the cut left out, so it is 0 when everything is shown.
    out.shown = showsAll ? listed : listed.mid(0, shownByDefault);
    out.moreCount = listed.size() - out.shown.size();
    // The toggle gets a title only if at least one visible note is handled.
    if (handled >= 1)
        out.handledTitle = showsHandled ? u"Hide Handled"_s : u"Show %1 Handled"_s.arg(handled);
    return out;
}

Reading reading(const std::optional<Run>& run)
{
    // No run yet, or any stage other than Scene and Done, counts as the first pass. The number
    // below is one of two fixed values, 0.25 or 0.66, chosen by stage and not measured.
    const bool second = run && (run->stage == RunStage::Scene || run->stage == RunStage::Done);
    Reading out{second ? u"Looking closely at the scenes it flagged…"_s : u"Reading the whole script…"_s,
                second ? 0.66 : 0.25,
                {}};
    // Notes found so far are listed during the read, under the same limit as the default results.
    if (run)
        out.shown = visibleNotes(run->findings).mid(0, shownByDefault);
    return out;
}

} // namespace AnalysisPanelText
