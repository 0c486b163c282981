# Sourced by the Windows scripts: the MinGW-w64 Qt of ../shared/toolchains, unpacked once
# per machine into the user's cache folder (a folder named by the archive's sha256, so a
# new archive gets a new folder), and the run's Wine prefix, build-win/wine.
#   windows_sdk           the unpacked prefix's parent ($windows_sdk/prefix)
#   windows_fresh_prefix  a new Wine prefix for this run, copied from one booted once per machine
archive=${VEXLORA_MINGW_QT_ARCHIVE:-../shared/toolchains/qt6.4.2-mingw64-prefix.tar.xz}
sum=$(sha256sum "$archive" | cut -c1-16)
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/vexlora
windows_sdk=$cache_root/mingw-qt-$sum
if [ ! -f "$windows_sdk/.complete" ]; then
    rm -rf "$windows_sdk" "$windows_sdk.partial"
    mkdir -p "$windows_sdk.partial"
    tar -xJf "$archive" -C "$windows_sdk.partial"
    touch "$windows_sdk.partial/.complete"
    mv "$windows_sdk.partial" "$windows_sdk"
fi
export WINEPREFIX=$PWD/build-win/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

windows_fresh_prefix() {
    local pristine=$cache_root/wine-pristine
    if [ ! -f "$pristine/.complete" ]; then
        rm -rf "$pristine"
        WINEPREFIX=$pristine wineboot -i >/dev/null 2>&1
        WINEPREFIX=$pristine wineserver -w
        touch "$pristine/.complete"
    fi
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    cp -a "$pristine" "$WINEPREFIX"
    rm -f "$WINEPREFIX/.complete"
}
