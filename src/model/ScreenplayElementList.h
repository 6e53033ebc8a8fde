#pragma once

#include "model/ChunkedList.h"
#include "model/ScreenplayElement.h"

// A script's elements in order, in shared chunks: copying a long script's list, editing one element of
// it and letting the old version go each cost a chunk, and two versions tell where they part a chunk at
// a time, passing over elements that share their storage.
using ScreenplayElementList = ChunkedList<ScreenplayElement>;

extern template class ChunkedList<ScreenplayElement>;
