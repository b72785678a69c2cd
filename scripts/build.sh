#!/usr/bin/env bash
# Configures and builds into build/ (or $ZORVEL_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ZORVEL_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=${ZORVEL_BUILD_TYPE:-Debug} "$@" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
