#pragma once

#include <QList>
#include <QString>

#include <sys/types.h>

// A folder that refuses writes for real, though the tests may run as root: the test runs in a child of
// this program whose capabilities leave out overriding file permissions (CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH are dropped from its bounding set before it starts), so a folder made read-only
// refuses every file made, renamed or removed in it with EACCES, as it does for any other user.
//
//   TEST(Suite, Name)
//   {
//       if (!ReadOnlyFolder::inChild())
//           return ReadOnlyFolder::runChild("Suite.Name");   // the parent: the child must pass
//       { ReadOnlyFolder readOnly(folder); ... nothing can be written in folder ... }   // writable again
//   }
class ReadOnlyFolder {
public:
    // The folder, which must exist, and every folder in it are read-only (0500) from now on.
    explicit ReadOnlyFolder(const QString& folder);
    // Writable again, each with the permissions it had.
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    static bool inChild();
    // Runs `test` ("Suite.Name") of this program as such a child and fails the test unless it passed.
    static void runChild(const char* test);

private:
    QList<std::pair<QByteArray, mode_t>> m_previous; // outermost first
};
