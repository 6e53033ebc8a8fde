#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include <optional>
#include <utility>
#include <vector>

// Joins PDFs that separate writers made of consecutive runs of one document's pages into one PDF: the
// first part's objects (its information and catalog among them) as they stand, the other parts' objects
// after them renumbered, every stream copied byte for byte, and one page tree of all the pages. It reads
// what the PDF writer writes (objects listed in a cross-reference table, no object streams); a part it
// cannot read is not valid. A part is read in any thread (the one that wrote it, say), so that the
// joining thread only copies bytes and renumbers references.
class PdfPartsJoin {
public:
    class Part {
    public:
        bool isValid() const { return m_pages > 0; }
        const QByteArray& pdf() const { return m_pdf; }
        // Each object's number and where its value starts (after its "N G obj"), in the file's order.
        QList<std::pair<int, qsizetype>> objects() const;
        // Has `value` (the text after "N G obj" to its "endobj", holding no reference) written in place
        // of object `number`'s when the part is added.
        void replace(int number, QByteArray value) { m_replaced.insert(number, std::move(value)); }

    private:
        friend class PdfPartsJoin;
        // A reference "N G R" at [begin, end) of the file.
        struct Reference {
            qsizetype begin = 0;
            qsizetype end = 0;
            int number = 0;
        };
        // An object's text from after its "N G obj" to the end of its "endobj"; references of its
        // stream's data (which holds none) are not looked for.
        struct Object {
            int number = 0;
            qsizetype begin = 0;
            qsizetype end = 0;
            qsizetype firstReference = 0;
            qsizetype endReference = 0;
        };
        QByteArray m_pdf;
        qsizetype m_headerEnd = 0;
        std::vector<Object> m_objects;       // in the file's order
        std::vector<Reference> m_references; // in the file's order
        int m_highest = 0;
        int m_info = 0;
        int m_catalog = 0;
        int m_pages = 0;
        QList<int> m_kids;
        qint64 m_count = 0;
        QHash<int, QByteArray> m_replaced;
    };

    // `parts`: how many parts are to be added, for the room the whole takes.
    explicit PdfPartsJoin(int parts = 1);

    // The part's objects found and their references; not valid when it cannot be read.
    static Part read(const QByteArray& pdf);
    // Adds the part's pages after those added so far; false when the part is not valid or refers to
    // objects it does not hold.
    bool add(const Part& part);
    // The joined PDF; nothing when no part was added.
    std::optional<QByteArray> written();

private:
    int m_parts = 1;
    QByteArray m_out;
    std::vector<qsizetype> m_offsets; // by object number; -1 for numbers not used
    QByteArray m_kids;
    qint64 m_count = 0;
    int m_pages = 0;
    int m_info = 0;
    int m_catalog = 0;
};
