#pragma once

#include "platform/VocabularyWord.h"

#include <QtGlobal>

// How far a beat card's beat has come, as the script's "beats" list stores it: "idea" for a new beat,
// "drafted" for a scene's card. A stored text outside the set is kept (as Other); the board shows no
// status.
enum class BeatCardStatus : quint8 {
    Other,
    Idea,
    Drafted
};

template<> struct VocabularyTexts<BeatCardStatus> {
    static constexpr std::array<QStringView, 3> texts{u"", u"idea", u"drafted"};
};

using BeatCardStatusWord = VocabularyWord<BeatCardStatus>;

// The status a new card, or one that stores none, takes: drafted for a scene's card, idea for any other.
constexpr BeatCardStatus defaultBeatCardStatus(bool scene)
{
    return scene ? BeatCardStatus::Drafted : BeatCardStatus::Idea;
}
