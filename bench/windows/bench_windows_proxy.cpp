// Switching the system proxy on and back through WinINet in process, beside one run of
// reg.exe (what each setting cost when the proxy was switched through reg and PowerShell;
// Wine has no PowerShell, so the baseline is reg alone, a lower bound of the old way).
// The account's settings are put back at the end.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <windows.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include "WindowsBench.h"
#include "platform/windows/WinInetProxy.h"

using WindowsBench::await;
using WindowsBench::median;

namespace {
QString systemTool(const wchar_t *name)
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return QString::fromWCharArray(folder, int(length)) + u'\\' + QString::fromWCharArray(name);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    constexpr int rounds = 21;
    WinInetProxy proxy;
    const std::optional<Json> original = await(proxy.saveState());
    std::vector<double> on, back, reg;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        const std::optional<Json> saved = await(proxy.saveState());
        await(proxy.enableHttpAndSocksProxy());
        on.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        await(proxy.disableProxy());
        if (saved)
            await(proxy.restoreState(*saved));
        back.push_back(timer.nsecsElapsed() / 1e6);
    }
    const QString regExe = systemTool(L"reg.exe");
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        QProcess::execute(regExe, {"add", R"(HKCU\Software\VexloraBench)", "/v", "ProxyEnable", "/t", "REG_DWORD", "/d", "0", "/f"});
        reg.push_back(timer.nsecsElapsed() / 1e6);
    }
    QProcess::execute(regExe, {"delete", R"(HKCU\Software\VexloraBench)", "/f"});
    if (original)
        await(proxy.restoreState(*original));
    const double regMs = median(reg);
    std::printf("switch on (save + enable), in process: %.2f ms (median of %d)\n", median(on), rounds);
    std::printf("switch back (disable + restore), in process: %.2f ms\n", median(back));
    std::printf("one reg.exe run (baseline): %.1f ms; switch on / one reg run: %.3f, switch back / one reg run: %.3f\n",
                regMs, median(on) / regMs, median(back) / regMs);
    return 0;
}
