#pragma once

#include "formats/FormatError.h"
#include "model/QuirewellDocumentModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <expected>

// Reads a Final Draft XML ("FDX") file into a new script: the paragraphs of its content with their
// types, scene numbers, page breaks, revision marks, dual dialogue, emphasis and capitals, its title page
// and its script notes and scene summaries. Everything else in the file is ignored. The XML is outside input: no external entity is
// resolved and elements nested deeper than `maxDepth` fail the reading. Stateless; may run on any thread.
namespace NativeFDXParser {

inline constexpr int maxDepth = 256;

// `sourcePath` names the file (its name is the fallback title) and may be empty. `now` gives the current
// time and, through its time zone, the zone in which the file's note dates are read.
std::expected<QuirewellDocumentModel, FormatError> parse(const QByteArray& bytes, const QString& sourcePath,
                                                         const QDateTime& now = QDateTime::currentDateTime());

// "my_script-final cut.fdx" gives "My Script Final Cut".
QString titleFromFilename(const QString& fileName);

} // namespace NativeFDXParser
