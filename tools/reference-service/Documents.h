#pragma once

#include "Answer.h"
#include "Call.h"

#include <QJsonObject>

#include <functional>
#include <optional>

class Auth;
class Encryption;
class Router;
class Store;

// Each user's private cloud scripts and folders, as the encryption of an existing library meets them. A
// script is stored either in the clear (its JSON object under "document") or sealed ("encVersion",
// "wrappedDek", "contentCt", "metaCt", kept as sent and never opened); a folder has a plaintext "name" or a
// sealed "nameCt" with its "nameIdx". Every save names the revision it was based on; another revision is a
// conflict (409), and a saved script's revision is one more than its base.
class Documents {
public:
    Documents(Store& store, Auth& auth, Encryption& encryption);

    void addRoutes(Router& router);

    // Test control: a plaintext script or folder of a user, as older clients left them; and changes to a
    // stored row ("set" members, "remove" names), as damage or another device would make them.
    Answer seedDocument(const QJsonObject& request);
    Answer seedFolder(const QJsonObject& request);
    Answer alter(const QJsonObject& request);

private:
    using Handler = std::function<Answer(const Call&, const QStringList&, const QString& userId)>;
    void user(Router& router, const QByteArray& method, const QString& path, Handler handler);

    Answer library(const QString& userId);
    Answer document(const QString& userId, const QString& id);
    Answer save(const Call& call, const QString& userId, const QString& id);
    Answer reidentify(const Call& call, const QString& userId, const QString& id);
    Answer saveFolder(const Call& call, const QString& userId, const QString& id);
    Answer finalize(const QString& userId);

    // Whether any script or folder name of the user is still in the clear.
    bool hasPlaintext(const QString& userId);

    Store& m_store;
    Auth& m_auth;
    Encryption& m_encryption;
};
