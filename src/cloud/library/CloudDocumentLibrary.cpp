#include "cloud/library/CloudDocumentLibrary.h"

QPointer<CloudDocumentLibrary> CloudDocumentLibrary::s_latest;

CloudDocumentLibrary::CloudDocumentLibrary(CloudDocumentLibraryServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    s_latest = this;
}

CloudDocumentLibrary::~CloudDocumentLibrary() = default;

CloudDocumentLibrary* CloudDocumentLibrary::latest()
{
    return s_latest.data();
}
