// The key-wrap, snapshot, change-log, title-record and rotation calls of the service client.
#include "service/NativeCloudAPIClient.h"

#include "service/NativeCollaborationCall.h"
#include "service/NativeCollaborationPath.h"

#include <algorithm>

using namespace Qt::StringLiterals;
namespace call = NativeCollaborationCall;
namespace answers = NativeCollaborationAnswers;
namespace path = NativeCollaborationPath;

// The return type is written after the parameters so that Task is looked up inside the class; in
// front of the qualified name it would not be found. The other definitions here follow the same
// form.
auto NativeCloudAPIClient::pendingWraps(QString token) const -> Task<QList<NativePendingWraps>>
{
    auto made = call::request(*this, u"/api/shared-documents/pending-wraps"_s, "GET", token);
    // The request is moved and must not be used afterwards. The reader passed last produces the
    // typed result, so it has to match the method's return type.
    auto task = call::readAnswer(*this, std::move(made), answers::pendingWraps);
    co_return co_await task;
}

auto NativeCloudAPIClient::putWraps(QString documentId, qint64 generation, QList<NativeWrapUpload> wraps,
                                    QString token) const -> Task<void>
{
    // All wraps go out in one request under a single generation; an empty list still sends "wraps"
    // as an empty array.
    JSONArray list;
    list.reserve(wraps.size());
    for (const NativeWrapUpload& wrap : wraps)
        list.append(wrap.wireObject());
    const JSONObject body{{u"generation"_s, generation}, {u"wraps"_s, list}};
    auto made =
        call::request(*this, path::document(documentId, u"/wraps"_s), "PUT", token, call::standardTimeoutMs, body);
    auto task = call::confirm(*this, std::move(made));
    co_return co_await task;
}

auto NativeCloudAPIClient::reportUnopenableWrap(QString documentId, QString wrappedKey, QString token) const
    -> Task<void>
{
    // The wrap is identified by the key text in the body, not by the path, so this DELETE has to
    // carry a JSON object.
    auto made = call::request(*this, path::document(documentId, u"/wraps/mine"_s), "DELETE", token,
                              call::standardTimeoutMs, JSONObject{{u"wrappedKey"_s, wrappedKey}});
    auto task = call::confirm(*this, std::move(made));
    co_return co_await task;
}

auto NativeCloudAPIClient::snapshot(QString documentId, QString token) const
    -> Task<std::optional<NativeSharedSnapshotRow>>
{
    auto made = call::request(*this, path::document(documentId, u"/snapshot"_s), "GET", token);
    // An empty optional is a successful result, distinct from an error, so callers must test both
    // levels.
    auto task = call::readAnswer(*this, std::move(made), answers::snapshot);
    co_return co_await task;
}

auto NativeCloudAPIClient::changes(QString documentId, qint64 after, QString token) const
    -> Task<NativeSharedChangesPage>
{
    // A negative position is raised to 0: -1 asks for "after=0", while 42 stays 42. The query is
    // part of the suffix handed to the path builder.
    const QString suffix = u"/changes?after="_s + QString::number(std::max<qint64>(after, 0));
    auto made = call::request(*this, path::document(documentId, suffix), "GET", token);
    auto task = call::readAnswer(*this, std::move(made), answers::changes);
    co_return co_await task;
}

auto NativeCloudAPIClient::postChange(QString documentId, NativeSharedChangeUpload upload, QString token) const
    -> Task<NativePostedChange>
{
    auto made = call::request(*this, path::document(documentId, u"/changes"_s), "POST", token, call::standardTimeoutMs,
                              upload.json());
    // The answer is read rather than merely confirmed, because the caller needs the
    // NativePostedChange it holds.
    auto task = call::readAnswer(*this, std::move(made), answers::postedChange);
    co_return co_await task;
}

auto NativeCloudAPIClient::putSnapshot(QString documentId, NativeSharedSnapshotUpload upload, QString token) const
    -> Task<void>
{
    // Snapshot and rotation uploads use the long time-out; the other writes here keep the standard
    // one.
    auto made = call::request(*this, path::document(documentId, u"/snapshot"_s), "PUT", token, call::longTimeoutMs,
                              upload.json());
    auto task = call::confirm(*this, std::move(made));
    co_return co_await task;
}

auto NativeCloudAPIClient::putMeta(QString documentId, qint64 generation, QString metaCt, QString token) const
    -> Task<void>
{
    // The title record is sent exactly as given, together with the generation the caller names;
    // neither is checked here.
    const JSONObject body{{u"generation"_s, generation}, {u"metaCt"_s, metaCt}};
    auto made =
        call::request(*this, path::document(documentId, u"/meta"_s), "PUT", token, call::standardTimeoutMs, body);
    auto task = call::confirm(*this, std::move(made));
    co_return co_await task;
}

auto NativeCloudAPIClient::rotate(QString documentId, NativeRotationUpload upload, QString token) const -> Task<void>
{
    auto made = call::request(*this, path::document(documentId, u"/rotate"_s), "POST", token, call::longTimeoutMs,
                              upload.json());
    // Although it yields no value, rotation passes its answer through a reader, unlike the other
    // void calls here, which use call::confirm().
    auto task = call::readAnswer(*this, std::move(made), answers::confirmation);
    co_return co_await task;
}

auto NativeCloudAPIClient::rotationHistory(QString documentId, QString token) const -> Task<NativeRotationHistory>
{
    // Reading the history uses "/rotations", while performing a rotation posts to "/rotate"; the
    // two paths are not interchangeable.
    auto made = call::request(*this, path::document(documentId, u"/rotations"_s), "GET", token);
    auto task = call::readAnswer(*this, std::move(made), answers::rotationHistory);
    co_return co_await task;
}
