#pragma once

namespace ambrix {

// The program: one instance per session, the application delegate, the main loop.
class AmbrixApplication {
public:
    // Runs the application and returns the process's exit status. A second start hands a
    // reopen to the running instance and returns 0 (1 when the running instance did not
    // answer).
    static int run(int argc, char** argv);
};

} // namespace ambrix
