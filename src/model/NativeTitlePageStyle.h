#pragma once

#include "platform/VocabularyWord.h"

#include <QString>

// How a title-page field's lines sit in their frame, as the title page stores it ("left", "center", ...).
// A stored text outside the set is kept (as Other), drawn centred and written back unchanged.
enum class TitlePageAlign : quint8 {
    Other,
    Left,
    Center,
    Right,
    Justify
};

template<> struct VocabularyTexts<TitlePageAlign> {
    static constexpr std::array<QStringView, 5> texts{u"", u"left", u"center", u"right", u"justify"};
};

using TitlePageAlignWord = VocabularyWord<TitlePageAlign>;

// The style of one title-page text field. Its JSON form lives inside the title page's "styles" object.
struct NativeTitlePageStyle {
    TitlePageAlignWord align;
    bool bold = true;
    QString color;
    bool italic = false;
    bool strike = false;
    bool underline = false;

    friend bool operator==(const NativeTitlePageStyle&, const NativeTitlePageStyle&) = default;
};
