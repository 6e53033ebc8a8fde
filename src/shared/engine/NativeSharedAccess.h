#pragma once

// What the signed-in user may do to a shared script: the one type the service, the document and the
// engine share (an engine file includes the transport, which names it too).
#include "service/NativeSharedAccess.h"
