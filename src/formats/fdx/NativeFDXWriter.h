#pragma once

#include <QByteArray>
#include <QTimeZone>

struct QuirewellDocumentModel;

// Writes a script as a Final Draft XML ("FDX", version 6) file in a fixed layout: the paragraphs with
// their types, scene numbers, page breaks, revision marks, emphasis as styled runs and dual-dialogue runs
// (each in a paragraph of its own), the title page and the script notes. Characters that XML 1.0 cannot hold are replaced, one for one, so that the file opens
// everywhere and note ranges keep their places. Stateless; may run on any thread.
namespace NativeFDXWriter {

// `timeZone` is the zone in which note dates are written.
QByteArray data(const QuirewellDocumentModel& model, const QTimeZone& timeZone = QTimeZone::systemTimeZone());

} // namespace NativeFDXWriter
