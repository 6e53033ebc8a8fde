// Reads arbitrary bytes as the steps after a shared script's local record: the steps that read write back
// to lines that read as the same steps, and keep only sequence numbers a double counts exactly.
#include "shared/store/NativeSharedStoreCoding.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<NativeSharedRecordStep> steps =
        NativeSharedStoreCoding::readSteps(QByteArrayView(data, qsizetype(size)));
    QByteArray written;
    for (const NativeSharedRecordStep& step : steps) {
        for (const qint64 seq : step.refusedSeqs)
            if (seq > 9'007'199'254'740'991 || seq < -9'007'199'254'740'991)
                std::abort();
        const QByteArray line = NativeSharedStoreCoding::write(step);
        if (line.isEmpty() || !line.endsWith('\n') || line.count('\n') != 1)
            std::abort();
        written += line;
    }
    const QList<NativeSharedRecordStep> again = NativeSharedStoreCoding::readSteps(written);
    if (again != steps)
        std::abort();
    QByteArray rewritten;
    for (const NativeSharedRecordStep& step : again)
        rewritten += NativeSharedStoreCoding::write(step);
    if (rewritten != written)
        std::abort();
    return 0;
}
