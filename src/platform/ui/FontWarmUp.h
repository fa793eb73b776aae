#pragma once

#include <thread>

namespace ambrix::platform {

// Loads the system's font list on a thread of its own while the main thread goes on starting up.
// The first text a widget lays out otherwise waits for the whole list (the font configuration
// read, every installed face enumerated), about ten milliseconds on the path to the first window.
// The list is shared by every thread and guarded by the font database's own lock, so the main
// thread simply finds it ready, or waits for the rest of it.
//
// Start it once the QGuiApplication exists. It must end before that application does: the
// destructor waits for the thread, so declare it after the application.
class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();

    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // Waits until the list is loaded. Idempotent.
    void wait();

private:
    std::thread thread_;
};

} // namespace ambrix::platform
