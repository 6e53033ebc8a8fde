#pragma once

#include "platform/JSONValue.h"

#include <QSet>
#include <QString>

#include <optional>

// Identity of beat-board cards. A card is an object entry of a script's "beats" list; other entries are
// passed through untouched. A card's id is usable when it is a non-empty text or a finite number, and two
// cards share an id when their id texts are equal (the text "7" and the number 7 are the same id).
namespace NativeBeatIdentifier {

// The id text of a finite number: the JavaScript text of the number, which is the plain decimal integer
// for whole numbers within 2^53 - 1 (negative zero gives "0").
QString printed(double value);

// True when some card has an unusable id or shares its id with an earlier card.
bool needsRepair(const JSONArray& cards);

// The first whole number above `after` whose decimal text is not in `taken`. Ids stay within 2^53 - 1,
// where every whole number is exact; beyond it the search goes on from 1.
double firstFree(double after, const QSet<QString>& taken);

// The first new id a repair would give out.
double nextID(const JSONArray& cards);

// The cards with every card that needs it given a fresh numeric id, in list order; the first card of a
// shared id keeps it. The same list when nothing needs repair.
JSONArray repair(const JSONArray& cards);

// "string:<id>" for a non-empty text id, "number:<id text>" for a finite numeric id, nothing otherwise.
std::optional<QString> key(const JSONObject& card);

} // namespace NativeBeatIdentifier
