// Envelopes come from the service and from other members. The first input byte chooses what the rest is:
// even, a whole envelope for the header reader and for opening under a fixed key and context; odd, a body
// (its flags in the second byte) sealed here under that key, so that unpadding and inflating see arbitrary
// authenticated bodies. Last, the input sealed as a payload must open to itself.

#include "crypto/E2EEAESGCM.h"
#include "crypto/E2EEEnvelope.h"
#include "crypto/E2EEKey.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const E2EEKey& fixedKey()
{
    static const E2EEKey key = *E2EEKey::make(QByteArray(16, '\x11'), QByteArray(32, '\x22'));
    return key;
}

const E2EEContext context{E2EEEnvelopeKind::sharedChange, u"user-1"_s, u"script-1"_s, 7, {}, {}};

QByteArray sealedBody(quint8 flags, QByteArrayView body)
{
    QByteArray header;
    header.append(char(1));
    header.append(char(1));
    header.append(char(E2EEEnvelopeKinds::wireByte(context.kind)));
    header.append(char(flags));
    header.append(fixedKey().id());
    const QByteArray nonce(12, '\x33');
    header.append(nonce);
    const QByteArray additional = header + context.binding()->toUtf8();
    return header + E2EEAESGCM::seal(fixedKey().key(), nonce, body, additional);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArrayView input(data + 1, qsizetype(size - 1));

    if (data[0] % 2 == 0) {
        const auto header = E2EEEnvelope::header(input);
        const auto opened = E2EEEnvelope::open(input, fixedKey(), context);
        if (!header && (opened || opened.error() != header.error()))
            std::abort();
    } else {
        const quint8 flags = quint8(input[0]) & 0x03;
        const QByteArrayView body = input.sliced(1);
        const auto opened = E2EEEnvelope::open(sealedBody(flags, body), fixedKey(), context);
        if (flags == 0 && opened != body.toByteArray())
            std::abort();
        if (opened && opened->size() > E2EEEnvelope::InflatedLimit)
            std::abort();
    }

    for (const bool compress : {false, true}) {
        const auto sealed = E2EEEnvelope::seal(input, fixedKey(), context, compress);
        if (!sealed || E2EEEnvelope::open(*sealed, fixedKey(), context) != input.toByteArray())
            std::abort();
    }
    return 0;
}
