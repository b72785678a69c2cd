#!/usr/bin/env bash
# Builds the programs as Release with link-time optimization into a folder of its own, so that the
# linker sees every library's types at once: a type or function defined twice with different
# contents (a One Definition Rule violation, which a normal build links silently and which then
# destroys one type as the other) fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ZORVEL_ODR_BUILD_DIR:-build-odr}
ODR_FLAGS="-Wodr -Werror=odr -Werror=lto-type-mismatch"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON \
    -DZORVEL_TESTS=OFF -DCMAKE_CXX_FLAGS="$ODR_FLAGS" -DCMAKE_EXE_LINKER_FLAGS="$ODR_FLAGS" >/dev/null
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --build "$BUILD_DIR" --parallel --target Zorvel Dravon zorvel-initdb
