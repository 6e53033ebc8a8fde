#pragma once

#include "cloud/sharing/CloudSharingServices.h"
#include "cloud/sharing/NativeShareOutcome.h"
#include "crypto/shared/SharedEnvelopes.h"
#include "model/QuirewellDocumentModel.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <expected>
#include <optional>

// The first share of a private cloud script: it becomes a shared script under a new key of generation 1
// that only its writer holds at first, sealed to their own identity key, with its sealed snapshot and
// sealed title record, in one upload. Keeps nothing: every call works on its own copies and hands the key
// out only inside the member key box of the upload. Never fails; every failure is a result.
//
// A result carries the script's id only when this share moved it to a new one (the move stays on the
// service whatever happens next), so the caller can follow the move.
class NativeFirstShare final : public CloudFirstShare {
public:
    // What the upload is made of before any key exists.
    struct Prepared {
        // The whole Automerge document as saved.
        QByteArray saved;
        SharedMeta meta;
    };
    using Preparation = std::expected<Prepared, NativeFirstShareLocalCode>;

    // Limits, checked in this order. A save this long or longer is refused.
    static constexpr qsizetype SaveLimit = 12'566'528;
    // A title record plaintext longer than this is refused.
    static constexpr qsizetype MetaLimit = SharedEnvelopes::PlaintextLimit;
    // A sealed snapshot longer than this fails the seal check.
    static constexpr qsizetype SnapshotLimit = SharedEnvelopes::EnvelopeLimit;
    // An upload body (estimated or real) this long or longer is refused.
    static constexpr qsizetype BodyLimit = 16'777'217;
    // Padding floors of the snapshot and the title record, and the text length of a member key box.
    static constexpr qsizetype SnapshotFloor = 4096;
    static constexpr qsizetype MetaFloor = 256;
    static constexpr qsizetype BoxTextLength = 214;

    // The shared document of the model with `userId` as its root member, its save and its title record,
    // or why the script can't be shared. Reads the clock only.
    static Preparation prepared(const QuirewellDocumentModel& model, const QString& userId, const QString& email,
                                qint64 revision, const std::optional<QString>& folderId);

    // The length of the envelope that sealing `length` bytes with padding makes, for a padding floor.
    static qsizetype sealedLength(qsizetype length, qsizetype floor);
    // The length of unpadded base64 text of `length` bytes.
    static qsizetype base64Length(qsizetype length);
    // The body length an upload will have: `emptyBody` is the body with empty sealed texts.
    static qsizetype estimatedBody(qsizetype emptyBody, qsizetype saved, qsizetype metaPlaintext);
    // The size refusal of a preparation from its byte counts, none when every limit holds.
    static std::optional<NativeFirstShareLocalCode> sizeRefusal(qsizetype saved, qsizetype metaPlaintext,
                                                                qsizetype emptyBody);

    // The whole share; see the class comment. Runs on the caller's thread; `flush` is awaited there.
    static QCoro::Task<NativeFirstShareResult> run(Request request);

    // CloudFirstShare
    QCoro::Task<NativeFirstShareResult> share(Request request) override;
};
