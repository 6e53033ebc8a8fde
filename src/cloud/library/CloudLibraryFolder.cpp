/*
 * Reads one folder from the service's JSON, refusing the whole folder when a member has the wrong
 * kind.
 */
#include "cloud/library/CloudLibraryFolder.h"

#include "service/NativeCollaborationWire.h"

using namespace Qt::StringLiterals;
namespace wire = NativeCollaborationWire;

namespace {

// Outer nothing: another kind. Inner nothing: missing or null.
std::optional<std::optional<QString>> optionalText(const JSONObject& object, const QString& key)
{
    const JSONValue* value = wire::field(object, key);
    if (!value || value->isNull())
        return std::optional<QString>();
    // A null "name" gives an engaged outer optional around an empty one; a value that is no string
    // falls through to an empty outer one, on which read() gives up.
    if (auto text = wire::string(value))
        return std::optional<QString>(std::move(*text));
    return std::nullopt;
}

} // namespace

std::optional<CloudLibraryFolder> CloudLibraryFolder::read(const JSONValue* value)
{
    const JSONObject* o = wire::object(value);
    if (!o)
        return std::nullopt;
    auto id = wire::string(wire::field(*o, u"id"_s));
    auto updatedAt = optionalText(*o, u"updatedAt"_s);
    auto name = optionalText(*o, u"name"_s);
    auto nameCt = optionalText(*o, u"nameCt"_s);
    if (!id || !updatedAt || !name || !nameCt)
        return std::nullopt;
    // Each dereference removes the outer level only, so an absent member stays an empty optional.
    return CloudLibraryFolder{*id, *updatedAt, *name, *nameCt};
}
