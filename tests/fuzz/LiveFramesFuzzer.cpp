// Parses live-update frames as text. A signal always has an id of 1 to 128 UTF-8 bytes and a revision of at
// least 1, and the parse of a frame never says `connected`.
#include "cloud/service/NativeLiveEvent.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto event = NativeLiveEvent::parse(text);
    if (!event)
        return 0;
    if (event->kind == NativeLiveEvent::Kind::connected)
        std::abort();
    if (event->kind == NativeLiveEvent::Kind::signal) {
        const qsizetype bytes = event->signal.id.toUtf8().size();
        if (bytes < 1 || bytes > 128 || event->signal.revision < 1
            || NativeRevisionSignal::parse(text) != event->signal)
            std::abort();
    }
    return 0;
}
