#include "model/ScreenplayElementType.h"

// Every element of a script passes here when it is read; comparing views compares their lengths first,
// so a text is held to the few names of its length.
ElementType elementTypeFromName(QStringView name)
{
    return Vocabulary::value<ElementType>(name);
}

QString elementTypeName(ElementType type)
{
    return Vocabulary::text(type);
}

const std::array<ElementType, elementTypeCount - 1>& knownElementTypes()
{
    static constexpr std::array<ElementType, elementTypeCount - 1> types = Vocabulary::knownValues<ElementType>();
    return types;
}
