#pragma once

#include <QString>

// Where the running client listens for later starts: a name no other user or session
// shares. Linux: a socket file in XDG_RUNTIME_DIR (the user's own runtime folder);
// Windows: a pipe name with the user's SID and the session's number.
class InstanceName
{
public:
    static QString forThisSession();
};
