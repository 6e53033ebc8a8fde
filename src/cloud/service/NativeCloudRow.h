#pragma once

#include "platform/JSONValue.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

// One private cloud script as the service returns it: its id, revision, sync time stamp (carried as the
// service's text, not interpreted) and the stored version, sealed or still in the clear.
struct NativeCloudRow {
    // An end-to-end encrypted version: the wrapped document key and the two envelopes, base64url texts
    // as the service stores them.
    struct Sealed {
        QString wrappedDek;
        QString contentCt;
        QString metaCt;

        friend bool operator==(const Sealed&, const Sealed&) = default;
    };
    // A version the service still holds unencrypted: the UTF-8 JSON of the row's "document" object.
    struct Plaintext {
        QByteArray json;

        friend bool operator==(const Plaintext&, const Plaintext&) = default;
    };
    using Content = std::variant<Sealed, Plaintext>;

    QString id;
    qint64 revision = 0;
    std::optional<QString> syncedAt;
    Content content;

    const Sealed* sealed() const { return std::get_if<Sealed>(&content); }
    const Plaintext* plaintext() const { return std::get_if<Plaintext>(&content); }

    // The row decoder, given the value of a "document" key (or none): "revision" a number (its fraction cut
    // off), "syncedAt" taken when a string; sealed when "wrappedDek", "contentCt", "metaCt" and "id" are all
    // strings, else plaintext when "document" is an object with an "id" string; none otherwise.
    static std::optional<NativeCloudRow> decoded(const JSONValue* value);

    friend bool operator==(const NativeCloudRow&, const NativeCloudRow&) = default;
};
