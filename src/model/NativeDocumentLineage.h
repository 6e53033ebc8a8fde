#pragma once

#include "model/QuirewellLineageEntry.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// What the writer's cloud library knows of a script's lineage, asked when a script file's id is not
// random. The encrypted-documents area answers from the lineage map of the cloud library; until it is
// loaded, or while no account key is known, every answer is `Keep`. Never fails; main thread.
class NativeDocumentLineage {
public:
    struct Resolution {
        enum class Kind {
            Keep,  // leave the id as it is
            Fresh, // the script needs a fresh random id
            Adopt, // the cloud library knows the script under `id`, with `lineage`
        };
        Kind kind = Kind::Keep;
        QString id;
        std::optional<QList<QuirewellLineageEntry>> lineage;

        static Resolution keep() { return {}; }
        static Resolution fresh() { return {Kind::Fresh, {}, {}}; }
        static Resolution adopt(QString id, std::optional<QList<QuirewellLineageEntry>> lineage)
        {
            return {Kind::Adopt, std::move(id), std::move(lineage)};
        }
    };

    virtual ~NativeDocumentLineage() = default;
    virtual Resolution resolve(const QString& id) const = 0;
};
