#!/usr/bin/env bash
# Builds the whole suite a second time with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-san/, or $ZORVEL_SAN_BUILD_DIR) and runs it once: any report fails the run.
# Leaks are not checked; undefined behaviour aborts the test that hits it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ZORVEL_SAN_BUILD_DIR:-build-san}
start=$(date +%s)
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug -DZORVEL_ASAN=ON -DZORVEL_UBSAN=ON \
    >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
built=$(date +%s)
cd "$BUILD_DIR"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
# Qt and Firebird are not built with the sanitizers: only reports from our code can be seen.
san_env=(
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    QT_QPA_PLATFORM=offscreen
)
status=0
$SUDO env "${san_env[@]}" ctest --output-on-failure -j "$(nproc)" || status=$?
echo "sanitizers: build $((built - start)) s, tests $(($(date +%s) - built)) s"
exit $status
