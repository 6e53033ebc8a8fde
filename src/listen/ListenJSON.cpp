/*
 * Passes JSON through the platform's parser and writer, with one compact layout for output.
 */
#include "listen/ListenJSON.h"

#include "platform/JsonFields.h"
#include "platform/JsonWriter.h"

namespace ListenJSON {

std::optional<JSONObject> object(QByteArrayView bytes)
{
    return JsonFields::parsedObject(bytes);
}

QByteArray compact(const JSONValue& value)
{
    // A tree the writer gives no text for becomes empty bytes.
    return JsonWriter::write(value, JsonFormat{JsonFormat::Layout::Compact, false, false}).value_or(QByteArray());
}

} // namespace ListenJSON
