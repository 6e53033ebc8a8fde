#pragma once

#include "navigator/NativeScreenplayAnalysis.h"
#include "navigator/ScreenplayAnalysisReading.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// What the analysis counts of each character from its cues (cues, dialogue, scenes, extensions), kept
// cue by cue between versions of a script: an edit that leaves every element where it stands takes away
// what the cues it changed gave and adds what they give now, so a letter in a cue or a heading costs what
// its own scene costs, not a reading of every cue of the characters concerned. One per analysis memo.
class ScreenplayCueIndex {
public:
    bool valid() const { return m_valid; }
    void clear();
    // Counts every cue of `readings`; `scenes` are their scenes, as the analysis has them.
    void build(const QList<ScreenplayAnalysisReading>& readings, const QList<NativeParsedScene>& scenes);
    // The element at `at` read again: what it gave as a cue goes, what it gives now comes.
    void update(qsizetype at, const QList<ScreenplayAnalysisReading>& readings,
                const QList<NativeParsedScene>& scenes);
    // A character as the whole analysis would sum it up; nothing where no cue has that name.
    std::optional<NativeCharacterSummary> summary(const QString& name) const;

private:
    struct Cue {
        QString name;
        QString scene; // the scene's heading as stored: two identical headings are one scene
        QList<QString> extensions;
        int lines = 0;
        int words = 0;
        bool spoke = false;
    };
    struct Character {
        QList<qsizetype> positions; // script order
        QList<qint64> ids;          // the cues' ids, in the same order
        QHash<QString, int> cuesByScene;
        QHash<QString, int> speakingByScene;
        QHash<QString, int> extensions;
        int blocks = 0;
        int lines = 0;
        int words = 0;
    };

    static std::optional<Cue> cueAt(qsizetype at, const QList<ScreenplayAnalysisReading>& readings,
                                    const QList<NativeParsedScene>& scenes);
    void add(qsizetype at, qint64 id, Cue cue);
    void remove(qsizetype at);

    QHash<qsizetype, Cue> m_cues; // by position
    QHash<QString, Character> m_characters;
    bool m_valid = false;
};
