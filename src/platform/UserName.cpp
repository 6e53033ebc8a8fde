/*
 * Looks up the current user's entry in the password database and takes the full name, then the
 * login name, or the USER variable when there is no entry.
 */
#include "platform/UserName.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace UserName {

QString full()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is no error: the call returns 0 and leaves found null, so both are
    // tested.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return qEnvironmentVariable("USER");
    const QString gecos = QString::fromLocal8Bit(found->pw_gecos ? found->pw_gecos : "").section(u',', 0, 0).trimmed();
    if (!gecos.isEmpty())
        return gecos;
    return QString::fromLocal8Bit(found->pw_name ? found->pw_name : "");
}

} // namespace UserName
