#pragma once

#include "model/ScreenplayElementList.h"

// Whether every line of a list has an id no other line has. An edit asks it of the list before it, and a
// keystroke's list after is the next keystroke's list before: the last lists found so are kept (per
// thread, holding their storage, so a list that shares it is one of them) and a list met again is not
// read again. A list of the same ids in the same places as one found so is one too, and is kept as such.
namespace NativeUniqueIds {

bool holds(const ScreenplayElementList& list);
// `list` has the ids of a list `holds` answered true for, each in its place.
void keep(const ScreenplayElementList& list);

} // namespace NativeUniqueIds
