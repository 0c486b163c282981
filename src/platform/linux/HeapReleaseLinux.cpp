/*
 * Asks the allocator to give unused heap pages back to the system; without glibc the call does
 * nothing.
 */
#include "platform/HeapRelease.h"

#include <malloc.h>

void HeapRelease::returnFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
