#pragma once

#include <QLatin1StringView>

#include <functional>

// Runs main-thread work that may block under an operation tag ("document_open", "document_save",
// "document_window"), so that a stall is blamed on it.
class MainOperationWatch {
public:
    virtual ~MainOperationWatch() = default;
    virtual void during(QLatin1StringView operation, const std::function<void()>& work) = 0;
};
