#!/usr/bin/env bash
# Compiles every source of src/ for Windows, syntax only: clang with a MinGW-w64 target
# against Debian's mingw-w64 headers and Qt's (Linux) headers, so that the Q_OS_WIN code
# paths and the Windows platform folder are checked here. Nothing is linked.
# Usage: windows-syntax-check.sh <build folder holding generated/BuildSettings.h>
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build folder}
gcc_dir=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
if [ ! -d "$gcc_dir/include/c++" ]; then
    echo "missing the MinGW-w64 C++ headers (g++-mingw-w64-x86-64-posix)" >&2
    exit 1
fi

# Only the third-party headers the sources use, without the rest of /usr/include (glibc's
# headers must not shadow MinGW's).
extra=$(mktemp -d)
trap 'rm -rf "$extra"' EXIT
ln -s /usr/include/nlohmann "$extra/nlohmann"
ln -s /usr/include/qt6keychain "$extra/qt6keychain"

qt=/usr/include/x86_64-linux-gnu/qt6
flags=(
    -std=c++20 -fsyntax-only --target=x86_64-w64-mingw32 -nostdinc++
    -isystem "$gcc_dir/include/c++" -isystem "$gcc_dir/include/c++/x86_64-w64-mingw32"
    -isystem /usr/x86_64-w64-mingw32/include
    -DUNICODE -D_UNICODE -DQT_CORE_LIB -DQT_NETWORK_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB
    -I src -I src/platform/windows -I "$build/generated"
    -isystem "$qt" -isystem "$qt/QtCore" -isystem "$qt/QtNetwork" -isystem "$qt/QtGui" -isystem "$qt/QtWidgets"
    -isystem "$qt/QtSvg" -isystem /usr/include/qcoro6 -isystem /usr/include/qcoro6/qcoro -isystem /usr/include/qcoro6/QCoro
    -isystem "$extra"
    -Wno-unknown-attributes -Wno-ignored-attributes
)

printf '%q\n' "${flags[@]}" > "$extra/flags"
mapfile -t sources < <(find src -name '*.cpp' -not -path 'src/platform/linux/*' | sort)
status=0
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} sh -c 'clang++ @"$1" "$2" || { echo "FAILED: $2" >&2; exit 1; }' sh "$extra/flags" {} \
    || status=$?
echo "Windows syntax check: ${#sources[@]} sources, $([ $status -eq 0 ] && echo 'all passed' || echo 'some failed')"
exit $status
