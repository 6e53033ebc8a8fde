#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QXmlStreamAttributes>

#include <optional>
#include <variant>

class QXmlStreamReader;

// One element of a Word document part, with its children in document order. Names are qualified names
// as written ("w:p"); namespace URIs are not consulted.
struct DocxElement {
    QString name;
    QXmlStreamAttributes attributes;
    QList<DocxElement> elements;                     // the element children
    QList<std::variant<QString, qsizetype>> content; // text, or an index into `elements`, in order

    // The first direct child element of that name, or nothing.
    const DocxElement* child(QStringView childName) const;
    QList<const DocxElement*> children(QStringView childName) const;
    std::optional<QString> attribute(QLatin1StringView attributeName) const;
    // Every text inside the element, in document order.
    QString stringValue() const;
};

namespace DocxXml {

// Elements nested deeper than this fail the reading.
inline constexpr int maxDepth = 256;

// The element whose start the reader has just read, with everything inside it; nothing when the XML is
// not well formed or nests too deep. `depth` is the element's own depth.
std::optional<DocxElement> readElement(QXmlStreamReader& reader, int depth);
// Passes over the element whose start the reader has just read; false on an XML error or nesting past
// the cap.
bool skipElement(QXmlStreamReader& reader, int depth);
// A whole part read into a tree; nothing when it is not well-formed XML with a root element.
std::optional<DocxElement> readDocument(const QByteArray& bytes);

} // namespace DocxXml
