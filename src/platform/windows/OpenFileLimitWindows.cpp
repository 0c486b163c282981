#include "platform/OpenFileLimit.h"

int OpenFileLimit::raiseTo(int wanted)
{
    return wanted; // sockets are handles, not C runtime descriptors: no such limit
}
