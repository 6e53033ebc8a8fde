#pragma once

#include "shared_library/NativeSharedText.h"

#include <QString>

// One new-share notice as a line of text.
struct NativeSharedNoticeLine {
    QString id; // the notice's
    QString documentId;
    QString text;

    friend bool operator==(const NativeSharedNoticeLine& a, const NativeSharedNoticeLine& b)
    {
        return NativeSharedText::same(a.id, b.id) && NativeSharedText::same(a.documentId, b.documentId)
            && NativeSharedText::same(a.text, b.text);
    }
};
