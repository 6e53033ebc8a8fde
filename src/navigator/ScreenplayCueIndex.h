#pragma once

#include "navigator/NativeScreenplayAnalysis.h"
#include "navigator/ScreenplayAnalysisReading.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace ScreenplayCueIndexing {

// What one cue gives its character.
struct Cue {
    QString scene; // the scene's heading as stored: two identical headings are one scene
    QList<QString> extensions;
    int lines = 0;
    int words = 0;
    bool spoke = false;
};

} // namespace ScreenplayCueIndexing
// Its strings move as pointers do, so a character's cues shift without copies.
Q_DECLARE_TYPEINFO(ScreenplayCueIndexing::Cue, Q_RELOCATABLE_TYPE);

// What the analysis counts of each character from its cues (cues, dialogue, scenes, extensions), kept
// cue by cue between versions of a script: an edit takes away what the cues it changed gave and adds
// what they give now, so a letter in a cue or a heading costs what its own scene costs, not a reading of
// every cue of the characters concerned. One per analysis memo.
class ScreenplayCueIndex {
public:
    bool valid() const { return m_valid; }
    void clear();
    // Counts every cue of `readings`; `scenes` are their scenes, as the analysis has them.
    void build(const QList<ScreenplayAnalysisReading>& readings, const NativeParsedSceneList& scenes);
    // What the cue that stood at `at`, read as `reading`, gave goes (nothing where it was no cue).
    void remove(qsizetype at, const ScreenplayAnalysisReading& reading);
    // The cues from `from` on now stand `by` elements further on.
    void shift(qsizetype from, qsizetype by);
    // What the element at `at` gives as a cue now comes.
    void add(qsizetype at, const QList<ScreenplayAnalysisReading>& readings, const NativeParsedSceneList& scenes);
    // The element at `at`, read as `was` before, read again where it stands.
    void replace(qsizetype at, const ScreenplayAnalysisReading& was, const QList<ScreenplayAnalysisReading>& readings,
                 const NativeParsedSceneList& scenes);
    // A character as the whole analysis would sum it up; nothing where no cue has that name.
    std::optional<NativeCharacterSummary> summary(const QString& name) const;

private:
    using Cue = ScreenplayCueIndexing::Cue;
    // Three lists in script order, one entry a cue.
    struct Character {
        QList<qsizetype> positions;
        QList<qint64> ids;
        QList<Cue> cues;
        QHash<QString, int> cuesByScene;
        QHash<QString, int> speakingByScene;
        QHash<QString, int> extensions;
        int blocks = 0;
        int lines = 0;
        int words = 0;
    };

    static std::optional<Cue> cueAt(qsizetype at, const QList<ScreenplayAnalysisReading>& readings,
                                    const NativeParsedSceneList& scenes);
    // What `cue` gives `character`, `by` times (-1 takes it away).
    static void count(Character& character, const Cue& cue, int by);
    static qsizetype placeOf(const Character& character, qsizetype at);

    QHash<QString, Character> m_characters;
    bool m_valid = false;
};
