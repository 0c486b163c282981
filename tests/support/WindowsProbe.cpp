// What the Windows end-to-end tests ask of the system while the client runs under Wine, as
// another program of the same user sees it:
//   windows_probe lan-set                  the user's own LAN proxy settings (below) written,
//                                          then printed as the system keeps them
//   windows_probe lan                      the LAN proxy settings printed the same way
//   windows_probe lan-is-ours              exit 0 when they point at the client's HTTP inbound
//   windows_probe fetch URL                a request through the system's proxy settings
//                                          (WinINet, INTERNET_OPEN_TYPE_PRECONFIG): the body
//                                          on standard output, exit 0 on 200
//   windows_probe count IMAGE              the number of processes of that image name
//   windows_probe terminate IMAGE          TerminateProcess of each, waited for
//   windows_probe end-session IMAGE CORE   the end of the session as the windows of IMAGE's
//                                          processes receive it: WM_QUERYENDSESSION to each,
//                                          then WM_ENDSESSION; once the last returns, the LAN
//                                          settings printed, and exit 0 when CORE's processes
//                                          have ended
//   windows_probe program-file EXE         the program file's resources: its version
//                                          information, icons and manifest printed; exit 0
//                                          when all are there
//   windows_probe windows IMAGE            the visible top-level windows of IMAGE's processes:
//                                          each window's frame, its client area and its
//                                          monitor's work area (left top right bottom, in
//                                          pixels); exit 1 when none is visible
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>
#include <wininet.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "support/WinInetLan.h"

using namespace WinInetLan;

namespace {
// A proxy of their own, on (Wine keeps a bypass list only for a proxy that is on).
const LanOptions usersOwn{PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY, "proxy.corp.example:8080", "*.corp.example;<local>", ""};

std::vector<DWORD> processesOf(const std::wstring &image)
{
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, image.c_str()) == 0)
            found.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return found;
}

std::vector<HANDLE> open(const std::vector<DWORD> &pids, DWORD access)
{
    std::vector<HANDLE> handles;
    for (DWORD pid : pids) {
        if (HANDLE process = OpenProcess(access, FALSE, pid))
            handles.push_back(process);
    }
    return handles;
}

bool allEnded(const std::vector<HANDLE> &processes, DWORD wait)
{
    for (HANDLE process : processes) {
        if (WaitForSingleObject(process, wait) != WAIT_OBJECT_0)
            return false;
    }
    return true;
}

struct WindowSearch
{
    std::vector<DWORD> pids;
    std::vector<HWND> windows;
};

BOOL CALLBACK collect(HWND window, LPARAM parameter)
{
    auto *search = reinterpret_cast<WindowSearch *>(parameter);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    for (DWORD wanted : search->pids) {
        if (pid == wanted)
            search->windows.push_back(window);
    }
    return TRUE;
}

void printLan(const LanOptions &options)
{
    std::printf("flags %lu, server \"%s\", bypass \"%s\", script \"%s\"\n", options.flags,
                qPrintable(options.server), qPrintable(options.bypass), qPrintable(options.autoConfigUrl));
}

int fetch(const std::wstring &url)
{
    HINTERNET internet = InternetOpenW(L"vexlora-probe", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!internet)
        return 3;
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;
    HINTERNET request = InternetOpenUrlW(internet, url.c_str(), nullptr, 0, flags, 0);
    if (!request) {
        std::fprintf(stderr, "no answer, error %lu\n", GetLastError());
        InternetCloseHandle(internet);
        return 1;
    }
    DWORD status = 0;
    DWORD size = sizeof(status);
    HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
    char buffer[4096];
    DWORD read = 0;
    while (InternetReadFile(request, buffer, sizeof(buffer), &read) && read > 0)
        std::fwrite(buffer, 1, read, stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "status %lu\n", status);
    InternetCloseHandle(request);
    InternetCloseHandle(internet);
    return status == 200 ? 0 : 1;
}

std::wstring versionString(const std::vector<char> &info, const wchar_t *name)
{
    struct Translation
    {
        WORD language;
        WORD codePage;
    } *translations = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translations), &size)
        || size < sizeof(Translation))
        return {};
    wchar_t path[128];
    std::swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language, translations[0].codePage, name);
    wchar_t *value = nullptr;
    if (!VerQueryValueW(info.data(), path, reinterpret_cast<void **>(&value), &size) || !value)
        return {};
    return value;
}

