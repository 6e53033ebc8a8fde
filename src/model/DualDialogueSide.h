#pragma once

#include "platform/VocabularyWord.h"

#include <QtGlobal>

// Which column of a dual-dialogue pair an element stands in. Files and the wire carry it as "left" or
// "right"; a stored text that is neither is kept (as Other) and written back unchanged.
enum class DualDialogueSide : quint8 {
    Other,
    Left,
    Right
};

template<> struct VocabularyTexts<DualDialogueSide> {
    static constexpr std::array<QStringView, 3> texts{u"", u"left", u"right"};
};

using DualDialogueSideWord = VocabularyWord<DualDialogueSide>;
