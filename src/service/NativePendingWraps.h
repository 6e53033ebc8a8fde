/*
 * Value types for the keys of shared scripts: who still waits for a key, and what the rotations
 * left behind. Each top-level type is filled by its static read, which takes a JSON value and
 * answers with a complete value or nothing, so callers test the optional before they use a field.
 * The types own their strings and lists, and the defaulted comparisons cover every field.
 */
#pragma once

#include "service/NativeCollaborationEnums.h"

#include <QList>
#include <QString>

#include <optional>

struct JSONValue;

// A member who waits for the script's key.
struct NativePendingWrap {
    QString userId;
    QString publicKey;
    QString identityKeyId;
    qint64 identityKeyVersion = 1;
    NativePendingWrapReason reason = NativePendingWrapReason::invite;
    QString email;

    static std::optional<NativePendingWrap> read(const JSONValue* value);

    friend bool operator==(const NativePendingWrap&, const NativePendingWrap&) = default;
};

// The waiting members of one script; one unreadable member spoils the whole value.
struct NativePendingWraps {
    QString documentId;
    qint64 generation = 1;
    QList<NativePendingWrap> pending;

    static std::optional<NativePendingWraps> read(const JSONValue* value);

    friend bool operator==(const NativePendingWraps&, const NativePendingWraps&) = default;
};

// The key rotations of a script.
struct NativeRotationHistory {
    struct Note {
        qint64 generation = 2;
        QString authorId;
        QString ct;

        friend bool operator==(const Note&, const Note&) = default;
    };
    struct Wrap {
        qint64 generation = 1;
        QString wrappedKey;
        // Absent is distinct from an empty string here, and the defaulted comparison tells the two
        // apart.
        std::optional<QString> wrappedBy;
        std::optional<QString> wrappedByKeyId;

        friend bool operator==(const Wrap&, const Wrap&) = default;
    };

    QList<Note> notes;
    QList<Wrap> wraps;

    static std::optional<NativeRotationHistory> read(const JSONValue* value);

    friend bool operator==(const NativeRotationHistory&, const NativeRotationHistory&) = default;
};
