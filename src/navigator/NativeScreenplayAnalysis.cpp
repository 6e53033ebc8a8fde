#include "navigator/NativeScreenplayAnalysis.h"

#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayPagination.h"
#include "model/ScreenplayCharacterCueParser.h"
#include "platform/Collator.h"
#include "platform/IcuRegex.h"
#include "platform/TextBoundaries.h"
#include "platform/TextCase.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

int wordsIn(const QString& text)
{
    return int(TextBoundaries::wordCount(text));
}

// Lines a text wraps to at the width of an element type, at 10 characters an inch, at least 1 a line.
int wrappedLinesAs(const QString& text, const ScreenplayFormatting::ElementMetrics& metrics)
{
    const int perLine = std::max(1, int(metrics.width * 10));
    return ScreenplayPagination::wrappedLines(text, perLine);
}

const IcuRegex& sceneIntro()
{
    static const IcuRegex regex
        = IcuRegex::builtIn(QStringLiteral("^(?:INT\\.?/EXT\\.?|INT/EXT\\.?|I/E\\.?|INT\\.|EXT\\.)\\s*"));
    return regex;
}

QList<NativeParsedScene> parseScenes(const QList<ScreenplayElement>& elements)
{
    QList<qsizetype> headings;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (elements[i].type() == u"scene")
            headings.append(i);
    }
    QList<NativeParsedScene> scenes;
    scenes.reserve(headings.size());
    for (qsizetype k = 0; k < headings.size(); ++k) {
        const qsizetype start = headings[k];
        const qsizetype end = k + 1 < headings.size() ? headings[k + 1] : elements.size();
        NativeParsedScene scene;
        scene.id = elements[start].id();
        scene.index = start;
        scene.number = int(k + 1);
        scene.heading = elements[start].text().trimmed();
        const NativeScreenplayAnalysis::HeadingParts parts = NativeScreenplayAnalysis::parseSceneHeading(scene.heading);
        scene.location = parts.location;
        scene.time = parts.time;

        std::optional<QString> firstAction;
        std::optional<QString> firstText;
        for (qsizetype i = start + 1; i < end && !firstAction; ++i) {
            const QString trimmed = elements[i].text().trimmed();
            if (trimmed.isEmpty())
                continue;
            if (elements[i].type() == u"action")
                firstAction = trimmed;
            else if (!firstText)
                firstText = trimmed;
        }
        scene.preview = firstAction.value_or(firstText.value_or(QString()));

        for (qsizetype i = start; i < end; ++i)
            scene.words += wordsIn(elements[i].text());
        scenes.append(std::move(scene));
    }
    return scenes;
}

struct MutableSummary {
    qint64 firstElementID = 0;
    QList<qint64> elementIDs;
    int cues = 0;
    int dialogueBlocks = 0;
    int dialogueLines = 0;
    int dialogueWords = 0;
    QSet<QString> scenes;
    QSet<QString> speakingScenes;
    QSet<QString> extensions;
};

QList<NativeCharacterSummary> parseCharacters(const QList<ScreenplayElement>& elements, const Collator& collator)
{
    const ScreenplayFormatting::ElementMetrics dialogue = ScreenplayFormatting::metrics(QStringLiteral("dialogue"));
    QHash<QString, MutableSummary> summaries;
    QList<QString> order; // first appearance, so that equal names sort the same way every time
    QString sceneKey = QStringLiteral("Before first scene");
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const ScreenplayElement& element = elements[i];
        if (element.type() == u"scene") {
            // Scenes are told apart by their heading as stored: two identical headings are one scene.
            sceneKey = element.text();
            continue;
        }
        if (element.type() != u"character")
            continue;
        const ScreenplayCharacterCue cue = ScreenplayCharacterCueParser::parse(element.text());
        if (cue.name.isEmpty())
            continue;
        auto found = summaries.find(cue.name);
        if (found == summaries.end()) {
            found = summaries.insert(cue.name, MutableSummary{});
            found->firstElementID = element.id();
            order.append(cue.name);
        }
        MutableSummary& summary = *found;
        summary.cues += 1;
        summary.elementIDs.append(element.id());
        summary.scenes.insert(sceneKey);
        for (const QString& extension : cue.extensions)
            summary.extensions.insert(extension);

        bool spoke = false;
        for (qsizetype j = i + 1; j < elements.size(); ++j) {
            const ScreenplayElement& next = elements[j];
            if (next.type() == u"parenthetical")
                continue;
            if (next.type() != u"dialogue")
                break;
            if (next.text().trimmed().isEmpty())
                continue;
            summary.dialogueLines += wrappedLinesAs(next.text(), dialogue);
            summary.dialogueWords += wordsIn(next.text());
            spoke = true;
        }
        if (spoke) {
            summary.dialogueBlocks += 1;
            summary.speakingScenes.insert(sceneKey);
        }
    }

    QList<NativeCharacterSummary> result;
    result.reserve(order.size());
    for (const QString& name : std::as_const(order)) {
        const MutableSummary& summary = summaries[name];
        NativeCharacterSummary character;
        character.id = name;
        character.name = name;
        character.firstElementID = summary.firstElementID;
        character.elementIDs = summary.elementIDs;
        character.cues = summary.cues;
        character.dialogueBlocks = summary.dialogueBlocks;
        character.dialogueLines = summary.dialogueLines;
        character.dialogueWords = summary.dialogueWords;
        character.scenes = int(summary.scenes.size());
        character.speakingScenes = int(summary.speakingScenes.size());
        character.extensions = QList<QString>(summary.extensions.cbegin(), summary.extensions.cend());
        std::sort(character.extensions.begin(), character.extensions.end()); // code-point order
        result.append(std::move(character));
    }
    std::stable_sort(result.begin(), result.end(),
                     [&](const NativeCharacterSummary& a, const NativeCharacterSummary& b) {
                         return collator.lessThan(a.name, b.name);
                     });
    return result;
}

