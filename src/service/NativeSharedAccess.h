#pragma once

// The writer's access to a shared script ("edit" and "read" on the wire).
enum class NativeSharedAccess {
    Edit,
    Read,
};
