#pragma once

#include <QList>
#include <QMap>
#include <QString>

// The title-page fields of an FDX file's title-page paragraphs. A paragraph typed with a field ("Title",
// "Author", "Draft Date", …) fills that field, several of a kind one line each. Files that draw their title
// page leave the paragraphs untyped (or "General") and lay them out: those are read by place and
// alignment, as such pages are set: the first centred lines the title, a centred "Written by" the credit
// and the centred lines after it the authors, a centred "Based on …" the source, a date the draft date,
// lines set left or right the contact. No line is dropped: one that fits no rule joins the field of the
// line before it.
class FDXTitlePage {
public:
    // `text` is the paragraph's text, lines kept; an empty one separates blocks of lines.
    void add(const QString& type, const QString& alignment, const QString& text);

    // Field key ("title", "credit", "authors", "source", "draftDate", "contact", or a key of its own) to
    // value, lines joined with "\n"; only fields that some paragraph filled.
    QMap<QString, QString> fields() const;

    // The field an FDX title-page paragraph type names, or empty.
    static QString keyOfType(const QString& type);
    // A field the model keeps beside the six ("copyright", "notes", …) that a paragraph of another type
    // and no alignment names by its lower-cased type; empty for the six and for the types of laid-out
    // lines ("General", script paragraph types).
    static QString ownKeyOfType(const QString& type);

private:
    struct Entry {
        QString key;
        QString text;
    };

    void place(const QString& key, const QString& text);

    QList<Entry> m_entries;
    QString m_last;
    bool m_sawDate = false;
};
