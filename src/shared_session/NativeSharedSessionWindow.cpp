// What the session does for the window bound to it.
#include "shared_session/NativeSharedSession.h"

void NativeSharedSession::reopen()
{
    if (m_reopen)
        m_reopen();
}
