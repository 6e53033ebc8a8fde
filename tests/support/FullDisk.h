#pragma once

#include <sys/resource.h>

// A disk that refuses writes for real: the kernel fails every write past a size with EFBIG, as a full
// disk fails one with ENOSPC. The limit is the whole process's, so a test that sets one runs in a child
// of its own: the test program run again for that one test.
//
//   TEST(Suite, Name)
//   {
//       if (!FullDisk::inChild())
//           return FullDisk::runChild("Suite.Name");   // the parent: the child must pass
//       ... set up ...
//       { FullDisk full(4096); ... writes past 4096 bytes fail ... }   // space is back after the scope
//   }
class FullDisk {
public:
    // Writes that would make a file larger than `bytes` fail from now on (SIGXFSZ ignored, so the
    // write returns the error rather than ending the process).
    explicit FullDisk(rlim_t bytes);
    // Space comes back: the earlier limit again.
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Whether this process is the child that runs one test under a limit.
    static bool inChild();
    // Runs `test` ("Suite.Name") of this program as a child and fails the test unless it passed.
    static void runChild(const char* test);

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};
