#include "app/NativeLaunchSession.h"

NativeLaunchSession& NativeLaunchSession::shared()
{
    static auto* instance = new NativeLaunchSession; // lives until the process ends
    return *instance;
}

void NativeLaunchSession::setSuppressesAutomaticLibrary(bool suppresses)
{
    if (m_suppressesAutomaticLibrary == suppresses)
        return;
    m_suppressesAutomaticLibrary = suppresses;
    Q_EMIT suppressesAutomaticLibraryChanged(suppresses);
}
