/*
 * Checks the order in which membership edits write an entry's fields, seen from outside the C++
 * code. The test applies edits, encodes the changes made since a known point, and has a Node.js
 * script decode them with the Automerge JavaScript package. The script's JSON output is then
 * compared as a list of actions and keys.
 */
#include "SharedModelTestSupport.h"

#include "shared/membership/NativeMembershipRecord.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

using Edit = NativeMembershipEdit;

class MembershipFieldOrderTest : public SharedModelFixture {
protected:
    // The keys each change's operations wrote, in order, as another client decodes them.
    QList<QStringList> writtenKeys(AutomergeDocument& doc, const AutomergeHeads& since)
    {
        const QString node = QStandardPaths::findExecutable(u"node"_qs);
        // The checks in this helper are EXPECT and not ASSERT because it returns a value, and
        // ASSERT works only in void functions. After a failure it therefore runs on.
        EXPECT_FALSE(node.isEmpty()) << "Node.js is needed (scripts/install-deps installs it)";
        QTemporaryDir folder;
        const QString path = folder.filePath(u"changes"_qs);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(take(doc.encodeChangesSince(since)));
        // Closing flushes the buffered bytes, so the script started next finds the complete file.
        file.close();
        QProcess process;
        process.start(node,
                      {QwTest::sourceDir() + u"/tests/shared/MembershipFieldOrder.cjs"_qs,
                       QwTest::sourceDir() + u"/third_party/automerge/node_modules/@automerge/automerge"_qs, path});
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        QList<QStringList> changes;
        // The output is an array of changes, each an array of operations with an action and a key.
        // Output that is not valid JSON gives an empty list, which the caller's size check
        // catches.
        for (const QJsonValue& change : QJsonDocument::fromJson(process.readAllStandardOutput()).array()) {
            QStringList keys;
            for (const QJsonValue& op : change.toArray())
                keys.append(op[u"action"_qs].toString() + u' ' + op[u"key"_qs].toString());
            changes.append(keys);
        }
        return changes;
    }
};

TEST_F(MembershipFieldOrderTest, EntriesAreWrittenWholeInTheirFieldOrder)
{
    AutomergeDocument doc = shared({});
    // Taken after the script is created, so the owner entry written at creation stays out of the
    // decoded keys.
    const AutomergeHeads before = take(doc.heads());
    ASSERT_TRUE(succeeded(NativeMembershipRecord::apply(
        {Edit::RecordInvites{{u"Ben@Example.com"_qs}, NativeInviteRole::editor, u"user-1"_qs}}, doc)));
    NativeMembershipRestore back;
    back.userId = u"cy"_qs;
    back.member = NativeSharedMembership::Entry{NativeMembershipRole::Owner, u"user-1"_qs, u"cy@example.com"_qs};
    ASSERT_TRUE(succeeded(NativeMembershipRecord::apply({Edit::Restore{back}}, doc)));
    // A role change to the role already there writes nothing.
    ASSERT_TRUE(succeeded(NativeMembershipRecord::apply({Edit::RecordRole{u"cy"_qs, NativeInviteRole::owner}}, doc)));

    const QList<QStringList> changes = writtenKeys(doc, before);
    ASSERT_EQ(changes.size(), 1) << "the open change holds all three edits";
    // The order is by, email, role, with email left out for the invite, which has none. That gives
    // three operations for Ben and four for Cy; a write by the last edit would show up as an
    // eighth.
    EXPECT_EQ(changes.first(),
              (QStringList{u"makeMap ben@example.com"_qs, u"set by"_qs, u"set role"_qs, u"makeMap cy"_qs, u"set by"_qs,
                           u"set email"_qs, u"set role"_qs}));
}

} // namespace
