#pragma once

#include "document/EditedRange.h"
#include "model/ScreenplayElementList.h"

#include <optional>

// What a shared script's storage hands its bindings: each local edit of the element list goes to the text
// binding, each local change of a document-level field (notes, title page, settings) to the field binding,
// which schedules a send.

class SharedTextBinding {
public:
    virtual ~SharedTextBinding() = default;

    virtual void localChange(std::optional<EditedRange> editedRange, const ScreenplayElementList& previous,
                             const ScreenplayElementList& next) = 0;
};

class SharedFieldBinding {
public:
    virtual ~SharedFieldBinding() = default;

    virtual void localChange() = 0;
};
