#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// The chunk framing of Automerge's binary format, shared by the change reader and the loading of
// saved documents. Internal to the shared script model.
namespace SharedAutomerge::Framing {

inline constexpr quint8 DocumentType = 0;
inline constexpr quint8 ChangeType = 1;
inline constexpr quint8 CompressedChangeType = 2;

// One chunk's frame at some position: its checksum, type and where its stored contents lie.
struct Frame {
    QByteArrayView checksum;
    quint8 type = 0;
    qsizetype contentsBegin = 0;
    qsizetype contentsEnd = 0;
};

// A ULEB128 of at most 8 bytes, all inside `bytes`, read at `at`, which moves past it.
std::optional<quint64> readUleb(QByteArrayView bytes, qsizetype& at);
// The frame at `p`: at least 10 bytes there, the magic, a length that fits what remains.
std::optional<Frame> readFrame(QByteArrayView bytes, qsizetype p);

} // namespace SharedAutomerge::Framing
