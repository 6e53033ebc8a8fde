/*
 * Generates the chunked list's code for script elements once, here, to match the header's extern
 * declaration.
 */
#include "model/ScreenplayElementList.h"

#include "model/ChunkedListImpl.h"

template class ChunkedList<ScreenplayElement>;
