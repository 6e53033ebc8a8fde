/*
 * Picks out the members of a JSON object whose keys are not in a given set.
 */
#include "model/JSONUnknownFields.h"

namespace JSONUnknownFields {

KnownKeys::KnownKeys(std::initializer_list<const char16_t*> names)
{
    m_names.reserve(qsizetype(names.size()));
    for (const char16_t* name : names)
        m_names.insert(QString::fromUtf16(name));
}

// With a and b known, an object with a and c gives one with c.
JSONObject decode(const JSONObject& object, const KnownKeys& known)
{
    JSONObject unknown;
    for (auto it = object.cbegin(); it != object.cend(); ++it) {
        if (!known.contains(it.key()))
            unknown.insert(it.key(), it.value());
    }
    return unknown;
}

} // namespace JSONUnknownFields
