#pragma once

#include "document/ScreenplayDocumentServices.h"

// The document's readers of other script formats: FDX, Fountain and plain text, and Word and PDF
// through the layout import. The application hands one to its document controller; each call runs on
// the thread the document reads on (never the main one) and keeps no state.
class NativeScriptImporters final : public ScriptImporting {
public:
    std::expected<QuirewellDocumentModel, ScreenplayDocumentError> fdx(const QByteArray& data,
                                                                       const QString& path) override;
    std::expected<QuirewellDocumentModel, ScreenplayDocumentError> fountain(const QByteArray& data,
                                                                            const QString& path) override;
    std::expected<Imported, ScreenplayDocumentError> fileImport(const QString& path, const Progress& progress) override;
};
