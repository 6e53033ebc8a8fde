#pragma once

#include "automerge/AutomergeActorId.h"
#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeObjectId.h"
#include "shared/model/NativeObjectIdentity.h"
#include "shared/model/SharedAutomergeError.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <expected>
#include <memory>
#include <optional>

class AutomergeHost;

// The first change every copy of every shared script starts from, and the names of objects that hold
// across copies.
namespace SharedAutomerge {

// The genesis change: 34 bytes, the same on every client, so every copy shares one root change.
const QByteArray& sharedRootChange();
// Its actor as the package writes it: 32 zeros.
const QString& sharedRootActor();

// A new shared script document: empty, with `actor` (or a random one), holding the genesis change.
std::expected<AutomergeDocument, SharedAutomergeError>
createScript(const std::shared_ptr<AutomergeHost>& host, const std::optional<AutomergeActorId>& actor = std::nullopt);

// The identity from the "ObjId.ROOT" / "ObjId(<lowercase hex of the serialized id>)" text form;
// nothing when the text is not a well-formed object id.
std::optional<NativeObjectIdentity> identity(QStringView description);
// The same from the serialized object id's bytes.
std::optional<NativeObjectIdentity> identityOfSerialized(const QByteArray& serialized);
// The identity of an object as the package names it; nothing for a null id.
std::optional<NativeObjectIdentity> identity(const AutomergeObjectId& object);

// How the document indexes text; always UTF-16 with the package.
NativeTextEncoding textEncoding(const AutomergeDocument& document);

} // namespace SharedAutomerge
