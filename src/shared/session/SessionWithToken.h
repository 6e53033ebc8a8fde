#pragma once

#include "shared/session/NativeSharedSession.h"

#include <QCoro/QCoroTask>

namespace SessionWithToken {

// A token first, then the call with it. A free coroutine, so what it uses lives in its own frame and not in
// whatever started it (a hook, a session operation).
template <typename T, typename Call>
QCoro::Task<NativeSharedSession::Result<T>> withToken(NativeSharedSession::TokenSource token, Call call)
{
    auto asking = token();
    const auto answer = co_await asking;
    if (!answer)
        co_return std::unexpected(answer.error());
    auto calling = call(*answer);
    co_return co_await calling;
}

} // namespace SessionWithToken
