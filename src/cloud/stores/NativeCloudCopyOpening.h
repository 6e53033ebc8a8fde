#pragma once

#include "crypto/E2EEAccountKey.h"
#include "crypto/E2EEError.h"
#include "model/QuirewellDocumentModel.h"
#include "model/ScriptFileError.h"
#include "service/encryption/NativeCloudCopyKeys.h"

#include <QString>
#include <QStringView>

#include <expected>
#include <optional>
#include <variant>

struct NativeCloudCopy;

// Turns a local copy back into a script with no help from the service: the account key from the writer's
// recovery key and the account's recovery data, the script from a copy and the account key, or only its
// title. No state, no files; any thread.
namespace NativeCloudCopyOpening {

enum class Failure {
    wrongRecoveryKey,
    noRecoveryWrap,
    unreadable
};

// The text the writer sees for each failure.
QString description(Failure failure);

// What opening a copy can fail with: one of the above, the envelope's error, or the script reader's.
using OpenError = std::variant<Failure, E2EEError, ScriptFileError>;
QString description(const OpenError& error);

// The typed text is used exactly as typed. noRecoveryWrap without recovery data, without wraps or with a
// check that is not base64url; wrongRecoveryKey when no wrap opens to a key with the account's check.
std::expected<E2EEAccountKey, Failure> accountKey(QStringView recoveryKey,
                                                  const std::optional<NativeCloudCopyKeys>& keys);

// The copy's script. A key of another account fails at the document key's envelope.
std::expected<QuirewellDocumentModel, OpenError> open(const NativeCloudCopy& copy, const E2EEAccountKey& account);

// The title in the copy's sealed meta (which must hold "title", "pages" and "words"), or nothing on any
// failure.
std::optional<QString> title(const NativeCloudCopy& copy, const E2EEAccountKey& account);

} // namespace NativeCloudCopyOpening
