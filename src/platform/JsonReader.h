#pragma once

#include "platform/JSONValue.h"
#include "platform/JsonError.h"

#include <QByteArrayView>

#include <expected>

// The project's one JSON reader: strict RFC 8259 over UTF-8 bytes.
//
// Refused: invalid UTF-8 (overlong forms, encoded surrogates, values above U+10FFFF), comments, trailing
// commas, NaN/Infinity and other bare words, leading zeros, numbers that overflow a double, unescaped
// control characters in strings, escapes of unpaired surrogates (they could not be written back as
// UTF-8), anything but whitespace after the value, and nesting deeper than the limit. A single UTF-8
// byte order mark at the start is skipped. Numbers too small for a double read as zero.
//
// When an object repeats a key, the last occurrence wins. The reader works without recursion, so a
// hostile input can't exhaust the stack whatever its depth.
class JsonReader {
public:
    // Arrays and objects nested within one another, the outermost counting as one.
    static constexpr int defaultMaxDepth = 512;

    static std::expected<JSONValue, JsonError> read(QByteArrayView bytes, int maxDepth = defaultMaxDepth);
};
