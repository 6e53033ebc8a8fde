#include "layout/PdfPartsJoin.h"

#include "layout/LayoutLogging.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

PdfPartsJoin::Part::Part() = default;
PdfPartsJoin::Part::Part(Part&&) noexcept = default;
PdfPartsJoin::Part& PdfPartsJoin::Part::operator=(Part&&) noexcept = default;
PdfPartsJoin::Part::~Part() = default;

PdfPartsJoin::PdfPartsJoin() = default;
PdfPartsJoin::~PdfPartsJoin() = default;

PdfPartsJoin::Part PdfPartsJoin::read(const QByteArray& pdf)
{
    Part part;
    try {
        auto document = std::make_unique<QPDF>();
        document->setSuppressWarnings(true);
        document->processMemoryFile("part", pdf.constData(), size_t(pdf.size()));
        // Resolved here, so that the joining thread only copies.
        document->getAllObjects();
        document->getAllPages();
        part.m_document = std::move(document);
    } catch (const std::exception& error) {
        qCWarning(lcLayout) << "could not read a part of a PDF:" << error.what();
    }
    return part;
}

bool PdfPartsJoin::add(Part part)
{
    if (!part.isValid())
        return false;
    try {
        if (!m_parts.empty()) {
            QPDF& whole = *m_parts.front();
            QPDFObjectHandle pages = whole.getRoot().getKey("/Pages");
            QPDFObjectHandle kids = pages.getKey("/Kids");
            for (const QPDFObjectHandle& page : part.m_document->getAllPages()) {
                QPDFObjectHandle copy = whole.copyForeignObject(page);
                copy.replaceKey("/Parent", pages);
                kids.appendItem(copy);
            }
            pages.replaceKey("/Count", QPDFObjectHandle::newInteger(kids.getArrayNItems()));
        }
        // The copied pages read their streams from their own part until the whole is written.
        m_parts.push_back(std::move(part.m_document));
        return true;
    } catch (const std::exception& error) {
        qCWarning(lcLayout) << "could not join a part of a PDF:" << error.what();
        return false;
    }
}

std::optional<QByteArray> PdfPartsJoin::written()
{
    if (m_parts.empty())
        return std::nullopt;
    try {
        QPDFWriter writer(*m_parts.front());
        writer.setOutputMemory();
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(false);
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception& error) {
        qCWarning(lcLayout) << "could not write a joined PDF:" << error.what();
        return std::nullopt;
    }
}
