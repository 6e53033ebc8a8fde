#pragma once

#include "platform/JSONValue.h"

#include <QSet>
#include <QString>

#include <initializer_list>

// The keys of a JSON object that its record does not know, kept so that a file written by another
// version of the program survives a read and a write unchanged. A record reads its known keys, then
// hands the same object here; when writing, it writes its known keys first and the kept ones after.
namespace JSONUnknownFields {

// A record's list of known key names, built once per record type.
class KnownKeys {
public:
    KnownKeys(std::initializer_list<const char16_t*> names);
    bool contains(const QString& key) const { return m_names.contains(key); }

private:
    QSet<QString> m_names;
};

// Every member of `object` whose key is not known, with its value.
JSONObject decode(const JSONObject& object, const KnownKeys& known);

// Calls `write(key, value)` for every entry of `fields` whose key is not known, in map order. The record's
// own field always wins over an entry of the same name, which is therefore never written.
template<typename Write> void encode(const JSONObject& fields, const KnownKeys& known, Write&& write)
{
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (!known.contains(it.key()))
            write(it.key(), it.value());
    }
}

} // namespace JSONUnknownFields
