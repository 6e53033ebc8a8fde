#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// Which way a cursor moves when the item it points at is deleted.
enum class AutomergeCursorMove {
    Before,
    After
};

// A place in a list or text that stays with its item through concurrent edits, in the package's text
// form: "s" (the start), "e" (the end), "counter@actor" (the item made by that operation, moving after
// it when deleted) or "-counter@actor" (moving before it). A default-made cursor is null.
//
// The package gives cursors only as text; bytes() gives the library's serialized form that code
// reading cursor bytes expects.
class AutomergeCursor {
public:
    AutomergeCursor() = default;
    static std::optional<AutomergeCursor> fromText(QStringView text);

    bool isNull() const { return m_text.isEmpty(); }
    QString text() const { return m_text; }

    // The serialized cursor: 0x01 0x01 for the start, 0x01 0x02 for the end; otherwise 0x01 0x03, the
    // ULEB128 of the actor id's length, the actor id, the ULEB128 of the counter, and 0x01 (moves
    // before) or 0x02 (moves after). Empty for a null cursor.
    QByteArray bytes() const;

    friend bool operator==(const AutomergeCursor& a, const AutomergeCursor& b) { return a.m_text == b.m_text; }

private:
    explicit AutomergeCursor(const QString& text)
        : m_text(text)
    {}

    QString m_text;
};

size_t qHash(const AutomergeCursor& cursor, size_t seed = 0);
