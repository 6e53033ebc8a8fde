#pragma once

#include "formats/FileImportReader.h"

#include <QObject>

// The import module's root object: the Word and PDF readers behind the interface the application
// loads on first use.
class FileImportPlugin final : public QObject, public FileImportReader {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuirewellFileImportReader_iid)
    Q_INTERFACES(FileImportReader)

public:
    std::expected<QList<NativeLayoutImport::Page>, NativeScreenplayFileImport::ImportError>
    wordPages(const QByteArray& bytes, const NativeScreenplayFileImport::Progress& progress) override;
    std::expected<NativeScreenplayFileImport::PagesRead, NativeScreenplayFileImport::ImportError>
    pdfPages(const QString& path, const NativeScreenplayFileImport::Progress& progress) override;
};
