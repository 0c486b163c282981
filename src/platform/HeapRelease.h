#pragma once

// Hands the heap's free pages back to the system. The allocator keeps what a burst of
// work freed (a parsed subscription of thousands of links, its reply) for reuse; a
// client that then idles for hours in the tray should not hold on to it.
class HeapRelease
{
public:
    static void returnFreeMemory();
};
