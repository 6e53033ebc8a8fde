#pragma once

#include "platform/VocabularyWord.h"

#include <QtGlobal>

// A beat card's colour as the script's "beats" list stores it ("white", "yellow", ...). A stored text
// outside the five is kept (as Other) and draws as white does.
enum class BeatCardColor : quint8 {
    Other,
    White,
    Yellow,
    Green,
    Blue,
    Purple
};

template<> struct VocabularyTexts<BeatCardColor> {
    static constexpr std::array<QStringView, 6> texts{u"", u"white", u"yellow", u"green", u"blue", u"purple"};
};

using BeatCardColorWord = VocabularyWord<BeatCardColor>;