QList<NativeNavigatorTag> parseTags(const QList<NativeParsedScene>& scenes, const Collator& collator)
{
    QHash<QString, qsizetype> byKey;
    QList<NativeNavigatorTag> tags;
    const auto count = [&](const QString& value, const QString& kind) {
        if (value.isEmpty())
            return;
        const QString key = kind + QLatin1Char(':') + value;
        const auto found = byKey.constFind(key);
        if (found != byKey.cend()) {
            tags[*found].count += 1;
            return;
        }
        byKey.insert(key, tags.size());
        tags.append(NativeNavigatorTag{key, value, kind, 1});
    };
    const QString location = QStringLiteral("Location");
    const QString time = QStringLiteral("Time");
    for (const NativeParsedScene& scene : scenes) {
        count(scene.location, location);
        count(scene.time, time);
    }
    std::stable_sort(tags.begin(), tags.end(), [&](const NativeNavigatorTag& a, const NativeNavigatorTag& b) {
        return collator.lessThan(a.tag, b.tag);
    });
    return tags;
}

} // namespace

NativeScreenplayAnalysis::HeadingParts NativeScreenplayAnalysis::parseSceneHeading(const QString& heading)
{
    const QString upper = TextCase::upper(heading);
    // An intro the expression cannot read in time stays part of the location.
    const QString rest = sceneIntro().replaceAll(upper, QString()).value_or(upper).trimmed();
    const qsizetype split = rest.lastIndexOf(QLatin1StringView(" - "));
    if (split < 0)
        return {rest, QString()};
    return {rest.left(split).trimmed(), rest.mid(split + 3).trimmed()};
}

NativeScreenplayAnalysis NativeScreenplayAnalysis::analyze(const QList<ScreenplayElement>& elements)
{
    static const Collator collator;
    NativeScreenplayAnalysis analysis;
    analysis.scenes = parseScenes(elements);
    analysis.characters = parseCharacters(elements, collator);
    analysis.tags = parseTags(analysis.scenes, collator);
    for (const ScreenplayElement& element : elements) {
        if (element.type() == u"note")
            analysis.notes.append(element);
    }
    return analysis;
}

std::shared_ptr<const NativeScreenplayAnalysis>
NativeScreenplayAnalysis::analyzeShared(const QList<ScreenplayElement>& elements)
{
    return std::make_shared<const NativeScreenplayAnalysis>(analyze(elements));
}

double NativeScreenplayAnalysis::sceneTimelineWidth(const QList<ScreenplayElement>& elements, qsizetype sceneIndex,
                                                    qsizetype nextSceneIndex)
{
    // A range outside the list is the caller's error; it is read as the part inside the list.
    const qsizetype begin = std::clamp<qsizetype>(sceneIndex, 0, elements.size());
    const qsizetype end = std::clamp<qsizetype>(nextSceneIndex, begin, elements.size());
    qint64 lines = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const ScreenplayFormatting::ElementMetrics metrics = ScreenplayFormatting::metrics(elements[i].type());
        lines += wrappedLinesAs(elements[i].text(), metrics) + metrics.spaceBefore;
    }
    return std::clamp(96.0 + 9.0 * double(lines), 128.0, 420.0);
}
