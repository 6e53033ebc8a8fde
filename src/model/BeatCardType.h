#pragma once

#include "platform/VocabularyWord.h"

#include <QtGlobal>

// What a beat card stands for, as the script's "beats" list stores it ("beat", "scene", ...). A stored
// text outside the set is kept (as Other) and shows as a beat.
enum class BeatCardType : quint8 {
    Other,
    Beat,
    Scene,
    Question,
    Note,
    Sequence,
    Act,
    Setpiece
};

template<> struct VocabularyTexts<BeatCardType> {
    static constexpr std::array<QStringView, 8> texts{u"",     u"beat",     u"scene", u"question",
                                                      u"note", u"sequence", u"act",   u"setpiece"};
};

using BeatCardTypeWord = VocabularyWord<BeatCardType>;
