#pragma once

#include <QString>

// The file-system-safe name of an id that comes from outside: the id itself when it is 1 to 96 ASCII
// letters, digits, "-" or "_", otherwise the 64 lowercase hex digits of the SHA-256 of its UTF-8 bytes.
// Never path syntax ("/", "..", "."), never longer than a file name may be.
QString idFileName(const QString& id);
