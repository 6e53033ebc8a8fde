#include "model/NativeDocumentLineage.h"

namespace {

// No lineage map is loaded and no account key is known on this computer yet, so every id stays.
class UnloadedDocumentLineage final : public NativeDocumentLineage {
public:
    Resolution resolve(const QString&) const override { return Resolution::keep(); }
};

} // namespace

std::shared_ptr<NativeDocumentLineage> NativeDocumentLineage::shared()
{
    static const std::shared_ptr<NativeDocumentLineage> lineage = std::make_shared<UnloadedDocumentLineage>();
    return lineage;
}
