#pragma once

#include "service/NativeAccessRequest.h"
#include "shared_library/NativeSharedText.h"

#include <QString>

#include <optional>

// One request to join a script the writer shares, still to be answered. Lists tell lines apart by `id`.
struct NativeAccessRequestLine {
    QString id; // the access-requested notice that raised the line
    QString documentId;
    QString requestId; // the request the line answers; answered ones are hidden
    QString text;
    std::optional<NativeAccessRequest> request;
    std::optional<QString> title; // the script's trimmed title, only when it opened here and is not blank

    friend bool operator==(const NativeAccessRequestLine& a, const NativeAccessRequestLine& b)
    {
        using NativeSharedText::same;
        if (a.request.has_value() != b.request.has_value())
            return false;
        if (a.request) {
            const NativeAccessRequest& x = *a.request;
            const NativeAccessRequest& y = *b.request;
            if (!same(x.id, y.id) || !same(x.requesterId, y.requesterId) || !same(x.name, y.name)
                || !same(x.email, y.email) || !same(x.image, y.image) || !same(x.createdAt, y.createdAt))
                return false;
        }
        return same(a.id, b.id) && same(a.documentId, b.documentId) && same(a.requestId, b.requestId)
            && same(a.text, b.text) && same(a.title, b.title);
    }
};
