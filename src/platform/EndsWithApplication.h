#pragma once

#include <functional>

// A thread of ours that must not outlive the application object. Its owner registers how to stop it;
// as the application object is destroyed (a post routine), every one still registered is stopped, one
// at a time, as Qt waits for its global thread pool. A thread that went on past that point would run
// while the process exits, through the exit-time cleanup of the libraries it uses.
//
// Registered while no application exists, it is stopped at the end of the first application that
// follow() sees; owners call it as they take new work.
class EndsWithApplication {
public:
    explicit EndsWithApplication(std::function<void()> stop);
    // Waits while the application's end is stopping this one.
    ~EndsWithApplication();

    EndsWithApplication(const EndsWithApplication&) = delete;
    EndsWithApplication& operator=(const EndsWithApplication&) = delete;

    // Makes sure the running application's end stops the registered threads.
    static void follow();

private:
    static void stopAll();

    std::function<void()> m_stop;
};
