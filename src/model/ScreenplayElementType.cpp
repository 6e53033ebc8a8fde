#include "model/ScreenplayElementType.h"

namespace {

// The stored texts, indexed by the enum; Other's is empty.
constexpr std::array<QStringView, elementTypeCount> names{
    u"", u"general", u"scene", u"action", u"character", u"parenthetical", u"dialogue", u"transition", u"shot",
    u"cast-list", u"centered", u"lyrics", u"new-act", u"end-of-act", u"summary", u"outline-1", u"outline-2",
    u"outline-3", u"note", u"sequence",
};

} // namespace

ElementType elementTypeFromName(QStringView name)
{
    // Every element of a script passes here when it is read; comparing views compares their lengths
    // first, so a text is held to the few names of its length.
    for (int i = 1; i < elementTypeCount; ++i) {
        if (name == names[size_t(i)])
            return ElementType(i);
    }
    return ElementType::Other;
}

QString elementTypeName(ElementType type)
{
    const QStringView name = names[size_t(type)];
    return QString::fromRawData(name.data(), name.size());
}

const std::array<ElementType, elementTypeCount - 1>& knownElementTypes()
{
    static constexpr std::array<ElementType, elementTypeCount - 1> types = [] {
        std::array<ElementType, elementTypeCount - 1> all{};
        for (int i = 1; i < elementTypeCount; ++i)
            all[size_t(i - 1)] = ElementType(i);
        return all;
    }();
    return types;
}
