#include "shared/model/NativeBeatBoardEdits.h"

#include "automerge/AutomergeDocument.h"

namespace NativeBeatBoardEdits {

namespace {
template <typename T>
SharedResult<T> notYet()
{
    return std::unexpected(SharedModelError(NativeSharedScriptModelError::notAScript(QStringLiteral("beats"))));
}
} // namespace

SharedResult<std::optional<AutomergeObjectId>> board(const AutomergeDocument&) { return notYet<std::optional<AutomergeObjectId>>(); }
SharedResult<std::optional<AutomergeObjectId>> cardObject(const AutomergeDocument&, const QString&) { return notYet<std::optional<AutomergeObjectId>>(); }
SharedResult<QString> text(const AutomergeDocument&, const AutomergeObjectId&, const QString&) { return notYet<QString>(); }
QString deletedText(const JSONObject&) { return {}; }
SharedResult<bool> isHidden(const AutomergeDocument&, const AutomergeObjectId&) { return notYet<bool>(); }
SharedResult<std::optional<JSONObject>> visibleCard(const AutomergeDocument&, const AutomergeObjectId&) { return notYet<std::optional<JSONObject>>(); }
SharedResult<QList<JSONObject>> cards(const AutomergeDocument&) { return notYet<QList<JSONObject>>(); }
QList<JSONObject> sorted(QList<JSONObject> cards) { return cards; }
bool same(const std::optional<JSONValue>&, const std::optional<JSONValue>&) { return false; }
bool isUUID(const QString&) { return false; }
const QSet<QString>& notFields() { static const QSet<QString> keys; return keys; }
QList<NativeSplice> rebaseSplice(const QString&, const QString&, const NativeSplice&) { return {}; }
SharedResult<bool> editCardText(AutomergeDocument&, const QString&, const QString&, const QString&, const QString&) { return notYet<bool>(); }
SharedResult<bool> moveCard(AutomergeDocument&, const QString&, double, double) { return notYet<bool>(); }
SharedResult<bool> setCardField(AutomergeDocument&, const QString&, const QString&, const std::optional<JSONValue>&) { return notYet<bool>(); }
SharedResult<void> writeChange(AutomergeDocument&, const QString&, const JSONObject&, const JSONObject&) { return notYet<void>(); }
SharedResult<bool> restoreCard(AutomergeDocument&, const QString&, const JSONObject&) { return notYet<bool>(); }
SharedResult<bool> acknowledgeRestored(AutomergeDocument&, const QString&) { return notYet<bool>(); }
SharedResult<std::pair<JSONValue, QString>> addCard(AutomergeDocument&, const JSONObject&, const NativeRandomSource&) { return notYet<std::pair<JSONValue, QString>>(); }
SharedResult<QMap<QString, JSONValue>> apply(AutomergeDocument&, const JSONArray&, const JSONArray&, bool, const NativeRandomSource&) { return notYet<QMap<QString, JSONValue>>(); }

} // namespace NativeBeatBoardEdits
