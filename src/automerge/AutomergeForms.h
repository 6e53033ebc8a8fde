#pragma once

#include "automerge/AutomergeChange.h"
#include "automerge/AutomergeCursor.h"
#include "automerge/AutomergeError.h"
#include "automerge/AutomergeHeads.h"
#include "automerge/AutomergePatch.h"
#include "automerge/AutomergeTree.h"
#include "automerge/AutomergeValue.h"
#include "platform/JSONValue.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <expected>
#include <optional>

// The one place where the package's forms become the layer's and back. Where the package differs from
// what code written against the Automerge library's other bindings expects:
//
// - Object ids and cursors are text ("counter@actor", "_root"; "s", "e", "-counter@actor"), not
//   serialized bytes or "ObjId(...)" descriptions. The layer keeps the text, and derives an object's
//   copy-independent identity bytes and a cursor's serialized bytes from it here.
// - Patches name what they touch by a path of keys and indices only; the glue resolves the path to
//   object ids (AutomergePatch), and the result is read here.
// - Change hashes and actor ids are hexadecimal text; the layer holds their bytes.
// - Text is always indexed in UTF-16 code units: the package has no other text indexing, so a
//   document can never be found indexing text otherwise. It has no logging level either.
// - A document's actor is chosen when it is made (create, load, fork); the package cannot change it in
//   place.
// - Commit times are whole seconds since 1970; integers beyond 2^53 travel as decimal text.
namespace AutomergeForms {

// "counter@actor" read strictly (see AutomergeObjectId::fromText).
struct OperationName {
    quint64 counter = 0;
    QByteArray actor;
};
std::optional<OperationName> operationName(QStringView text);

QByteArray uleb128(quint64 value);
QByteArray objectIdentity(const AutomergeObjectId& id);
// The serialized cursor of the package's text form, or nothing when the text is not one.
std::optional<QByteArray> cursorBytes(QStringView text);

// Whether a string holds no lone surrogate: the library stores text as Unicode scalars and would
// silently replace a lone surrogate.
bool isWellFormed(QStringView text);

// From the package (as the glue hands it over).
std::expected<AutomergeValue, AutomergeError> value(const JSONValue& encoded);
std::expected<AutomergeHeads, AutomergeError> heads(const JSONValue& hexList);
std::expected<QList<AutomergeChangeHash>, AutomergeError> hashes(const JSONValue& hexList);
std::expected<AutomergeChange, AutomergeError> change(const JSONValue& metadata, const QByteArray& bytes);
std::expected<QList<AutomergePatch>, AutomergeError> patches(const JSONValue& resolved);
// A tree as the glue's `tree` gives it: scalars as values are, ["text", content], ["map", id, [key,
// node, key, node, ...]] and ["list", id, [node, ...]].
std::expected<AutomergeTree, AutomergeError> tree(const JSONValue& encoded);
// The same tree in the engine's compact form of it (a tag byte a node; numbers in this machine's byte
// order; texts as a count of UTF-16 units and the units): what `tree` reads from the JSON form. Nothing
// when the bytes are not one whole tree of that form, or an object id in it does not read.
std::optional<AutomergeTree> treeFromBytes(QByteArrayView encoded);
std::expected<AutomergeObjectId, AutomergeError> objectId(const JSONValue& text);
std::expected<AutomergeCursor, AutomergeError> cursor(const JSONValue& text);
std::expected<AutomergeActorId, AutomergeError> actor(const JSONValue& text);

// To the package.
JSONValue heads(const AutomergeHeads& heads);
JSONValue prop(const AutomergeProp& prop);
QString datatype(const AutomergeScalar& scalar);
// The scalar's payload as the glue reads it (bytes as hexadecimal text).
JSONValue payload(const AutomergeScalar& scalar);
JSONValue initialValue(AutomergeObjectType type);

} // namespace AutomergeForms
