#pragma once

#include <QString>

// Why a field of a JSON object could not be read (JsonFields): it is missing (absent or null, which every
// field read takes for absent), or it holds another kind of value. Readers of records turn it into their
// own error type, or only test it as they would an empty optional.
struct JsonFieldError {
    enum class Kind {
        Missing,
        WrongType, // another kind of value, or a number that is no whole number within the asked range
    };
    // What the field was read as.
    enum class Expected {
        String,
        Integer,
        Number,
        Boolean,
        Array,
        Object,
        Strings,  // an array of strings
        Integers, // an array of whole numbers
        Record,   // a value the caller's own reader accepts (JsonFields::record)
    };

    Kind kind = Kind::Missing;
    QString key;
    Expected expected = Expected::String;

    friend bool operator==(const JsonFieldError&, const JsonFieldError&) = default;
};
