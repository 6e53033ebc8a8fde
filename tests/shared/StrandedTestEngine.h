#pragma once

// An engine over one live document: reads run the body on it, and each stranded-import step runs in
// SharedAutomerge::change with NativeStrandedDrafts::apply as its body, as the real engine does.

#include "shared/model/NativeSharedEngineReading.h"
#include "shared/model/NativeStrandedDrafts.h"
#include "shared/model/SharedAutomergeChange.h"

#include <functional>
#include <optional>

namespace {

class StrandedTestEngine : public NativeSharedEngineReading {
public:
    explicit StrandedTestEngine(AutomergeDocument& live)
        : m_live(live)
    {}

    bool readable = true;
    // The step (counted from 0) the engine refuses, and with what.
    std::optional<int> refuseStep;
    NativeStrandedFailure refusal = NativeSharedEngineError{NativeSharedEngineError::Kind::editNotApplied};
    int steps = 0;
    int linesSteps = 0;
    int versionsSteps = 0;
    // Runs after each step that landed: other work the engine takes in between.
    std::function<void()> between;
    // Steps whose working copy also carried own changes made after the step's heads.
    int withOwnLaterChanges = 0;

    QCoro::Task<std::expected<void, NativeSharedEngineError>>
    reading(std::function<void(AutomergeDocument&)> body) override
    {
        if (!readable)
            co_return std::unexpected(NativeSharedEngineError{NativeSharedEngineError::Kind::notOpen});
        body(m_live);
        co_return std::expected<void, NativeSharedEngineError>();
    }

    QCoro::Task<NativeStrandedResult<void>> strandedImport(NativeStrandedStep step) override
    {
        const int index = steps++;
        if (!readable)
            co_return std::unexpected(
                NativeStrandedFailure(NativeSharedEngineError{NativeSharedEngineError::Kind::notOpen}));
        if (refuseStep == index)
            co_return std::unexpected(refusal);
        AutomergeHeads heads;
        if (const auto* lines = std::get_if<NativeStrandedLinesStep>(&step)) {
            ++linesSteps;
            heads = lines->root;
        } else {
            ++versionsSteps;
            auto now = m_live.heads();
            if (!now)
                co_return std::unexpected(NativeStrandedFailure(SharedModelError(now.error())));
            heads = *now;
        }
        auto made =
            SharedAutomerge::change(m_live, heads, nullptr, [&](AutomergeDocument& working, const NativeChangeAt& at) {
                withOwnLaterChanges += at.ownChangesAfter;
                return NativeStrandedDrafts::apply(step, working, at);
            });
        if (!made)
            co_return std::unexpected(made.error());
        if (between)
            between();
        co_return NativeStrandedResult<void>();
    }

private:
    AutomergeDocument& m_live;
};

} // namespace
