#pragma once

#include "shared/engine/NativeSharedDocumentEngine.h"

#include <QByteArray>

// An own outbox entry opened again before it is posted or re-sealed.
struct NativeSharedDocumentEngine::OpenedEntry {
    enum class Kind {
        opened,      // the batch plaintext is in `plaintext`
        noKey,       // the key ring holds no key for the entry's generation
        unopenable,  // this writer can never open it
        needsUpdate, // a form only a newer version of the application reads
    };

    Kind kind = Kind::unopenable;
    QByteArray plaintext;
};
