#pragma once

#include <QString>

namespace UserName {

// The current user's full name from the password database (its first comma-separated field), else
// the login name; empty only when neither is known.
QString full();

} // namespace UserName
