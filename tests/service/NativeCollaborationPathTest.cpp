/*
 * Checks that an id is percent-encoded into exactly one path segment, or refused when it cannot be
 * one, and that document paths are built on that result.
 */
#include "service/NativeCollaborationPath.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(NativeCollaborationPath, encodesAnIdAsOneSegment)
{
    // Non-ASCII text is escaped as UTF-8 bytes. A percent sign is escaped too, so %2E%2E stays
    // literal text and cannot decode to "..".
    const std::pair<QString, QString> cases[] = {
        {u"a/b c"_s, u"a%2Fb%20c"_s},
        {u"3f2a-B9-x"_s, u"3f2a-B9-x"_s},
        {u"a.b_c~d"_s, u"a.b_c~d"_s},
        {u"!$&'()*+,;=:@"_s, u"!$&'()*+,;=:@"_s},
        {u"?#%[]"_s, u"%3F%23%25%5B%5D"_s},
        {u"caf\u00e9"_s, u"caf%C3%A9"_s},
        {u"..."_s, u"..."_s},
        {u"%2E%2E"_s, u"%252E%252E"_s},
        {u"\\"_s, u"%5C"_s},
    };
    for (const auto& [id, encoded] : cases)
        EXPECT_EQ(NativeCollaborationPath::segment(id), encoded) << id.toStdString();

    EXPECT_EQ(NativeCollaborationPath::document(u"a/b c"_s, u"/members"_s),
              u"/api/shared-documents/a%2Fb%20c/members"_s);
    EXPECT_EQ(NativeCollaborationPath::document(u"d1"_s), u"/api/shared-documents/d1"_s);
}

TEST(NativeCollaborationPath, refusesIdsThatCannotBeOneSegment)
{
    // Half of a surrogate pair has no valid UTF-8 form to escape.
    const QString loneSurrogate(QChar(0xd800));
    for (const QString& id : {QString(), u"."_s, u".."_s, loneSurrogate}) {
        EXPECT_EQ(NativeCollaborationPath::segment(id), std::nullopt) << id.toStdString();
        EXPECT_EQ(NativeCollaborationPath::document(id, u"/members"_s), std::nullopt);
    }
}
