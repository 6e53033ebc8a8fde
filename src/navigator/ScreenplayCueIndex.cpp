#include "navigator/ScreenplayCueIndex.h"

#include <algorithm>

namespace ScreenplayCueIndexing {

using Kind = ScreenplayAnalysisReading::Kind;

void count(QHash<QString, int>& counts, const QString& key, int by)
{
    auto found = counts.find(key);
    if (found == counts.end()) {
        counts.insert(key, by);
        return;
    }
    *found += by;
    if (*found == 0)
        counts.erase(found);
}

} // namespace ScreenplayCueIndexing

void ScreenplayCueIndex::clear()
{
    m_characters.clear();
    m_valid = false;
}

void ScreenplayCueIndex::build(const QList<ScreenplayAnalysisReading>& readings,
                               const QList<NativeParsedScene>& scenes)
{
    clear();
    for (qsizetype i = 0; i < readings.size(); ++i)
        add(i, readings, scenes);
    m_valid = true;
}

void ScreenplayCueIndex::add(qsizetype at, const QList<ScreenplayAnalysisReading>& readings,
                             const QList<NativeParsedScene>& scenes)
{
    using ScreenplayCueIndexing::count;
    using ScreenplayCueIndexing::Kind;
    const ScreenplayAnalysisReading& reading = readings[at];
    if (reading.kind != Kind::character || reading.detail->cue.name.isEmpty())
        return;
    Cue cue;
    cue.extensions = reading.detail->cue.extensions;
    // The elements before the first heading go by a name of their own.
    const auto scene = std::lower_bound(scenes.cbegin(), scenes.cend(), at,
                                        [](const NativeParsedScene& s, qsizetype position) { return s.index < position; });
    cue.scene = scene == scenes.cbegin() ? QStringLiteral("Before first scene")
                                         : readings[std::prev(scene)->index].detail->text;
    for (qsizetype j = at + 1; j < readings.size(); ++j) {
        const ScreenplayAnalysisReading& next = readings[j];
        if (next.kind == Kind::parenthetical)
            continue;
        if (next.kind != Kind::dialogue)
            break;
        if (next.blank)
            continue;
        cue.lines += next.dialogueLines;
        cue.words += next.words;
        cue.spoke = true;
    }

    Character& character = m_characters[reading.detail->cue.name];
    count(character.cuesByScene, cue.scene, 1);
    for (const QString& extension : std::as_const(cue.extensions))
        count(character.extensions, extension, 1);
    if (cue.spoke) {
        character.blocks += 1;
        count(character.speakingByScene, cue.scene, 1);
    }
    character.lines += cue.lines;
    character.words += cue.words;
    const qsizetype place
        = std::lower_bound(character.positions.cbegin(), character.positions.cend(), at) - character.positions.cbegin();
    character.positions.insert(place, at);
    character.ids.insert(place, reading.id);
    character.cues.insert(place, std::move(cue));
}

void ScreenplayCueIndex::remove(qsizetype at, const ScreenplayAnalysisReading& reading)
{
    using ScreenplayCueIndexing::count;
    using ScreenplayCueIndexing::Kind;
    if (reading.kind != Kind::character || reading.detail->cue.name.isEmpty())
        return;
    const auto character = m_characters.find(reading.detail->cue.name);
    if (character == m_characters.end())
        return;
    const qsizetype place = std::lower_bound(character->positions.cbegin(), character->positions.cend(), at)
                          - character->positions.cbegin();
    if (place == character->positions.size() || character->positions[place] != at)
        return;
    if (character->positions.size() == 1) {
        m_characters.erase(character);
        return;
    }
    const Cue& cue = character->cues[place];
    count(character->cuesByScene, cue.scene, -1);
    for (const QString& extension : cue.extensions)
        count(character->extensions, extension, -1);
    if (cue.spoke) {
        character->blocks -= 1;
        count(character->speakingByScene, cue.scene, -1);
    }
    character->lines -= cue.lines;
    character->words -= cue.words;
    character->positions.removeAt(place);
    character->ids.removeAt(place);
    character->cues.removeAt(place);
}

void ScreenplayCueIndex::shift(qsizetype from, qsizetype by)
{
    for (Character& character : m_characters) {
        auto moved = std::lower_bound(character.positions.begin(), character.positions.end(), from);
        for (; moved != character.positions.end(); ++moved)
            *moved += by;
    }
}

std::optional<NativeCharacterSummary> ScreenplayCueIndex::summary(const QString& name) const
{
    const auto found = m_characters.constFind(name);
    if (found == m_characters.cend())
        return std::nullopt;
    NativeCharacterSummary character;
    character.id = name;
    character.name = name;
    character.firstElementID = found->ids.first();
    character.elementIDs = found->ids;
    character.cues = int(found->ids.size());
    character.dialogueBlocks = found->blocks;
    character.dialogueLines = found->lines;
    character.dialogueWords = found->words;
    character.scenes = int(found->cuesByScene.size());
    character.speakingScenes = int(found->speakingByScene.size());
    character.extensions = found->extensions.keys();
    std::sort(character.extensions.begin(), character.extensions.end()); // code-point order
    return character;
}
