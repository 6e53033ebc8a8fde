#pragma once

#include "automerge/AutomergeError.h"

#include <QString>

#include <expected>
#include <memory>

class AutomergeEngine;
struct AutomergePackage;

// The Automerge library loaded into a global of the JavaScript engine (AutomergeEngine.h), for the one
// thread that made it. Documents keep their host alive and are used on its thread only: any use from
// another thread is refused with a WrongThread error.
//
// Loading compiles the package's WebAssembly module synchronously, which the engine allows on any
// thread, event loop or not. The first host of the process loads the engine module.
class AutomergeHost {
public:
    // The host of the calling thread, made on first use and kept while anything holds it (its documents
    // hold it): once the last holder lets go, the host and its module's memory go, and the thread's next
    // call makes a fresh one (about a millisecond). A host whose library trapped (a Terminated error) is
    // replaced by a fresh one here.
    static std::expected<std::shared_ptr<AutomergeHost>, AutomergeError> forThisThread();
    // Forgets the calling thread's host: the next forThisThread makes a fresh one, while the old one
    // lives on with whatever still holds it. A thread that ends under a Qt event loop calls this before
    // the loop goes.
    static void releaseThisThread();

    // A new host of the calling thread with `package` loaded, apart from the thread's own; for
    // measuring the load and for tests.
    static std::expected<std::shared_ptr<AutomergeHost>, AutomergeError> create(const AutomergePackage& package);

    AutomergeHost(const AutomergeHost&) = delete;
    AutomergeHost& operator=(const AutomergeHost&) = delete;
    ~AutomergeHost();

    bool isOwnerThread() const;
    // Whether the library trapped; every later call of its documents fails.
    bool isTerminated() const { return m_terminated; }

    // For AutomergeDocument: the engine the library runs in, and the note that it trapped.
    AutomergeEngine& engine() { return *m_engine; }
    void noteError(const AutomergeError& error);

private:
    explicit AutomergeHost(std::unique_ptr<AutomergeEngine> engine);

    std::unique_ptr<AutomergeEngine> m_engine;
    bool m_terminated = false;
};
