#!/usr/bin/env bash
# Builds the client and runs every test twice: in a normal build, then in a build with
# AddressSanitizer, UndefinedBehaviorSanitizer and the libFuzzer targets; in between, the
# Windows build of the client and of the core library's Windows tests, run under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

source scripts/compiler-cache.sh
jobs=$(nproc)

echo "== Normal build (build/, with the demo program the end-to-end tests drive)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXLORA_PACKAGE_CORE=/usr/bin/v2ray >/dev/null
cmake --build build --parallel "$jobs"
ctest --test-dir build --output-on-failure --parallel "$jobs"

echo "(the normal build and its tests: $SECONDS s in all so far)"

echo "== Windows build under Wine (build-win/)"
windows_started=$SECONDS
bash scripts/windows-test.sh
echo "(the Windows leg: $(( SECONDS - windows_started )) s)"

echo "== Sanitizer and fuzzing build (build-asan/)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXLORA_SANITIZE=ON -DVEXLORA_FUZZ=ON \
      -DVEXLORA_BENCH=OFF >/dev/null
cmake --build build-asan --parallel "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "All tests of build/ and build-win/ passed ($SECONDS s in all so far). Running those of build/ again under the sanitizers, with the fuzzers:"
ctest --test-dir build-asan --output-on-failure --parallel "$jobs"
