/*
 * Turns a Word or PDF path into a finished script in three stages: the module's reader yields
 * pages, NativeLayoutImport::screenplay() types them, and model() fills a blank document and adds
 * the notice. The extension alone chooses the reader. A PDF is passed on by its path, while a Word
 * file is first read into memory here. A failure on the way to the pages comes back as an
 * ImportError, and no document is made.
 */
#include "formats/NativeScreenplayFileImport.h"

#include "formats/FileImportModule.h"
#include "formats/FileImportReader.h"
#include "layout/ScreenplayMeasure.h"
#include "platform/PluralText.h"
#include "platform/TextCase.h"
#include "platform/VocabularyWord.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// The files the import reads, by their name's extension in any case: PDF and Word (".docx").
enum class ImportedFile : quint8 {
    Other,
    Pdf,
    Docx
};

} // namespace

// One text for each enumerator, in the enum's order. The specialisation cannot stand in the
// unnamed namespace, which is why that is closed before it and opened again after.
template<> struct VocabularyTexts<ImportedFile> {
    static constexpr std::array<QStringView, 3> texts{u"", u"pdf", u"docx"};
};

namespace {

ImportedFile importedFile(const QString& path)
{
    // suffix() is what follows the last dot, so "Draft.v2.PDF" gives "pdf".
    return Vocabulary::value<ImportedFile>(QFileInfo(path).suffix().toLower());
}

} // namespace

namespace NativeScreenplayFileImport {

QString ImportError::message() const
{
    switch (kind) {
    case Kind::Unreadable:
        return u"That file could not be opened."_s;
    case Kind::NoText:
        return u"That PDF has no text to read. If it is a scan, it would need OCR first."_s;
    case Kind::NotAWordFile:
        return u"That Word file has no document body."_s;
    case Kind::RecognitionFailed:
        return u"The text on the page images could not be recognised."_s;
    case Kind::ModuleMissing:
        return u"Word and PDF import is not available: its module could not be loaded."_s;
    case Kind::ReadFailed:
        break;
    }
    return detail;
}

std::expected<Outcome, ImportError> importScreenplay(const QString& path, const Progress& progress)
{
    // Tested before reader() is called, so a file of another kind does not load the module.
    if (importedFile(path) == ImportedFile::Other)
        return std::unexpected(ImportError{ImportError::Kind::Unreadable, u"not a PDF or Word file"_s});
    return importScreenplay(path, progress, FileImportModule::reader());
}

std::expected<Outcome, ImportError> importScreenplay(const QString& path, const Progress& progress,
                                                     const std::expected<FileImportReader*, QString>& module)
{
    const ImportedFile kind = importedFile(path);
    if (kind == ImportedFile::Other)
        return std::unexpected(ImportError{ImportError::Kind::Unreadable, u"not a PDF or Word file"_s});
    if (!module)
        return std::unexpected(ImportError{ImportError::Kind::ModuleMissing, module.error()});
    FileImportReader& reader = **module;
    if (kind == ImportedFile::Pdf) {
        auto read = reader.pdfPages(path, progress);
        if (!read)
            return std::unexpected(read.error());
        Outcome outcome{NativeLayoutImport::screenplay(read->pages), read->readFromImage};
        outcome.result.title = titleAsWritten(outcome.result.title, read->documentTitle);
        return outcome;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(ImportError{ImportError::Kind::ReadFailed, file.errorString()});
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even when reading broke off, so the error state tells a whole
    // file from a part.
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(ImportError{ImportError::Kind::ReadFailed, file.errorString()});
    // Remembers the total of the reader's last report for the closing step below: after reports
    // out of 12 that step is 12 of 12. It is at least 1, so the step is not 0 of 0 when nothing
    // was reported.
    int total = 1;
    const Progress counted = [&](int done, int all) {
        total = std::max(all, 1);
        if (progress)
            progress(done, all);
    };
    auto pages = reader.wordPages(bytes, counted);
    if (!pages)
        return std::unexpected(pages.error());
    Outcome outcome{NativeLayoutImport::screenplay(*pages), false};
    if (progress)
        progress(total, total);
    return outcome;
}

std::optional<QString> titleAsWritten(const std::optional<QString>& onPage, const QString& documentTitle)
{
    if (!onPage || onPage->isEmpty())
        return onPage;
    const QString written = documentTitle.simplified();
    // A page title "THE LONG NIGHT" and a document title "The  Long Night" match once spaces are
    // collapsed and case is set aside, and "The Long Night" is returned. A document title that
    // differs in more than that is ignored.
    if (!written.isEmpty() && TextCase::upper(written) == TextCase::upper(onPage->simplified()))
        return written;
    return onPage;
}

QString notice(const Outcome& outcome, bool fromPdf)
{
    QString text = u"Imported "_s + PluralText::count("%n element(s)", outcome.result.elements.size()) + u" from "_s
        + (fromPdf ? u"PDF"_s : u"Word"_s) + u'.';
    const int uncertain = outcome.result.uncertain;
    if (uncertain >= 1)
        text += u" %1 %2 — Analysis will point at anything that looks wrong."_s.arg(uncertain).arg(
            uncertain == 1 ? u"was a judgement call"_s : u"were judgement calls"_s);
    if (outcome.readFromImage)
        text += u" The text was read from the page image, so check names and punctuation."_s;
    return text;
}

std::expected<Imported, ImportError> model(const QString& path, const Progress& progress, const QDateTime& now)
{
    const auto outcome = importScreenplay(path, progress);
    if (!outcome)
        return std::unexpected(outcome.error());
    const NativeLayoutImport::Result& result = outcome->result;
    // The title on the pages comes first, then the file name without its last extension, then a
    // fixed one: a file named just ".pdf" has an empty base name and gets the last.
    QString title = result.title.value_or(QString());
    if (title.isEmpty())
        title = QFileInfo(path).completeBaseName();
    if (title.isEmpty())
        title = u"Untitled Screenplay"_s;

    QuirewellDocumentModel made = QuirewellDocumentModel::blank(title, now);
    // With nothing recognised, the elements of the blank document stay.
    if (!result.elements.isEmpty())
        made.elements = result.elements;
    made.meta.title = title;
    made.updateTitlePageField(u"title"_s, title);
    if (result.draftDate)
        made.updateTitlePageField(u"draftDate"_s, *result.draftDate);
    made.app = u"quirewell"_s;
    made.updatedAt = scriptTimestamp(now);
    // Measured after the elements are set, and from the document itself, so a blank one is counted
    // too.
    made.stats = ScreenplayMeasure::oneOffStats(made.elements);
    return Imported{std::move(made), notice(*outcome, QFileInfo(path).suffix().toLower() == u"pdf")};
}

} // namespace NativeScreenplayFileImport
