/*
 * Turns the XML of a Word part into trees of DocxElement and looks up children, attributes and
 * text in them by qualified name. readDocument() builds the tree of a whole part, while
 * readElement() and skipElement() also serve a caller that walks the stream itself. Both expect
 * the reader on a start tag and, on success, leave it on the matching end tag.
 */
#include "formats_import/docx/DocxXml.h"

#include <QXmlStreamReader>

const DocxElement* DocxElement::child(QStringView childName) const
{
    for (const DocxElement& element : elements) {
        // Points into `elements`, so the pointer lasts only while that list stays unchanged.
        if (element.name == childName)
            return &element;
    }
    return nullptr;
}

QList<const DocxElement*> DocxElement::children(QStringView childName) const
{
    QList<const DocxElement*> found;
    for (const DocxElement& element : elements) {
        if (element.name == childName)
            found.append(&element);
    }
    return found;
}

std::optional<QString> DocxElement::attribute(QLatin1StringView attributeName) const
{
    // Keeps a missing attribute apart from one that is present but empty.
    if (!attributes.hasAttribute(attributeName))
        return std::nullopt;
    return attributes.value(attributeName).toString();
}

QString DocxElement::stringValue() const
{
    QString value;
    for (const auto& part : content) {
        if (const QString* text = std::get_if<QString>(&part))
            value += *text;
        else
            value += elements[std::get<qsizetype>(part)].stringValue();
    }
    return value;
}

namespace DocxXml {

std::optional<DocxElement> readElement(QXmlStreamReader& reader, int depth)
{
    // Each level of nesting is one recursive call, so this limit also bounds the stack.
    if (depth > maxDepth)
        return std::nullopt;
    DocxElement element;
    element.name = reader.qualifiedName().toString();
    element.attributes = reader.attributes();
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            std::optional<DocxElement> child = readElement(reader, depth + 1);
            if (!child)
                return std::nullopt;
            // Taken before the append, the size is the index the child is about to get;
            // stringValue() follows it to keep text and children in document order.
            element.content.append(element.elements.size());
            element.elements.append(std::move(*child));
            break;
        }
        case QXmlStreamReader::Characters:
            element.content.append(reader.text().toString());
            break;
        case QXmlStreamReader::EndElement:
            return element;
        default:
            break;
        }
    }
    return std::nullopt;
}

bool skipElement(QXmlStreamReader& reader, int depth)
{
    int open = 1;
    while (open > 0 && !reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // The old value of `open` is added, so a direct child counts as depth + 1, just as in
            // readElement().
            if (depth + open++ > maxDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --open;
            break;
        default:
            break;
        }
    }
    return open == 0 && !reader.hasError();
}

std::optional<DocxElement> readDocument(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    if (!reader.readNextStartElement())
        return std::nullopt;
    std::optional<DocxElement> root = readElement(reader, 1);
    if (!root)
        return std::nullopt;
    // Errors after the root's end tag show up only when the rest is read.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return std::nullopt;
    return root;
}

} // namespace DocxXml
