/*
 * Takes write permission from a folder tree for an object's lifetime, and runs a test in a child
 * process where that also binds root. The destructor puts back the modes that the constructor
 * recorded. One environment mark links the two static methods: runChild() passes it on and
 * inChild() looks for it.
 */
#include "support/ReadOnlyFolder.h"

#include "support/ChildTest.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>

namespace {

constexpr char readOnlyFolderMark[] = "QW_READ_ONLY_FOLDER_CHILD";

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString& folder)
{
    QStringList folders{folder};
    QDirIterator inside(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (inside.hasNext())
        folders.append(inside.next());
    for (const QString& each : std::as_const(folders)) {
        const QByteArray path = QFile::encodeName(each);
        struct stat info {};
        if (::stat(path.constData(), &info) != 0) {
            ADD_FAILURE() << "no folder " << path.constData();
            continue;
        }
        // The mask drops the file type and keeps the permission, set-id and sticky bits: 040755 is
        // stored as 0755.
        m_previous.append({path, info.st_mode & 07777});
        EXPECT_EQ(::chmod(path.constData(), 0500), 0) << path.constData();
    }
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    // Outermost first works because 0500 still lets the owner pass through a folder.
    for (const auto& [path, mode] : std::as_const(m_previous))
        ::chmod(path.constData(), mode);
}

bool ReadOnlyFolder::inChild()
{
    return ChildTest::inChild(readOnlyFolderMark);
}

void ReadOnlyFolder::runChild(const char* test)
{
    ChildTest::run(test, readOnlyFolderMark, [] {
        // A user other than root has none of these already, and cannot drop them (EPERM): nothing to do.
        ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
        ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    });
}
