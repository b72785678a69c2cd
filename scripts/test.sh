#!/usr/bin/env bash
# Installs what is needed, starts the database server, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/firebird.sh
set -a
. "${ZORVEL_DBLOGIN:-/etc/zorvel/dblogin.conf}"
set +a
bash scripts/build.sh
# A One Definition Rule violation links silently in the build above: a build of its own fails on it.
bash scripts/check-odr.sh
cd "${ZORVEL_BUILD_DIR:-build}"
# The test databases are made as an installation makes them, by the owner login that only root
# may read (/etc/zorvel/dbowner.conf); root also reads the programs' login from its file.
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
# Each test runs once: a test that fails is a fault to fix, never hidden by a second run.
$SUDO env QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
cd - >/dev/null
# The same suite once more under the address and undefined-behaviour sanitizers.
bash scripts/check-sanitizers.sh
