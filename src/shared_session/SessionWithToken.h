#pragma once

#include "errors/NativeAnyError.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <expected>
#include <functional>

namespace SessionWithToken {

// A token first, then the call with it. A free coroutine, so what it uses lives in its own frame and not in
// whatever started it (a hook, a session operation, a library key ring's call).
template<typename T, typename Call>
QCoro::Task<std::expected<T, NativeAnyError>>
withToken(std::function<QCoro::Task<std::expected<QString, NativeAnyError>>()> token, Call call)
{
    auto asking = token();
    const auto answer = co_await asking;
    if (!answer)
        co_return std::unexpected(answer.error());
    auto calling = call(*answer);
    co_return co_await calling;
}

} // namespace SessionWithToken
