#pragma once

#include "shared/authorship/NativeAuthorRun.h"
#include "shared/authorship/NativeAuthorShare.h"
#include "shared/authorship/NativeChangesSince.h"
#include "shared/authorship/NativeLineText.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class NativeSharedDocumentEngine;

// What the attribution model asks of a shared script's engine. Each answer is worked out where the
// engine's document lives and handed back on the caller's thread.
class NativeAttributionSource {
public:
    virtual ~NativeAttributionSource() = default;
    virtual QCoro::Task<QList<std::optional<QString>>> lastAuthors(qint64 elementId) = 0;
    virtual QCoro::Task<QList<NativeAuthorShare>> authorShares(QList<qint64> elementIds) = 0;
    virtual QCoro::Task<NativeChangesSince> changesSinceOpened() = 0;
    // Per line id, the author runs of the lines whose document text is the given one.
    virtual QCoro::Task<QHash<qint64, QList<NativeAuthorRun>>> authorRuns(QList<NativeLineText> lines) = 0;

    // The engine itself as a source.
    static std::shared_ptr<NativeAttributionSource> of(std::shared_ptr<NativeSharedDocumentEngine> engine);
};
