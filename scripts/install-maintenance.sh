#!/usr/bin/env bash
# Installs zorvel-initdb for root and schedules the daily maintenance pass of a hall's databases
# (limbo, index statistics). Run as root:
#
#   scripts/install-maintenance.sh BUILD_DIR SERVER DIRECTORY
#
# The program is copied (into /usr/local/lib/zorvel, on the PATH as /usr/local/bin/zorvel-initdb):
# root's daily job never runs a file in a build folder that another user may rebuild.
# ZORVEL_DBOWNER and ZORVEL_DBLOGIN, when set, are written into the job. ZORVEL_INSTALL_ROOT puts
# everything under another root folder (the tests).
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 BUILD_DIR SERVER DIRECTORY" >&2; exit 2; }
BUILD_DIR=$1 SERVER=$2 DIRECTORY=$3
ROOT=${ZORVEL_INSTALL_ROOT:-}

mkdir -p "$ROOT/usr/local/lib/zorvel" "$ROOT/usr/local/bin" "$ROOT/etc/cron.d"
cmake --install "$BUILD_DIR" --prefix "$ROOT/usr/local/lib/zorvel" >/dev/null
ln -sfn ../lib/zorvel/bin/zorvel-initdb "$ROOT/usr/local/bin/zorvel-initdb"

ENVIRONMENT=""
for name in ZORVEL_DBOWNER ZORVEL_DBLOGIN; do
    [ -n "${!name:-}" ] && ENVIRONMENT+="$name=${!name} "
done
JOB="$ROOT/etc/cron.d/zorvel-maintenance"
cat >"$JOB.new" <<CRON
# Written by scripts/install-maintenance.sh: the daily maintenance pass of the hall's databases.
SHELL=/bin/sh
PATH=/usr/local/bin:/usr/bin:/bin
30 4 * * * root ${ENVIRONMENT}zorvel-initdb --maintenance $SERVER $DIRECTORY >>/var/log/zorvel-maintenance.log 2>&1
CRON
chmod 644 "$JOB.new"
mv -f "$JOB.new" "$JOB"
echo "Daily maintenance scheduled in $JOB"
