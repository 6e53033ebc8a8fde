#include "navigator/ScreenplayAnalysisReading.h"

#include "navigator/ScreenplayCueIndex.h"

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

Kind kindOf(ElementType type)
{
    switch (type) {
    case ElementType::Scene:
        return Kind::scene;
    case ElementType::Action:
        return Kind::action;
    case ElementType::Character:
        return Kind::character;
    case ElementType::Parenthetical:
        return Kind::parenthetical;
    case ElementType::Dialogue:
        return Kind::dialogue;
    case ElementType::Note:
        return Kind::note;
    default:
        return Kind::other;
    }
}

// One pass: each heading opens a scene that gathers the words and the preview of what follows it.
NativeParsedSceneList parseScenes(const ScreenplayElementList& elements,
                                  const QList<ScreenplayAnalysisReading>& readings)
{
    NativeParsedSceneList scenes;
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

// With the note elements, in the same pass. With `only`, the summaries of those names alone (and no notes):
// what an edit that touched only their cues changes.
QList<NativeCharacterSummary> parseCharacters(const ScreenplayElementList& elements,
                                              const QList<ScreenplayAnalysisReading>& readings,
                                              const Collator& collator, QList<ScreenplayElement>& notes,
                                              const QList<QString>* only = nullptr)
{
    QHash<QString, MutableSummary> summaries;
    QList<QString> order; // first appearance, so that equal names sort the same way every time
    QList<size_t> onlyHashes;
    if (only)
        for (const QString& name : *only)
            onlyHashes.append(qHash(name));
    // Scenes are told apart by their heading as stored: two identical headings are one scene. Each text
    // gets a number once, when a cue first needs it, so that a cue adds a number to its character's
    // scenes, not a text.
    const QString beforeFirstScene = QStringLiteral("Before first scene");
    QHash<QString, int> sceneNumbers{{beforeFirstScene, 0}};
    const QString* sceneText = &beforeFirstScene;
    int scene = 0;
    bool sceneNumbered = true;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const ScreenplayElement& element = elements[i];
        const ScreenplayAnalysisReading& reading = readings[i];
        if (reading.kind == Kind::scene) {
            sceneText = &reading.detail->text;
            sceneNumbered = false;
            continue;
        }
        if (reading.kind == Kind::note && !only)
            notes.append(element);
        if (reading.kind != Kind::character)
            continue;
        if (only && std::find(onlyHashes.cbegin(), onlyHashes.cend(), reading.cueNameHash) == onlyHashes.cend())
            continue;
        const ScreenplayCharacterCue& cue = reading.detail->cue;
        // Plain equality: a list's contains() takes the slower road of a comparison with case rules.
        if (cue.name.isEmpty()
            || (only && std::none_of(only->cbegin(), only->cend(), [&](const QString& n) { return n == cue.name; })))
            continue;
        if (!sceneNumbered) {
            auto number = sceneNumbers.constFind(*sceneText);
            if (number == sceneNumbers.cend())
                number = sceneNumbers.insert(*sceneText, int(sceneNumbers.size()));
            scene = *number;
            sceneNumbered = true;
        }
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

        const ScreenplayAnalysisReading::Spoken spoken = ScreenplayAnalysisReading::spokenAfter(
            i, elements.size(), [&](qsizetype j) -> const ScreenplayAnalysisReading& { return readings[j]; });
        summary.dialogueLines += spoken.lines;
        summary.dialogueWords += spoken.words;
        if (spoken.spoke) {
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

QList<NativeNavigatorTag> parseTags(const NativeParsedSceneList& scenes, const Collator& collator)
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
    static const ScreenplayFormatting::ElementMetrics dialogue = ScreenplayFormatting::metrics(ElementType::Dialogue);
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
        reading.cueNameHash = qHash(detail->cue.name);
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
    if (before.id() != after.id() || !sameUnits(before.text(), after.text()) || !before.hasSameType(after))
        return false;
    return after.type() != ElementType::Note || before == after;
}

NativeScreenplayAnalysis ScreenplayAnalysisReading::gather(const ScreenplayElementList& elements,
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

using Spoken = ScreenplayAnalysisReading::Spoken;

// A scene's preview from its elements after the heading, as parseScenes reads it.
QString previewOf(const ScreenplayElementList& elements, const QList<ScreenplayAnalysisReading>& readings,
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

// One scene more or fewer naming `value` as a location or time: its tag's count moves, a new tag takes
// its place by text, a tag no scene names goes. False where a tag that sorts as another does is
// touched: their order is that of the scenes that first name them, which only a whole count knows.
bool countTag(QList<NativeNavigatorTag>& tags, const QString& value, const QString& kind, int by,
              const Collator& collator)
{
    if (value.isEmpty())
        return true;
    const auto alike = [&](const NativeNavigatorTag& a, const NativeNavigatorTag& b) {
        return !collator.lessThan(a.tag, b.tag) && !collator.lessThan(b.tag, a.tag);
    };
    const auto found = std::find_if(
        tags.begin(), tags.end(), [&](const NativeNavigatorTag& tag) { return tag.tag == value && tag.kind == kind; });
    if (found == tags.end()) {
        if (by < 0)
            return false;
        NativeNavigatorTag tag{kind + QLatin1Char(':') + value, value, kind, by};
        const auto at = std::lower_bound(
            tags.begin(), tags.end(), tag,
            [&](const NativeNavigatorTag& a, const NativeNavigatorTag& b) { return collator.lessThan(a.tag, b.tag); });
        if (at != tags.end() && alike(*at, tag))
            return false;
        tags.insert(at, std::move(tag));
        return true;
    }
    const qsizetype at = found - tags.begin();
    if ((at > 0 && alike(tags[at - 1], *found)) || (at + 1 < tags.size() && alike(tags[at + 1], *found)))
        return false;
    found->count += by;
    if (found->count < 0)
        return false;
    if (found->count == 0)
        tags.removeAt(at);
    return true;
}

} // namespace ScreenplayAnalysisPatch

std::optional<NativeScreenplayAnalysis>
ScreenplayAnalysisReading::patch(const NativeScreenplayAnalysis& before, const ScreenplayElementList& elements,
                                 const QList<ScreenplayAnalysisReading>& readings, qsizetype begin, qsizetype newEnd,
                                 const QList<ScreenplayAnalysisReading>& gone, ScreenplayCueIndex& cueIndex)
{
    using namespace ScreenplayAnalysisPatch;
    static const Collator collator;
    const qsizetype oldEnd = begin + gone.size();
    const qsizetype shift = newEnd - oldEnd;
    const auto added = [&](qsizetype k) -> const ScreenplayAnalysisReading& { return readings[begin + k]; };
    const qsizetype addedCount = newEnd - begin;

    // Notes are held whole; headings may change their text but not stand elsewhere, nor come or go, nor
    // take the name the elements before the first heading go by.
    bool headings = false;
    bool cues = false;
    const auto look = [&](const ScreenplayAnalysisReading& reading) {
        headings = headings || reading.kind == Kind::scene;
        cues = cues || reading.kind == Kind::character;
        return reading.kind != Kind::note
            && (reading.kind != Kind::scene || reading.detail->text != u"Before first scene");
    };
    for (const ScreenplayAnalysisReading& reading : gone)
        if (!look(reading))
            return std::nullopt;
    for (qsizetype k = 0; k < addedCount; ++k)
        if (!look(added(k)))
            return std::nullopt;
    if (headings) {
        if (shift != 0)
            return std::nullopt;
        for (qsizetype k = 0; k < addedCount; ++k)
            if ((gone[k].kind == Kind::scene) != (added(k).kind == Kind::scene))
                return std::nullopt;
    }

    NativeScreenplayAnalysis after = before;

    // The kept cue counts follow the edit: what the cues it replaced gave goes, what the cues it added
    // give comes, and the cues before and after it that it changed (`touched`: the one whose dialogue
    // run reaches into it, those in a scene whose heading it changed) are counted again.
    QList<qsizetype> touched;

    // The characters the edit may have changed: those of the cues it touched, the one whose dialogue run
    // reaches into it, and, where a heading changed, those with cues in its scene (a scene is known by
    // its heading's text).
    QList<QString> names;
    const auto name = [&](const ScreenplayAnalysisReading& reading) {
        if (reading.kind == Kind::character && !reading.detail->cue.name.isEmpty()
            && !names.contains(reading.detail->cue.name))
            names.append(reading.detail->cue.name);
    };
    qsizetype cue = begin - 1;
    while (cue >= 0 && (readings[cue].kind == Kind::parenthetical || readings[cue].kind == Kind::dialogue))
        --cue;
    if (!headings && !cues) {
        // Only dialogue the run of one cue reads may have changed: its lines and words move, unless the
        // cue now speaks where it did not, or the other way round.
        if (cue >= 0 && readings[cue].kind == Kind::character && !readings[cue].detail->cue.name.isEmpty()) {
            using Reading = ScreenplayAnalysisReading;
            const Spoken now =
                Reading::spokenAfter(cue, readings.size(), [&](qsizetype j) -> const Reading& { return readings[j]; });
            const Spoken was = Reading::spokenAfter(cue, readings.size() - shift, [&](qsizetype j) -> const Reading& {
                return j < begin ? readings[j] : j < oldEnd ? gone[j - begin] : readings[j + shift];
            });
            if (cueIndex.valid())
                touched.append(cue);
            if (now.spoke != was.spoke) {
                name(readings[cue]);
            } else if (now != was) {
                const QString& speaker = readings[cue].detail->cue.name;
                const auto found = std::find_if(after.characters.begin(), after.characters.end(),
                                                [&](const NativeCharacterSummary& c) { return c.name == speaker; });
                if (found == after.characters.end())
                    return std::nullopt;
                found->dialogueLines += now.lines - was.lines;
                found->dialogueWords += now.words - was.words;
            }
        }
    } else {
        for (const ScreenplayAnalysisReading& reading : gone)
            name(reading);
        for (qsizetype k = 0; k < addedCount; ++k)
            name(added(k));
        if (cue >= 0)
            name(readings[cue]);
        if (cue >= 0)
            touched.append(cue);
    }

    // The scenes the edit stands in: from the last heading before it to the last heading inside it. Those
    // after it move with the elements the edit added or took away.
    const NativeParsedSceneList& scenes = before.scenes;
    const auto headingBefore = [&](qsizetype at) {
        return std::lower_bound(
                   scenes.cbegin(), scenes.cend(), at,
                   [](const NativeParsedScene& scene, qsizetype position) { return scene.index < position; })
            - scenes.cbegin() - 1;
    };
    const qsizetype firstScene = std::max<qsizetype>(headingBefore(begin), 0);
    const qsizetype lastScene = headingBefore(oldEnd);
    if (shift != 0)
        for (qsizetype k = lastScene + 1; k < after.scenes.size(); ++k)
            after.scenes[k].index += shift;
    bool tagsCounted = true;
    const QString locationKind = QStringLiteral("Location");
    const QString timeKind = QStringLiteral("Time");
    for (qsizetype k = firstScene; k <= lastScene; ++k) {
        const qsizetype heading = scenes[k].index;
        const qsizetype end = k + 1 < scenes.size() ? scenes[k + 1].index + shift : elements.size();
        NativeParsedScene scene = scenes[k];
        if (heading >= begin) {
            const ScreenplayAnalysisReading& reading = readings[heading];
            scene.id = reading.id;
            scene.heading = reading.detail->heading;
            scene.location = reading.detail->parts.location;
            scene.time = reading.detail->parts.time;
            for (qsizetype i = heading + 1; i < end; ++i) {
                name(readings[i]);
                if (readings[i].kind == Kind::character && i >= newEnd)
                    touched.append(i);
            }
            const NativeParsedScene& was = scenes[k];
            tagsCounted = tagsCounted && countTag(after.tags, was.location, locationKind, -1, collator)
                && countTag(after.tags, was.time, timeKind, -1, collator)
                && countTag(after.tags, scene.location, locationKind, 1, collator)
                && countTag(after.tags, scene.time, timeKind, 1, collator);
        }
        scene.words = 0;
        for (qsizetype i = heading; i < end; ++i)
            scene.words += readings[i].words;
        scene.preview = previewOf(elements, readings, heading + 1, end);
        if (scene != scenes[k])
            after.scenes[k] = std::move(scene);
    }
    if (!tagsCounted)
        after.tags = parseTags(after.scenes, collator);

    if (cueIndex.valid()) {
        // Outside the edit each element reads as it did; in it, where nothing moved, each stands where
        // its old reading did.
        if (shift == 0) {
            for (qsizetype k = 0; k < gone.size(); ++k)
                cueIndex.replace(begin + k, gone[k], readings, after.scenes);
        } else {
            for (qsizetype k = 0; k < gone.size(); ++k)
                cueIndex.remove(begin + k, gone[k]);
            cueIndex.shift(oldEnd, shift);
            for (qsizetype i = begin; i < newEnd; ++i)
                cueIndex.add(i, readings, after.scenes);
        }
        for (const qsizetype at : std::as_const(touched))
            cueIndex.replace(at, readings[at], readings, after.scenes);
    } else if (headings || cues) {
        cueIndex.build(readings, after.scenes);
    }

    if (!names.isEmpty()) {
        QList<NativeCharacterSummary> fresh;
        if (cueIndex.valid()) {
            for (const QString& each : std::as_const(names))
                if (std::optional<NativeCharacterSummary> summary = cueIndex.summary(each))
                    fresh.append(std::move(*summary));
        } else {
            QList<ScreenplayElement> noNotes;
            fresh = parseCharacters(elements, readings, collator, noNotes, &names);
        }
        after.characters.removeIf([&](const NativeCharacterSummary& c) { return names.contains(c.name); });
        // Each in its place by name; a name that sorts as another does would need the script's order of
        // first appearance between them.
        for (const NativeCharacterSummary& character : fresh) {
            const auto at = std::lower_bound(after.characters.begin(), after.characters.end(), character,
                                             [](const NativeCharacterSummary& a, const NativeCharacterSummary& b) {
                                                 return collator.lessThan(a.name, b.name);
                                             });
            if (at != after.characters.end() && !collator.lessThan(character.name, at->name))
                return std::nullopt;
            after.characters.insert(at, character);
        }
    }
    return after;
}
