#pragma once

#include "platform/VocabularyWord.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>

// The kinds of paragraph this program knows. Files and the wire carry a kind as text ("scene",
// "cast-list", ...); the text is mapped here when a script is read or written, and everywhere else the
// code compares the enum. A stored element may carry a type text that is not listed: it reads as Other,
// and the element keeps the text itself (`ScreenplayElement::typeName`) so that it is written back
// unchanged.
enum class ElementType : quint8 {
    Other,
    General,
    Scene,
    Action,
    Character,
    Parenthetical,
    Dialogue,
    Transition,
    Shot,
    CastList,
    Centered,
    Lyrics,
    NewAct,
    EndOfAct,
    Summary,
    Outline1,
    Outline2,
    Outline3,
    Note,
    Sequence,
};

inline constexpr int elementTypeCount = int(ElementType::Sequence) + 1;

template<> struct VocabularyTexts<ElementType> {
    // The stored texts, indexed by the enum; Other's is empty.
    static constexpr std::array<QStringView, elementTypeCount> texts{
        u"",           u"general",   u"scene",     u"action",    u"character", u"parenthetical", u"dialogue",
        u"transition", u"shot",      u"cast-list", u"centered",  u"lyrics",    u"new-act",       u"end-of-act",
        u"summary",    u"outline-1", u"outline-2", u"outline-3", u"note",      u"sequence",
    };
};

// A type as a paragraph carries it: a known type, or Other with the text it was stored with.
using ElementTypeWord = VocabularyWord<ElementType>;

// The type a stored text names, compared exactly (case and all); Other for a text not listed.
ElementType elementTypeFromName(QStringView name);
// The text a known type is stored as; empty for Other.
QString elementTypeName(ElementType type);
// Every known type, Other left out, in the order of the enum.
const std::array<ElementType, elementTypeCount - 1>& knownElementTypes();
