// Reads the parts of the service's answers and links that the shell looks at: the support code of a
// body and a link's shared-script id. Whatever they give must be of their valid forms.
#include "app/NativeSharedLink.h"
#include "reporting/support/NativeSupportCode.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const auto code = NativeSupportCode::from(NativeSupportCode::HeaderList{{"X-Request-Id", bytes.left(16)}}, bytes);
    if (code && NativeSupportCode::validated(*code) != code)
        std::abort();

    const auto id = NativeSharedLink::documentId(QUrl(QString::fromUtf8(bytes)),
                                                 QUrl(QStringLiteral("https://cloud.example.test")));
    if (id && !(id->size() == 36 || id->size() == 46))
        std::abort();
    return 0;
}
