#pragma once

#include <QByteArray>

#include <memory>
#include <optional>
#include <vector>

class QPDF;

// Joins PDFs that separate writers made of consecutive runs of one document's pages into one PDF, with
// qpdf: the first part's document (its information and catalog) with the other parts' pages added
// after its own, every stream copied as it was written. A part is read in any thread (the one that
// wrote it, say) and added in order in the joining thread; the bytes of every part must outlive the join.
// (Kept apart from the rest of the area: qpdf's headers are built as C++17.)
class PdfPartsJoin {
public:
    class Part {
    public:
        Part();
        Part(Part&&) noexcept;
        Part& operator=(Part&&) noexcept;
        ~Part();
        bool isValid() const { return bool(m_document); }

    private:
        friend class PdfPartsJoin;
        std::unique_ptr<QPDF> m_document;
    };

    PdfPartsJoin();
    ~PdfPartsJoin();
    PdfPartsJoin(const PdfPartsJoin&) = delete;
    PdfPartsJoin& operator=(const PdfPartsJoin&) = delete;

    // The part's objects read and resolved; not valid when qpdf cannot read it.
    static Part read(const QByteArray& pdf);
    // Adds the part's pages after those added so far; false when they could not be copied.
    bool add(Part part);
    // The joined PDF; nothing when no part was added or it could not be written.
    std::optional<QByteArray> written();

private:
    std::vector<std::unique_ptr<QPDF>> m_parts;
};
