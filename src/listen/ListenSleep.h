#pragma once

#include <QCoro/QCoroTask>

class NativeSharedClock;

// A wait of `seconds` on a clock, resumed on the main thread (at once when the clock fires there, as a
// manual clock does in tests).
QCoro::Task<> listenSleep(NativeSharedClock& clock, double seconds);
