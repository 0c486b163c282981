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

# The interface font of a Windows desktop, as Wine's registry gives it to programs: Windows'
# own is Segoe UI, which Wine lacks, and Qt takes the message font as its default. A font
# Wine names as Qt's font database does ("DejaVu Sans"; Noto Sans comes back as
# "Noto Sans Regular", which Qt then fails to match, falling back to a serif), and Segoe UI
# replaced by it for programs that ask for it by name. Wine's own fonts (fonts-wine) serve
# its dialogs and the installer's pages.
windows_prefix_fonts() {
    local face=$1 hex
    hex=$(python3 -c "import struct, sys
print((struct.pack('<5i8B', -12, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0) + sys.argv[1].encode('utf-16-le').ljust(64, b'\0')).hex())" "$face")
    wine reg add 'HKCU\Control Panel\Desktop\WindowMetrics' /v MessageFont /t REG_BINARY /d "$hex" /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' /d "$face" /f >/dev/null 2>&1
}

windows_fresh_prefix() {
    local pristine=$cache_root/wine-pristine-fonts
    if [ ! -f "$pristine/.complete" ]; then
        rm -rf "$pristine" "$cache_root/wine-pristine"
        WINEPREFIX=$pristine wineboot -i >/dev/null 2>&1
        WINEPREFIX=$pristine windows_prefix_fonts "DejaVu Sans"
        WINEPREFIX=$pristine wineserver -w
        touch "$pristine/.complete"
    fi
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    cp -a "$pristine" "$WINEPREFIX"
    rm -f "$WINEPREFIX/.complete"
}
