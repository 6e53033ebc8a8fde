#pragma once

#include <QString>

#include <optional>

struct JSONValue;

// A request to join a shared script.
struct NativeAccessRequest {
    QString id;
    QString requesterId; // the user id of the person asking
    QString name;
    QString email;
    std::optional<QString> image;
    QString createdAt; // as the service sent it

    static std::optional<NativeAccessRequest> read(const JSONValue* value);

    friend bool operator==(const NativeAccessRequest&, const NativeAccessRequest&) = default;
};
