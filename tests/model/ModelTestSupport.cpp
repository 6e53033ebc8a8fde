/*
 * Prints Qt texts and JSON values to a stream, where GoogleTest picks these overloads by argument
 * type for its failure messages. Arrays and objects call the value printer again for what they
 * hold, so nested values are printed in full.
 */
#include "ModelTestSupport.h"

#include <QString>

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const JSONValue& value, std::ostream* out)
{
    if (value.isNull()) {
        *out << "null";
    } else if (const bool* b = value.as<bool>()) {
        *out << (*b ? "true" : "false");
    } else if (const double* d = value.as<double>()) {
        *out << *d;
    } else if (const QString* s = value.as<QString>()) {
        // Quotes and control characters are not escaped, so the output is for reading and need not
        // parse as JSON.
        PrintTo(*s, out);
    } else if (const JSONArray* a = value.as<JSONArray>()) {
        *out << '[';
        for (qsizetype i = 0; i < a->size(); ++i) {
            if (i)
                *out << ", ";
            PrintTo((*a)[i], out);
        }
        *out << ']';
    } else if (const JSONObject* o = value.as<JSONObject>()) {
        *out << '{';
        bool first = true;
        for (auto it = o->cbegin(); it != o->cend(); ++it) {
            *out << (first ? "" : ", ") << '"' << it.key().toStdString() << "\": ";
            PrintTo(it.value(), out);
            first = false;
        }
        *out << '}';
    }
}
