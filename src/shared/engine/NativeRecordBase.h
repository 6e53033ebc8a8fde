#pragma once

#include "automerge/AutomergeHeads.h"

#include <QByteArray>

#include <algorithm>

// The saved document the local record is built on: the bytes of the last full save and the heads they
// hold. A record is these bytes with the changes since `heads` appended, which load as one document;
// taking those changes costs the engine's thread a few milliseconds where a full save costs hundreds.
struct NativeRecordBase {
    QByteArray bytes;
    AutomergeHeads heads;

    // Past this many appended bytes the next record is a full save again. A quarter of the base bounds
    // what a record carries twice over a compact one; 256 KiB (some thousands of typed changes) bounds
    // what each record takes to append and what an opening replays change by change, which is far slower
    // per byte than loading a document. The record's steps count with its tail: saves append them until
    // the two pass this, and the next record is a full save. So a save writes about five bytes for each
    // byte typed, the full saves' share included, however long the script (until its base passes 1 MiB),
    // where a record written whole at every save wrote the whole script for a few keystrokes.
    // 48 bytes under the envelope limit: a record's plaintext this large cannot be sealed.
    static constexpr qsizetype largestRecord = 12'566'528;
    static constexpr qsizetype largestTail = 256 * 1024;
    static qsizetype tailLimit(qsizetype baseSize) { return std::min(baseSize / 4, largestTail); }
};
