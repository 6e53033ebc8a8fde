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

// One pass: each heading opens a scene that gathers the words and the preview of what follows it.
QList<NativeParsedScene> parseScenes(const QList<ScreenplayElement>& elements,
                                     const QList<ScreenplayAnalysisReading>& readings)
{
    QList<NativeParsedScene> scenes;
    // The preview is the first action's text, else the first text of any kind.
    bool foundAction = false;
    std::optional<QString> firstText;
    const auto finishScene = [&] {
        if (!scenes.isEmpty() && !foundAction)
            scenes.last().preview = firstText.value_or(QString());
    };
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const ScreenplayAnalysisReading& reading = readings[i];
        if (reading.kind == Kind::scene) {
            finishScene();
            NativeParsedScene scene;
            scene.id = reading.id;
            scene.index = i;
            scene.number = int(scenes.size() + 1);
            scene.heading = reading.detail->heading;
            scene.location = reading.detail->parts.location;
            scene.time = reading.detail->parts.time;
            scene.words = reading.words;
            scenes.append(std::move(scene));
            foundAction = false;
            firstText.reset();
            continue;
        }
        if (scenes.isEmpty())
            continue;
        NativeParsedScene& scene = scenes.last();
        scene.words += reading.words;
        if (foundAction || reading.blank)
            continue;
        if (reading.kind == Kind::action) {
            scene.preview = elements[i].text().trimmed();
            foundAction = true;
        } else if (!firstText) {
            firstText = elements[i].text().trimmed();
        }
    }
    finishScene();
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

// With the note elements, in the same pass.
QList<NativeCharacterSummary> parseCharacters(const QList<ScreenplayElement>& elements,
                                              const QList<ScreenplayAnalysisReading>& readings,
                                              const Collator& collator, QList<ScreenplayElement>& notes)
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
            const QString& stored = reading.detail->text;
            auto found = sceneNumbers.constFind(stored);
            if (found == sceneNumbers.cend())
                found = sceneNumbers.insert(stored, int(sceneNumbers.size()));
            scene = *found;
            continue;
        }
        if (reading.kind == Kind::note)
            notes.append(element);
        if (reading.kind != Kind::character)
            continue;
        const ScreenplayCharacterCue& cue = reading.detail->cue;
        if (cue.name.isEmpty())
            continue;
        auto found = summaries.find(cue.name);
        if (found == summaries.end()) {
            found = summaries.insert(cue.name, MutableSummary{});
            found->firstElementID = reading.id;
            order.append(cue.name);
        }
        MutableSummary& summary = *found;
        summary.cues += 1;
        summary.elementIDs.append(reading.id);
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
            if (next.blank)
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
    reading.id = element.id();
    reading.kind = kindOf(element.type());
    reading.blank = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
    reading.words = int(TextBoundaries::wordCount(text));
    switch (reading.kind) {
    case Kind::scene: {
        auto detail = std::make_shared<Detail>();
        detail->text = text;
        detail->heading = text.trimmed();
        detail->parts = NativeScreenplayAnalysis::parseSceneHeading(detail->heading);
        reading.detail = std::move(detail);
        break;
    }
    case Kind::character: {
        auto detail = std::make_shared<Detail>();
        detail->cue = ScreenplayCharacterCueParser::parse(text);
        reading.detail = std::move(detail);
        break;
    }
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
        || (before.id() == after.id() && sameUnits(before.text(), after.text())
            && sameUnits(before.type(), after.type()));
}

NativeScreenplayAnalysis ScreenplayAnalysisReading::gather(const QList<ScreenplayElement>& elements,
                                                          const QList<ScreenplayAnalysisReading>& readings)
{
    static const Collator collator;
    NativeScreenplayAnalysis analysis;
    analysis.scenes = parseScenes(elements, readings);
    analysis.characters = parseCharacters(elements, readings, collator, analysis.notes);
    analysis.tags = parseTags(analysis.scenes, collator);
    return analysis;
}
