/*
 * Stores the flag and signals only real changes, so a repeated value stays silent.
 */
#include "app/NativeLaunchSession.h"

void NativeLaunchSession::setSuppressesAutomaticLibrary(bool suppresses)
{
    if (m_suppressesAutomaticLibrary == suppresses)
        return;
    m_suppressesAutomaticLibrary = suppresses;
    Q_EMIT suppressesAutomaticLibraryChanged(suppresses);
}