int programFile(const std::wstring &file)
{
    bool complete = true;
    const DWORD infoSize = GetFileVersionInfoSizeW(file.c_str(), nullptr);
    std::vector<char> info(infoSize);
    if (infoSize == 0 || !GetFileVersionInfoW(file.c_str(), 0, infoSize, info.data())) {
        std::printf("version information: none\n");
        complete = false;
    } else {
        for (const wchar_t *name : {L"ProductName", L"CompanyName", L"FileVersion", L"ProductVersion"}) {
            const std::wstring value = versionString(info, name);
            std::printf("%ls: %ls\n", name, value.c_str());
            complete = complete && !value.empty();
        }
    }
    const UINT icons = ExtractIconExW(file.c_str(), -1, nullptr, nullptr, 0);
    HICON large = nullptr;
    HICON small = nullptr;
    ExtractIconExW(file.c_str(), 0, &large, &small, 1);
    std::printf("icons: %u, large %s, small %s\n", icons, large ? "yes" : "no", small ? "yes" : "no");
    complete = complete && icons > 0 && large && small;
    if (large)
        DestroyIcon(large);
    if (small)
        DestroyIcon(small);
    HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    HRSRC manifest = module ? FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)) : nullptr;
    std::string text;
    if (manifest) {
        const char *data = static_cast<const char *>(LockResource(LoadResource(module, manifest)));
        if (data)
            text.assign(data, SizeofResource(module, manifest));
    }
    if (module)
        FreeLibrary(module);
    for (const char *wanted : {"asInvoker", "PerMonitorV2", "longPathAware", "Microsoft.Windows.Common-Controls",
                               "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
        const bool found = text.find(wanted) != std::string::npos;
        std::printf("manifest %s: %s\n", wanted, found ? "yes" : "no");
        complete = complete && found;
    }
    return complete ? 0 : 1;
}

int visibleWindows(const std::wstring &image)
{
    WindowSearch search{processesOf(image), {}};
    EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
    int visible = 0;
    for (HWND window : search.windows) {
        if (!IsWindowVisible(window))
            continue;
        ++visible;
        RECT frame{};
        GetWindowRect(window, &frame);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT &work = monitor.rcWork;
        RECT client{};
        GetClientRect(window, &client);
        POINT topLeft{client.left, client.top};
        POINT bottomRight{client.right, client.bottom};
        ClientToScreen(window, &topLeft);
        ClientToScreen(window, &bottomRight);
        std::printf("frame %ld %ld %ld %ld client %ld %ld %ld %ld work %ld %ld %ld %ld\n", frame.left, frame.top,
                    frame.right, frame.bottom, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y, work.left, work.top,
                    work.right, work.bottom);
    }
    if (visible == 0)
        std::printf("none\n");
    return visible > 0 ? 0 : 1;
}

int endSession(const std::wstring &image, const std::wstring &core)
{
    WindowSearch search{processesOf(image), {}};
    if (search.pids.empty()) {
        std::fprintf(stderr, "no process of that name\n");
        return 2;
    }
    EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
    const std::vector<HANDLE> cores = open(processesOf(core), SYNCHRONIZE);
    std::fprintf(stderr, "%zu windows, %zu core processes\n", search.windows.size(), cores.size());
    if (search.windows.empty() || cores.empty())
        return 2;
    for (HWND window : search.windows) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 20000, &answer);
    }
    for (HWND window : search.windows)
        SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 20000, nullptr);
    // Windows may end the process now: what had to be done is done.
    printLan(readLan());
    // The job's end is asynchronous in Wine by a few milliseconds.
    const bool coreEnded = allEnded(cores, 2000);
    std::fprintf(stderr, "core ended: %s\n", coreEnded ? "yes" : "no");
    return coreEnded ? 0 : 1;
}
} // namespace

int main()
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"lan-set" && argc == 2) {
        if (!writeLan(usersOwn))
            return 1;
        printLan(readLan());
        return 0;
    }
    if (command == L"lan" && argc == 2) {
        printLan(readLan());
        return 0;
    }
    if (command == L"lan-is-ours" && argc == 2) {
        const LanOptions now = readLan();
        printLan(now);
        return (now.flags & PROXY_TYPE_PROXY) && now.server.contains(QLatin1String("127.0.0.1:10809")) ? 0 : 1;
    }
    if (command == L"fetch" && argc == 3)
        return fetch(argv[2]);
    if (command == L"count" && argc == 3) {
        std::printf("%zu\n", processesOf(argv[2]).size());
        return 0;
    }
    if (command == L"terminate" && argc == 3) {
        const std::vector<HANDLE> processes = open(processesOf(argv[2]), PROCESS_TERMINATE | SYNCHRONIZE);
        for (HANDLE process : processes)
            TerminateProcess(process, 9);
        return !processes.empty() && allEnded(processes, 10000) ? 0 : 1;
    }
    if (command == L"program-file" && argc == 3)
        return programFile(argv[2]);
    if (command == L"windows" && argc == 3)
        return visibleWindows(argv[2]);
    if (command == L"end-session" && argc == 4)
        return endSession(argv[2], argv[3]);
    std::fprintf(stderr, "usage: see the head of WindowsProbe.cpp\n");
    return 2;
}
