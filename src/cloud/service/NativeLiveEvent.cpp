/*
 * Sorts a text frame into a revision signal, a library change or nothing, trying the revision
 * first.
 */
#include "cloud/service/NativeLiveEvent.h"

#include "platform/JsonReader.h"

using namespace Qt::StringLiterals;

std::optional<NativeLiveEvent> NativeLiveEvent::parse(const QString& text)
{
    if (std::optional<NativeRevisionSignal> signal = NativeRevisionSignal::parse(text))
        return revision(std::move(*signal));
    if (text == u"pong"_s)
        return std::nullopt;
    const auto value = JsonReader::read(text.toUtf8());
    const JSONObject* object = value ? value->as<JSONObject>() : nullptr;
    // The size check also makes cbegin() below valid: an empty object stops here, as does
    // "library" beside a second key.
    if (!object || object->size() != 1)
        return std::nullopt;
    const QString* changed = object->cbegin().key() == u"library"_s ? object->cbegin()->as<QString>() : nullptr;
    if (!changed || *changed != u"changed"_s)
        return std::nullopt;
    return library();
}
