#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <expected>

// Why LZFSE data could not be decompressed. Carries the kind of fault and where in the input the
// block holding it starts, for logs; message() is the text to show people.
struct LzfseError {
    enum class Kind {
        Truncated, // the data ends before its end-of-stream marker
        Corrupt,   // a block header or its coded contents do not make sense
        TooLarge,  // the decompressed data would exceed the caller's limit
    };

    Kind kind = Kind::Corrupt;
    qsizetype offset = 0;

    QString message() const;
    friend bool operator==(const LzfseError&, const LzfseError&) = default;
};

// The LZFSE stream format: blocks "bvx-" (stored), "bvxn" (LZVN), "bvx1" and "bvx2" (LZ matches
// with FSE-coded literals and L/M/D values), ended by "bvx$". Files written here decode with the
// standard decoder and the other way round.
namespace Lzfse {

inline constexpr qsizetype DefaultMaxDecodedSize = qsizetype(1) << 30;

// Decompresses a whole stream. Every fault in the input (truncation, damage, a match reaching
// before the start) is an error; output beyond maxDecodedSize is refused before it is produced,
// and memory grows with the output actually produced, never with sizes the headers claim.
// Bytes after the end-of-stream marker are ignored, as the standard decoder does.
std::expected<QByteArray, LzfseError> decode(QByteArrayView data, qsizetype maxDecodedSize = DefaultMaxDecodedSize);

// Compresses into "bvx2" blocks, with a stored block wherever compression does not pay
// (very small inputs, incompressible stretches). Always ends with "bvx$".
QByteArray encode(QByteArrayView data);

} // namespace Lzfse
