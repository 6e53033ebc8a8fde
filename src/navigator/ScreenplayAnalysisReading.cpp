#include "navigator/ScreenplayAnalysisReading.h"

#include "layout/ScreenplayFormatting.h"
#include "layout/ScreenplayPagination.h"
#include "model/TextComparison.h"
#include "platform/Collator.h"
#include "platform/TextBoundaries.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

using Kind = ScreenplayAnalysisReading::Kind;

Kind kindOf(const QString& type)
{
    if (type == u"scene")
        return Kind::scene;
    if (type == u"action")
        return Kind::action;
    if (type == u"character")
        return Kind::character;
    if (type == u"parenthetical")
        return Kind::parenthetical;
    if (type == u"dialogue")
        return Kind::dialogue;
    if (type == u"note")
        return Kind::note;
    return Kind::other;
}

QList<NativeParsedScene> parseScenes(const QList<ScreenplayElement>& elements,
                                     const QList<ScreenplayAnalysisReading>& readings)
{
    QList<qsizetype> headings;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (readings[i].kind == Kind::scene)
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
        scene.heading = readings[start].trimmed;
        scene.location = readings[start].heading.location;
        scene.time = readings[start].heading.time;

        std::optional<QString> firstAction;
        std::optional<QString> firstText;
        for (qsizetype i = start + 1; i < end && !firstAction; ++i) {
            const QString& trimmed = readings[i].trimmed;
            if (trimmed.isEmpty())
                continue;
            if (readings[i].kind == Kind::action)
                firstAction = trimmed;
            else if (!firstText)
                firstText = trimmed;
        }
        scene.preview = firstAction.value_or(firstText.value_or(QString()));

        for (qsizetype i = start; i < end; ++i)
            scene.words += readings[i].words;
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
    // Scenes by the number of their heading's text; the last one added, as cues of a scene come together.
    QSet<int> scenes;
    QSet<int> speakingScenes;
    int lastScene = -1;
    int lastSpeakingScene = -1;
    QSet<QString> extensions;
};

QList<NativeCharacterSummary> parseCharacters(const QList<ScreenplayElement>& elements,
                                              const QList<ScreenplayAnalysisReading>& readings,
                                              const Collator& collator)
{
    QHash<QString, MutableSummary> summaries;
    QList<QString> order; // first appearance, so that equal names sort the same way every time
    // Scenes are told apart by their heading as stored: two identical headings are one scene. Each text
    // gets a number once, so that a cue adds a number to its character's scenes, not a text.
    QHash<QString, int> sceneNumbers{{QStringLiteral("Before first scene"), 0}};
    int scene = 0;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const ScreenplayElement& element = elements[i];
        const ScreenplayAnalysisReading& reading = readings[i];
        if (reading.kind == Kind::scene) {
            auto found = sceneNumbers.constFind(element.text());
            if (found == sceneNumbers.cend())
                found = sceneNumbers.insert(element.text(), int(sceneNumbers.size()));
            scene = *found;
            continue;
        }
        if (reading.kind != Kind::character)
            continue;
        const ScreenplayCharacterCue& cue = reading.cue;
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
        if (std::exchange(summary.lastScene, scene) != scene)
            summary.scenes.insert(scene);
        for (const QString& extension : cue.extensions)
            summary.extensions.insert(extension);

        bool spoke = false;
        for (qsizetype j = i + 1; j < elements.size(); ++j) {
            const ScreenplayAnalysisReading& next = readings[j];
            if (next.kind == Kind::parenthetical)
                continue;
            if (next.kind != Kind::dialogue)
                break;
            if (next.trimmed.isEmpty())
                continue;
            summary.dialogueLines += next.dialogueLines;
            summary.dialogueWords += next.words;
            spoke = true;
        }
        if (spoke) {
            summary.dialogueBlocks += 1;
            if (std::exchange(summary.lastSpeakingScene, scene) != scene)
                summary.speakingScenes.insert(scene);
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
    // Where each tag stands in `tags`, by its text, one table for each kind.
    QHash<QString, qsizetype> locations;
    QHash<QString, qsizetype> times;
    QList<NativeNavigatorTag> tags;
    const auto count = [&](QHash<QString, qsizetype>& byTag, const QString& value, const QString& kind) {
        if (value.isEmpty())
            return;
        const auto found = byTag.constFind(value);
        if (found != byTag.cend()) {
            tags[*found].count += 1;
            return;
        }
        byTag.insert(value, tags.size());
        tags.append(NativeNavigatorTag{kind + QLatin1Char(':') + value, value, kind, 1});
    };
    const QString location = QStringLiteral("Location");
    const QString time = QStringLiteral("Time");
    for (const NativeParsedScene& scene : scenes) {
        count(locations, scene.location, location);
        count(times, scene.time, time);
    }
    std::stable_sort(tags.begin(), tags.end(), [&](const NativeNavigatorTag& a, const NativeNavigatorTag& b) {
        return collator.lessThan(a.tag, b.tag);
    });
    return tags;
}

} // namespace

ScreenplayAnalysisReading ScreenplayAnalysisReading::read(const ScreenplayElement& element)
{
    static const ScreenplayFormatting::ElementMetrics dialogue
        = ScreenplayFormatting::metrics(QStringLiteral("dialogue"));
    ScreenplayAnalysisReading reading;
    const QString& text = element.text();
    reading.kind = kindOf(element.type());
    reading.trimmed = text.trimmed();
    reading.words = int(TextBoundaries::wordCount(text));
    switch (reading.kind) {
    case Kind::scene:
        reading.heading = NativeScreenplayAnalysis::parseSceneHeading(reading.trimmed);
        break;
    case Kind::character:
        reading.cue = ScreenplayCharacterCueParser::parse(text);
        break;
    case Kind::dialogue:
        // At 10 characters an inch, at least 1 a line.
        reading.dialogueLines = ScreenplayPagination::wrappedLines(text, std::max(1, int(dialogue.width * 10)));
        break;
    default:
        break;
    }
    return reading;
}

bool ScreenplayAnalysisReading::readsSame(const ScreenplayElement& before, const ScreenplayElement& after)
{
    return before.sharesStorageWith(after)
        || (sameUnits(before.text(), after.text()) && sameUnits(before.type(), after.type()));
}

NativeScreenplayAnalysis ScreenplayAnalysisReading::gather(const QList<ScreenplayElement>& elements,
                                                          const QList<ScreenplayAnalysisReading>& readings)
{
    static const Collator collator;
    NativeScreenplayAnalysis analysis;
    analysis.scenes = parseScenes(elements, readings);
    analysis.characters = parseCharacters(elements, readings, collator);
    analysis.tags = parseTags(analysis.scenes, collator);
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (readings[i].kind == Kind::note)
            analysis.notes.append(elements[i]);
    }
    return analysis;
}
