/*
 * Gives each refusal its user-facing text and recognises the answer that marks a script as shared.
 */
#include "cloud/service/NativeCloudSyncRefusal.h"

#include "service/encryption/NativeDocumentAnswers.h"

using namespace Qt::StringLiterals;

QString NativeCloudSyncRefusal::errorDescription() const
{
    switch (m_kind) {
    case Kind::tooLarge:
        return u"This script is too large for Quirewell Cloud. It's kept on this computer."_s;
    case Kind::notSetUp:
        return u"Set up privacy for your scripts to save them to Quirewell Cloud."_s;
    }
    // Reached only if the kind matches no case above; a new kind needs its own text there.
    return {};
}

bool NativeCloudSyncRefusal::isDocumentShared(int status, QByteArrayView body)
{
    if (status != 410)
        return false;
    // The body is parsed only once the status is 410, so other answers cost nothing.
    const std::optional<JSONObject> answer = NativeDocumentAnswers::object(body);
    if (!answer)
        return false;
    const auto code = answer->constFind(u"code"_s);
    return code != answer->cend() && code->as<QString>() && *code->as<QString>() == u"document_shared"_s;
}
