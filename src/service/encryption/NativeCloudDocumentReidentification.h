#pragma once

#include "service/encryption/NativeDocumentReidentification.h"

#include <functional>

// The re-identification run over the cloud library: every script whose id is not random is read, opened
// when sealed, sealed again under a new random id with one more lineage entry naming the former id by its
// keyed tag, and moved in one call guarded by the revision read. A conflict is tried again (three tries in
// all, same new id); a script gone is skipped; any other failure is noted and the run goes on, and the first
// failure noted is the run's error at the end. Scripts are handled one after another.
class NativeCloudDocumentReidentification final : public NativeDocumentReidentification {
public:
    // `newID` makes each new identifier; by default a lower-case UUID.
    explicit NativeCloudDocumentReidentification(std::function<QString()> newID = {});

    QCoro::Task<std::expected<QList<Move>, NativeAnyError>>
    run(std::shared_ptr<const E2EEAccountKey> account, QString userId, std::shared_ptr<NativeReidentificationAPI> api,
        QString token, bool includeReadable, std::function<bool()> isCancelled = {}) override;

private:
    std::function<QString()> m_newID;
};
