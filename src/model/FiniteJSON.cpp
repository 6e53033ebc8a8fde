/*
 * Searches a JSON value down through nested arrays and objects, stopping at the first number that
 * is infinite or not a number.
 */
#include "model/FiniteJSON.h"

#include <cmath>

bool isWritable(const JSONValue& value)
{
    if (const double* d = value.as<double>())
        return std::isfinite(*d);
    if (const JSONArray* array = value.as<JSONArray>()) {
        for (const JSONValue& item : *array) {
            if (!isWritable(item))
                return false;
        }
    } else if (const JSONObject* object = value.as<JSONObject>()) {
        for (const JSONValue& item : *object) {
            if (!isWritable(item))
                return false;
        }
    }
    return true;
}

JSONObject withoutUnwritable(const JSONObject& object)
{
    JSONObject result = object;
    for (auto it = result.begin(); it != result.end();) {
        // A member goes as a whole: with an infinite number inside its array, the entire array is
        // dropped.
        if (isWritable(it.value()))
            ++it;
        else
            it = result.erase(it);
    }
    return result;
}
