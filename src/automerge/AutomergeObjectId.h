#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// An object of a document (a map, list or text) in the package's text form: "_root" for the root map,
// otherwise "counter@actor", the counter of the operation that made the object, "@" and the maker's
// actor id in lowercase hexadecimal ("7@0aff"). The same object has the same text in every copy of a
// document. A default-made id is null: no object.
//
// The package gives no serialized object id (the bytes that also carry the actor's index in one copy's
// actor table) and no "ObjId(...)" description; identity() gives what code keyed by those needs.
class AutomergeObjectId {
public:
    AutomergeObjectId() = default;
    static AutomergeObjectId root();
    // The package's text form, exactly: a decimal counter without leading zeros, "@", and an even
    // number (at least two) of lowercase hexadecimal digits; or "_root".
    static std::optional<AutomergeObjectId> fromText(QStringView text);

    bool isNull() const { return m_text.isEmpty(); }
    bool isRoot() const;
    QString text() const { return m_text; }

    // The object's name that is the same in every copy of the document: the single byte 0x00 for the
    // root map; otherwise 0x10, the ULEB128 of the actor id's length, the actor id's bytes and the
    // ULEB128 of the counter. That is the library's serialized object id without its actor-index field.
    // Empty for a null id.
    QByteArray identity() const;

    friend bool operator==(const AutomergeObjectId& a, const AutomergeObjectId& b) { return a.m_text == b.m_text; }

private:
    explicit AutomergeObjectId(const QString& text)
        : m_text(text)
    {}

    QString m_text;
};

size_t qHash(const AutomergeObjectId& id, size_t seed = 0);
