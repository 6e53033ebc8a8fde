#include "cloud/sync/NativeCloudSyncEngine.h"

#include "platform/SerialExecutor.h"

NativeCloudSyncEngine::NativeCloudSyncEngine(QString documentId, NativeCloudSyncContext context)
    : m_documentId(std::move(documentId)),
      m_context(std::move(context)),
      m_executor(std::make_unique<SerialExecutor>(QStringLiteral("cloud sync engine")))
{
}

NativeCloudSyncEngine::~NativeCloudSyncEngine() = default;
