/*
 * Keeps the current spring in one static that each constructor replaces and each destructor puts
 * back, so scopes must end in reverse order of creation.
 */
#include "shared_authorship_views/NativeAnimationScope.h"

namespace {

std::optional<NativeSpring>& innermost()
{
    static std::optional<NativeSpring> spring;
    return spring;
}

} // namespace

NativeAnimationScope::NativeAnimationScope(std::optional<NativeSpring> spring)
    : m_outer(innermost())
{
    innermost() = spring;
}

NativeAnimationScope::~NativeAnimationScope()
{
    innermost() = m_outer;
}

std::optional<NativeSpring> NativeAnimationScope::current()
{
    return innermost();
}
