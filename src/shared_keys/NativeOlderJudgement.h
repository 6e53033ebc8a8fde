#pragma once

// Whether a key is older than one this writer knows of: `older` certainly superseded, `maybe` a newer
// version may exist.
enum class NativeOlderJudgement {
    no,
    older,
    maybe
};
