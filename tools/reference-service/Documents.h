#pragma once

#include "Answer.h"
#include "Call.h"

#include <QJsonObject>

#include <functional>
#include <optional>

class Auth;
class Encryption;
class Live;
class Router;
class ServiceClock;
class Store;

// Each user's private cloud scripts and folders, as the encryption of an existing library meets them. A
// script is stored either in the clear (its JSON object under "document") or sealed ("encVersion",
// "wrappedDek", "contentCt", "metaCt", kept as sent and never opened); a folder has a plaintext "name" or a
// sealed "nameCt" with its "nameIdx". Every save names the revision it was based on; another revision is a
// conflict (409), and a saved script's revision is one more than its base.
class Documents {
public:
    Documents(Store& store, const ServiceClock& clock, Auth& auth, Encryption& encryption, Live& live);

    // Sealed saves whose request body is larger are refused (413); 0 sets no limit.
    void setMaxDocumentBytes(qint64 bytes) { m_maxDocumentBytes = bytes; }

    void addRoutes(Router& router);

    // Test control: a plaintext script or folder of a user, as older clients left them; and changes to a
    // stored row ("set" members, "remove" names), as damage or another device would make them.
    Answer seedDocument(const QJsonObject& request);
    Answer seedFolder(const QJsonObject& request);
    Answer alter(const QJsonObject& request);
    // Marks a user's script shared ({"userId", "id", "shared"}): private calls on it answer 410
    // "document_shared".
    Answer markShared(const QJsonObject& request);
    // The kept versions of a user's script, oldest first: {"revisions": [row, …]}.
    Answer revisions(const QJsonObject& request);

private:
    using Handler = std::function<Answer(const Call&, const QStringList&, const QString& userId)>;
    void user(Router& router, const QByteArray& method, const QString& path, Handler handler);

    Answer library(const QString& userId);
    Answer document(const QString& userId, const QString& id);
    Answer save(const Call& call, const QString& userId, const QString& id);
    Answer revision(const QString& userId, const QString& id);
    Answer archive(const Call& call, const QString& userId, const QString& id);
    // The row as answers show it: without what the service keeps for itself.
    static QJsonObject shown(const QJsonObject& row);
    void keepVersion(const QString& userId, const QJsonObject& row);
    Answer reidentify(const Call& call, const QString& userId, const QString& id);
    Answer saveFolder(const Call& call, const QString& userId, const QString& id);
    // POST "/api/folders" {"id", "nameCt", "nameIdx"}: 201; 409 "folder_name_taken" for a taken index.
    Answer createFolder(const Call& call, const QString& userId);
    // DELETE "/api/folders/<id>": 204, its scripts left in no folder; 404 for an unknown folder.
    Answer deleteFolder(const QString& userId, const QString& id);
    // PATCH "/api/documents/<id>" {"folderId": id or null}: 404 for an unknown script or folder.
    Answer moveToFolder(const Call& call, const QString& userId, const QString& id);
    Answer finalize(const QString& userId);

    // Whether any script or folder name of the user is still in the clear.
    bool hasPlaintext(const QString& userId);

    Store& m_store;
    const ServiceClock& m_clock;
    Auth& m_auth;
    Encryption& m_encryption;
    Live& m_live;
    qint64 m_maxDocumentBytes = 0;
};
