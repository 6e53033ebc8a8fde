/*
 * Lowers the process's soft file-size limit and ignores SIGXFSZ while an object lives, then puts
 * both back; the static functions pass one mark to ChildTest.
 */
#include "support/FullDisk.h"

#include "support/ChildTest.h"

#include <csignal>

namespace {

constexpr char fullDiskMark[] = "QW_FULL_DISK_CHILD";

} // namespace

FullDisk::FullDisk(rlim_t bytes)
{
    ::getrlimit(RLIMIT_FSIZE, &m_previous);
    rlimit limit = m_previous;
    limit.rlim_cur = bytes;
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FullDisk::~FullDisk()
{
    ::setrlimit(RLIMIT_FSIZE, &m_previous);
    // Put back after the limit, so that no write still under the lower limit meets the earlier
    // handler.
    std::signal(SIGXFSZ, m_previousHandler);
}

bool FullDisk::inChild()
{
    return ChildTest::inChild(fullDiskMark);
}

void FullDisk::runChild(const char* test)
{
    ChildTest::run(test, fullDiskMark);
}
