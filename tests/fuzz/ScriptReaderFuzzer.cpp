// Feeds arbitrary bytes to the script file reader. Whatever reads must write, read back to the same
// model (with the writer's stamps) without new repairs, and write again to the same bytes.
#include "layout/ScreenplayMeasure.h"
#include "model/QuirewellDocumentModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QDateTime writtenAt = QDateTime::fromSecsSinceEpoch(1797000000, Qt::UTC);
    const auto decoded = QuirewellDocumentModel::decodeReportingRepairs(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!decoded)
        return 0;
    const auto bytes = decoded->model.encoded(&ScreenplayMeasure::oneOffStats, writtenAt);
    if (!bytes)
        std::abort();
    // What was written is the read model with the writer's stamps.
    QuirewellDocumentModel stamped = decoded->model;
    stamped.app = QStringLiteral("quirewell");
    stamped.updatedAt = scriptTimestamp(writtenAt);
    stamped.stats = ScreenplayMeasure::oneOffStats(stamped.elements);
    const auto again = QuirewellDocumentModel::decodeReportingRepairs(*bytes);
    if (!again || again->repairedBeatIDs || !(again->model == stamped))
        std::abort();
    const auto rewritten = again->model.encoded(&ScreenplayMeasure::oneOffStats, writtenAt);
    if (!rewritten || *rewritten != *bytes)
        std::abort();
    return 0;
}
