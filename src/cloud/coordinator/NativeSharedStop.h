#pragma once

// Why an open shared session stopped talking to the service while it stays open. The session resumes
// after sessionEnded and collaborationOff when asked; removed and signedOut are for good.
enum class NativeSharedStop {
    removed,
    collaborationOff,
    signedOut,
    sessionEnded
};
