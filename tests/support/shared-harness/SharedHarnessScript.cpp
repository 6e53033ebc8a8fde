#include "SharedHarnessScript.h"

#include "support/TestKeyring.h"

#include "automerge/AutomergeHost.h"
#include "crypto/E2EEBytes.h"
#include "crypto/E2EEEnvelope.h"
#include "service/NativeCloudAPIClient.h"
#include "service/NativeSharedUploads.h"
#include "shared/model/NativeSharedScriptModel.h"

#include <QDateTime>
#include <QTimeZone>

using namespace Qt::StringLiterals;

QCoro::Task<std::expected<void, QString>> shareHarnessScript(const SharedHarnessOptions& options, QString ownerEmail,
                                                            QStringList invitees)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Harbour Lights"_s,
                                                                 QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc()));
    model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. HARBOUR OFFICE - NIGHT"_s),
                      ScreenplayElement(2, u"action"_s, u"Rain drums on the roof."_s),
                      ScreenplayElement(3, u"action"_s, u"Ida reads the letter again."_s)};
    const auto host = AutomergeHost::forThisThread();
    if (!host)
        co_return std::unexpected(u"no Automerge host"_s);
    auto document = NativeSharedScriptModel::create(model, options.userId, ownerEmail, std::nullopt,
                                                    QDateTime::currentDateTimeUtc());
    if (!document)
        co_return std::unexpected(u"the script could not be made"_s);
    const auto saved = document->save();
    if (!saved)
        co_return std::unexpected(u"the script could not be saved"_s);
    const E2EEContext context{E2EEEnvelopeKind::sharedSnapshot, options.userId, options.documentId, 1, std::nullopt,
                              std::nullopt};
    const auto sealed = E2EEEnvelope::seal(*saved, TestKeyring::key(1, options.keySeed).key, context, false, true);
    if (!sealed)
        co_return std::unexpected(u"the snapshot could not be sealed"_s);

    const auto api = std::make_shared<const NativeCloudAPIClient>(options.service, nullptr, nullptr);
    const NativeFirstShareUpload upload{options.documentId, 0, u"wrap"_s, E2EEBytes::base64URL(*sealed), u"meta"_s,
                                        std::nullopt};
    if (!co_await api->share(upload, options.token))
        co_return std::unexpected(u"the service refused the share"_s);
    if (!invitees.isEmpty() && !co_await api->invite(options.documentId, invitees, NativeInviteRole::editor, options.token))
        co_return std::unexpected(u"the service refused the invitation"_s);
    co_return std::expected<void, QString>();
}
