#pragma once

#include <functional>

// One test of this program run again in a child process of its own, for a fault that is the whole
// process's (a file-size limit, capabilities dropped): the parent runs the child and fails unless the
// child's test passed, and the child, told by `mark` in its environment, runs the test itself.
namespace ChildTest {

// Whether this process is the child that runs one test under `mark`.
bool inChild(const char* mark);
// Runs `test` ("Suite.Name") of this program as a child marked `mark` and fails the test unless it passed.
// `beforeExec` runs in the child between fork and exec (async-signal-safe calls only).
void run(const char* test, const char* mark, std::function<void()> beforeExec = {});

} // namespace ChildTest
