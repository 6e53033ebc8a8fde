#pragma once

// What the signed-in user may do to a shared script.
enum class NativeSharedAccess { edit, read };
