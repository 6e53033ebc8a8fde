#pragma once

#include "shared_authorship_views/NativeSpring.h"

#include <optional>

// Marks the changes made while it lives as animated with a spring (or, given none, as not animated), so
// that a view reacting to a model's signal at that moment knows whether to move or to jump. Scopes nest;
// the innermost wins. Main thread only.
class NativeAnimationScope {
public:
    explicit NativeAnimationScope(std::optional<NativeSpring> spring);
    ~NativeAnimationScope();
    NativeAnimationScope(const NativeAnimationScope&) = delete;
    NativeAnimationScope& operator=(const NativeAnimationScope&) = delete;

    // The spring of the innermost live scope; none outside every scope or inside one without a spring.
    static std::optional<NativeSpring> current();

private:
    std::optional<NativeSpring> m_outer;
};
