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
cd "${ZORVEL_BUILD_DIR:-build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
