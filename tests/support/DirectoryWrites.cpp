/*
 * Gathers file names from a non-blocking inotify watch set up in the constructor. Each names()
 * call drains the kernel's queue into a list that only grows, one name per event, so a file
 * created and then closed after writing is listed twice.
 */
#include "support/DirectoryWrites.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstring>

DirectoryWrites::DirectoryWrites(const QString& folder)
    : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd >= 0)
        m_watch =
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO);
}

DirectoryWrites::~DirectoryWrites()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList DirectoryWrites::names()
{
    if (m_fd < 0)
        return m_names;
    alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer.data(), buffer.size());
        // With IN_NONBLOCK an empty queue makes read fail rather than wait, which ends the drain.
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            if (event.len > 0)
                m_names.append(QFile::decodeName(buffer.data() + at + sizeof(inotify_event)));
            // Records vary in size: event.len counts the name bytes after the fixed header.
            at += ssize_t(sizeof(inotify_event) + event.len);
        }
    }
    return m_names;
}
