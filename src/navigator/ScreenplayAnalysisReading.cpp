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
    if (before.sharesStorageWith(after))
        return true;
    if (before.id() != after.id() || !sameUnits(before.text(), after.text()) || !sameUnits(before.type(), after.type()))
        return false;
    return after.type() != u"note" || before == after;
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

namespace ScreenplayAnalysisPatch {

// What a cue's dialogue adds to its character: the dialogue and parentheticals after it, up to anything else.
struct Spoken {
    int lines = 0;
    int words = 0;
    bool spoke = false;

    friend bool operator==(const Spoken&, const Spoken&) = default;
};

template <typename ReadingAt>
Spoken spokenAfter(qsizetype cue, qsizetype count, ReadingAt at)
{
    Spoken spoken;
    for (qsizetype j = cue + 1; j < count; ++j) {
        const ScreenplayAnalysisReading& next = at(j);
        if (next.kind == Kind::parenthetical)
            continue;
        if (next.kind != Kind::dialogue)
            break;
        if (next.blank)
            continue;
        spoken.lines += next.dialogueLines;
        spoken.words += next.words;
        spoken.spoke = true;
    }
    return spoken;
}

bool plain(const ScreenplayAnalysisReading& reading)
{
    return reading.kind != Kind::scene && reading.kind != Kind::character && reading.kind != Kind::note;
}

// A scene's preview from its elements after the heading, as parseScenes reads it.
QString previewOf(const QList<ScreenplayElement>& elements, const QList<ScreenplayAnalysisReading>& readings,
                  qsizetype from, qsizetype to)
{
    std::optional<QString> firstText;
    for (qsizetype i = from; i < to; ++i) {
        const ScreenplayAnalysisReading& reading = readings[i];
        if (reading.blank)
            continue;
        if (reading.kind == Kind::action)
            return elements[i].text().trimmed();
        if (!firstText)
            firstText = elements[i].text().trimmed();
    }
    return firstText.value_or(QString());
}

} // namespace ScreenplayAnalysisPatch

std::optional<NativeScreenplayAnalysis>
ScreenplayAnalysisReading::patch(const NativeScreenplayAnalysis& before, const QList<ScreenplayElement>& elements,
                                 const QList<ScreenplayAnalysisReading>& readings, qsizetype begin, qsizetype newEnd,
                                 const QList<ScreenplayAnalysisReading>& gone)
{
    using namespace ScreenplayAnalysisPatch;
    const qsizetype oldEnd = begin + gone.size();
    const qsizetype shift = newEnd - oldEnd;
    if (!std::all_of(gone.cbegin(), gone.cend(), plain)
        || !std::all_of(readings.cbegin() + begin, readings.cbegin() + newEnd, plain))
        return std::nullopt;

    // The cue whose dialogue the edit may have touched: the one its run of dialogue reaches back to.
    qsizetype cue = begin - 1;
    while (cue >= 0 && (readings[cue].kind == Kind::parenthetical || readings[cue].kind == Kind::dialogue))
        --cue;
    std::optional<std::pair<QString, Spoken>> spokenChange;
    if (cue >= 0 && readings[cue].kind == Kind::character && !readings[cue].detail->cue.name.isEmpty()) {
        const Spoken now = spokenAfter(cue, readings.size(), [&](qsizetype j) -> const ScreenplayAnalysisReading& {
            return readings[j];
        });
        const Spoken was = spokenAfter(cue, readings.size() - shift, [&](qsizetype j) -> const ScreenplayAnalysisReading& {
            return j < begin ? readings[j] : j < oldEnd ? gone[j - begin] : readings[j + shift];
        });
        // Whether a cue is followed by dialogue moves its character's blocks and speaking scenes.
        if (now.spoke != was.spoke)
            return std::nullopt;
        if (now != was)
            spokenChange.emplace(readings[cue].detail->cue.name,
                                 Spoken{now.lines - was.lines, now.words - was.words, false});
    }

    NativeScreenplayAnalysis after = before;
    if (spokenChange) {
        const auto found = std::find_if(after.characters.begin(), after.characters.end(),
                                        [&](const NativeCharacterSummary& c) { return c.name == spokenChange->first; });
        if (found == after.characters.end())
            return std::nullopt;
        found->dialogueLines += spokenChange->second.lines;
        found->dialogueWords += spokenChange->second.words;
    }

    // The scene around the edit is the last whose heading stands before it; the headings after it move
    // with the elements the edit added or took away.
    const QList<NativeParsedScene>& scenes = before.scenes;
    const qsizetype around = std::lower_bound(scenes.cbegin(), scenes.cend(), begin,
                                              [](const NativeParsedScene& scene, qsizetype at) {
                                                  return scene.index < at;
                                              })
                           - scenes.cbegin() - 1;
    if (shift != 0)
        for (qsizetype k = around + 1; k < after.scenes.size(); ++k)
            after.scenes[k].index += shift;
    if (around >= 0) {
        int words = 0;
        for (const ScreenplayAnalysisReading& reading : gone)
            words -= reading.words;
        for (qsizetype i = begin; i < newEnd; ++i)
            words += readings[i].words;
        const qsizetype sceneEnd = around + 1 < scenes.size() ? scenes[around + 1].index + shift : elements.size();
        QString preview = previewOf(elements, readings, scenes[around].index + 1, sceneEnd);
        if (words != 0 || preview != scenes[around].preview) {
            NativeParsedScene& scene = after.scenes[around];
            scene.words += words;
            scene.preview = std::move(preview);
        }
    }
    return after;
}
