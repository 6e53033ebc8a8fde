#pragma once

#include "document/ScriptChange.h"
#include "model/ScreenplayElementList.h"

// Whether `list` is the list `stretch` was made from, `now` being the list after it: the elements kept on
// either side are the same lines in both, and the stretch's old elements stand between them. Shared
// storage is passed over a chunk at a time, so this costs the stretch when the lists share their chunks.
bool isListBefore(const ScreenplayElementList& list, const ElementSplice& stretch, const ScreenplayElementList& now);
