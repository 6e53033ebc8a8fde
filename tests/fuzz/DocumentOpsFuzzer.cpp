// Reads arbitrary bytes as a saved document with our own reader of its op columns: every element names
// an actor of the document's table and holds at least one code unit, and every list item's map is a
// well-formed object id.
#include "automerge/AutomergeObjectId.h"
#include "shared/authorship/NativeDocumentOps.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto read = NativeDocumentOps::read(bytes, "elements", "id");
    if (!read)
        return 0;
    for (const auto& elements : read->texts) {
        for (const NativeDocumentOps::Element& element : elements) {
            if (element.actor >= quint32(read->actors.size()) || element.units == 0)
                std::abort();
        }
    }
    if (read->items) {
        for (const NativeDocumentOps::ListItem& item : *read->items) {
            if (item.map && !AutomergeObjectId::fromText(*item.map))
                std::abort();
        }
    }
    return 0;
}
