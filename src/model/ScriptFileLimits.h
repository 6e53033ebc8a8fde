#pragma once

#include <QtGlobal>

// The largest script file any reader takes in whole (".qwg", FDX, Fountain, plain text). A long feature
// is well under a megabyte of text and a title-page image a few tens of megabytes as a data URL; past
// this bound the bytes and the text made from them would cost gigabytes of memory, so such a file is
// refused as not being a script rather than read.
inline constexpr qint64 maximumScriptFileBytes = qint64(256) * 1024 * 1024;
