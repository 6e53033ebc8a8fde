#pragma once

#include "platform/JSONValue.h"
#include "platform/JsonError.h"
#include "platform/JsonWriter.h"

#include <ostream>

// GoogleTest printers, so failures show values as JSON text rather than raw bytes.
inline void PrintTo(const JSONValue& value, std::ostream* os)
{
    const auto text = JsonWriter::write(value, JsonFormat{JsonFormat::Layout::Compact, true, false});
    *os << (text ? text->toStdString() : std::string("<not writable>"));
}

inline void PrintTo(const JsonError& error, std::ostream* os)
{
    *os << "JsonError(" << int(error.code()) << " at " << error.offset() << ": " << error.text().toStdString() << ")";
}
