/*
 * Hands unused C runtime heap memory back, then compacts the process heap.
 */
#include "platform/HeapRelease.h"

#include <malloc.h>
#include <windows.h>

void HeapRelease::returnFreeMemory()
{
    _heapmin();
    HeapCompact(GetProcessHeap(), 0);
}
