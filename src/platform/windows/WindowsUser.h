#pragma once

#include <QString>

#include <windows.h>

// Who runs a process, or owns a kernel object, as a string SID ("S-1-5-21-…"): the
// single-instance pipe's name and the checks of who is at its other end.
class WindowsUser
{
public:
    // This process's user; empty when the system does not say.
    static QString current();
    // The user a process runs as; empty when it cannot be opened (another user's process,
    // without the rights to look) or has ended.
    static QString ofProcess(DWORD pid);
    // The owner of a kernel object (a pipe, a file) through an open handle.
    static QString ownerOf(HANDLE object);
};
