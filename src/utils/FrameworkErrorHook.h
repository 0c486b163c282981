#pragma once

// Qt's message handler for the process: every message still reaches Qt's own output;
// critical and fatal messages of the framework (not the client's own channels) are
// also logged on the console diagnostic channel, and one known harmless Qt 6.4 warning
// per statistics query is dropped.
class FrameworkErrorHook
{
public:
    static void install();
};
