/*
 * Keeps a running tally of each character's cues, so that an edit adjusts the counts rather than
 * making them afresh. A cue is filed under its name, with its position, id and contribution at the
 * same place in three parallel lists ordered by position. Adding and taking away go through the
 * same counting step with opposite signs, which leaves the totals equal to the sum of the stored
 * cues. Positions are element indexes, so removed cues must go before the rest are shifted, and
 * new ones come after the shift.
 */
#include "navigator/ScreenplayCueIndex.h"

#include <algorithm>

namespace ScreenplayCueIndexing {

using Kind = ScreenplayAnalysisReading::Kind;

// A key leaves the hash when its tally reaches zero, because `summary` reads the number of scenes
// from the hash's size and the extensions from its keys.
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

void ScreenplayCueIndex::build(const QList<ScreenplayAnalysisReading>& readings, const NativeParsedSceneList& scenes)
{
    clear();
    // Ascending order puts each cue at the end of its character's lists.
    for (qsizetype i = 0; i < readings.size(); ++i)
        add(i, readings, scenes);
    m_valid = true;
}

std::optional<ScreenplayCueIndex::Cue> ScreenplayCueIndex::cueAt(qsizetype at,
                                                                 const QList<ScreenplayAnalysisReading>& readings,
                                                                 const NativeParsedSceneList& scenes)
{
    using ScreenplayCueIndexing::Kind;
    const ScreenplayAnalysisReading& reading = readings[at];
    // The kind is tested first: `detail` is there for headings and cues only.
    if (reading.kind != Kind::character || reading.detail->cue.name.isEmpty())
        return std::nullopt;
    Cue cue;
    cue.extensions = reading.detail->cue.extensions;
    // The elements before the first heading go by a name of their own.
    const auto scene =
        std::lower_bound(scenes.cbegin(), scenes.cend(), at,
                         [](const NativeParsedScene& s, qsizetype position) { return s.index < position; });
    // `scenes` must be sorted by index. With headings at 3 and 10, a cue at 7 finds 10 and steps
    // back to 3; a cue at 2 finds the first scene and has none before it.
    cue.scene = scene == scenes.cbegin() ? QStringLiteral("Before first scene")
                                         : readings[std::prev(scene)->index].detail->text;
    const ScreenplayAnalysisReading::Spoken spoken = ScreenplayAnalysisReading::spokenAfter(
        at, readings.size(), [&](qsizetype j) -> const ScreenplayAnalysisReading& { return readings[j]; });
    cue.lines = spoken.lines;
    cue.words = spoken.words;
    cue.spoke = spoken.spoke;
    return cue;
}

void ScreenplayCueIndex::count(Character& character, const Cue& cue, int by)
{
    using ScreenplayCueIndexing::count;
    count(character.cuesByScene, cue.scene, by);
    for (const QString& extension : cue.extensions)
        count(character.extensions, extension, by);
    // A cue is one block however many dialogues follow it, and none if they are all blank.
    if (cue.spoke) {
        character.blocks += by;
        count(character.speakingByScene, cue.scene, by);
    }
    character.lines += by * cue.lines;
    character.words += by * cue.words;
}

// Gives the place of `at`, or where it would be inserted; a caller looking for a cue must still
// compare the position found there.
qsizetype ScreenplayCueIndex::placeOf(const Character& character, qsizetype at)
{
    return std::lower_bound(character.positions.cbegin(), character.positions.cend(), at)
        - character.positions.cbegin();
}

void ScreenplayCueIndex::add(qsizetype at, const QList<ScreenplayAnalysisReading>& readings,
                             const NativeParsedSceneList& scenes)
{
    std::optional<Cue> cue = cueAt(at, readings, scenes);
    if (!cue)
        return;
    // The first cue of a name creates its character here.
    Character& character = m_characters[readings[at].detail->cue.name];
    count(character, *cue, 1);
    const qsizetype place = placeOf(character, at);
    character.positions.insert(place, at);
    character.ids.insert(place, readings[at].id);
    // The cue is moved from last, after it has been counted.
    character.cues.insert(place, std::move(*cue));
}

// `reading` must be the old one, since its name is what the cue was filed under.
void ScreenplayCueIndex::remove(qsizetype at, const ScreenplayAnalysisReading& reading)
{
    using ScreenplayCueIndexing::Kind;
    if (reading.kind != Kind::character || reading.detail->cue.name.isEmpty())
        return;
    const auto character = m_characters.find(reading.detail->cue.name);
    if (character == m_characters.end())
        return;
    const qsizetype place = placeOf(*character, at);
    if (place == character->positions.size() || character->positions[place] != at)
        return;
    // A character goes with its last cue, so one that is held never has empty lists.
    if (character->positions.size() == 1) {
        m_characters.erase(character);
        return;
    }
    // The stored cue is taken away, not one read again: its scene or dialogue may have changed
    // since it was counted.
    count(*character, character->cues[place], -1);
    character->positions.removeAt(place);
    character->ids.removeAt(place);
    character->cues.removeAt(place);
}

void ScreenplayCueIndex::replace(qsizetype at, const ScreenplayAnalysisReading& was,
                                 const QList<ScreenplayAnalysisReading>& readings, const NativeParsedSceneList& scenes)
{
    using ScreenplayCueIndexing::Kind;
    const ScreenplayAnalysisReading& now = readings[at];
    // The same character's cue read again: counted again where it stands, its neighbours left in place.
    if (was.kind == Kind::character && now.kind == Kind::character && !now.detail->cue.name.isEmpty()
        && was.detail->cue.name == now.detail->cue.name) {
        const auto character = m_characters.find(now.detail->cue.name);
        if (character != m_characters.end()) {
            const qsizetype place = placeOf(*character, at);
            if (place < character->positions.size() && character->positions[place] == at) {
                // This has a value, as the conditions above are those `cueAt` asks for.
                std::optional<Cue> cue = cueAt(at, readings, scenes);
                count(*character, character->cues[place], -1);
                count(*character, *cue, 1);
                character->ids[place] = now.id;
                character->cues[place] = std::move(*cue);
                return;
            }
        }
    }
    // A new name, or a change to or from a cue, moves the entry between characters.
    remove(at, was);
    add(at, readings, scenes);
}

void ScreenplayCueIndex::shift(qsizetype from, qsizetype by)
{
    // Positions stay sorted when `by` is negative only if the cues in the gap are gone: shifting
    // from 10 by -2 puts 10 at 8, so 8 and 9 must have been removed.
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
    // These are distinct heading texts: two cues under one heading count as one scene.
    character.scenes = int(found->cuesByScene.size());
    character.speakingScenes = int(found->speakingByScene.size());
    character.extensions = found->extensions.keys();
    std::sort(character.extensions.begin(), character.extensions.end()); // code-point order
    return character;
}
