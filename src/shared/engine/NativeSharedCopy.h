#pragma once

#include <QString>

// Short texts of the shared-script screens.
namespace NativeSharedCopy {

// The name of the row of people present: "People on this script".
QString peopleHere();

// The help text of a "+N" badge: "3 more: Ann, Bo", or "3 more" without names.
QString morePeople(qint64 count, const QString& names);

// The share sheet's "Remove" (a chip's remove button) and "Add people by email" (the invite field).
QString remove();
QString invitePlaceholder();

} // namespace NativeSharedCopy
