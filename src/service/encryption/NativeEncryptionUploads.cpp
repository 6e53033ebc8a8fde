/*
 * Builds the JSON bodies for adding an unlock method and for the first setup, which nests the
 * method's object under its own member.
 */
#include "service/encryption/NativeEncryptionUploads.h"

using namespace Qt::StringLiterals;

namespace {

void putPresent(JSONObject& object, const QString& key, const std::optional<QString>& value)
{
    // Only an unset value is skipped; a set but empty string is still written.
    if (value)
        object.insert(key, *value);
}

} // namespace

JSONObject NativeEncryptionMethodUpload::json() const
{
    JSONObject object{{u"kind"_s, kind}};
    putPresent(object, u"wrapped"_s, wrapped);
    putPresent(object, u"credentialId"_s, credentialId);
    putPresent(object, u"prfSalt"_s, prfSalt);
    return object;
}

JSONObject NativeEncryptionEnrollment::json() const
{
    return JSONObject{{u"amkId"_s, amkId}, {u"amkCheck"_s, amkCheck}, {u"method"_s, method.json()}};
}
