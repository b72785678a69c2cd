#!/usr/bin/env bash
# The installation copies zorvel-initdb for root and schedules the daily maintenance; the copy
# runs from its own folder, and an operator who runs it is told that it needs root.
#   install_maintenance.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
SOURCE_DIR=$1 BUILD_DIR=$2
ROOT=$(mktemp -d)
chmod 755 "$ROOT"
trap 'rm -rf "$ROOT"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

ZORVEL_INSTALL_ROOT=$ROOT ZORVEL_DBOWNER=/etc/zorvel/dbowner.conf \
    bash "$SOURCE_DIR/scripts/install-maintenance.sh" "$BUILD_DIR" localhost /var/lib/zorvel/ >/dev/null
JOB=$ROOT/etc/cron.d/zorvel-maintenance
[ -f "$JOB" ] || fail "no cron job written"
[ "$(stat -c %a "$JOB")" = 644 ] || fail "cron job mode $(stat -c %a "$JOB")"
grep -Eq '^[0-9]+ [0-9]+ \* \* \* root ZORVEL_DBOWNER=/etc/zorvel/dbowner.conf zorvel-initdb --maintenance localhost /var/lib/zorvel/ ' "$JOB" \
    || fail "no daily root line: $(cat "$JOB")"
grep -q '^PATH=/usr/local/bin:' "$JOB" || fail "the job's PATH does not hold /usr/local/bin"
TOOL=$ROOT/usr/local/bin/zorvel-initdb
[ -x "$TOOL" ] || fail "zorvel-initdb not installed on the PATH folder"
[ -f "$ROOT/usr/local/lib/zorvel/bin/share/schema/catalog.sql" ] || fail "the schema scripts are not beside the copy"
"$TOOL" --help | grep -q -- --maintenance || fail "the installed copy does not run"

# Run again (a second run.sh): the same result, no error.
ZORVEL_INSTALL_ROOT=$ROOT bash "$SOURCE_DIR/scripts/install-maintenance.sh" "$BUILD_DIR" localhost /var/lib/zorvel/ >/dev/null

if [ "$(id -u)" -eq 0 ]; then
    OUT=$(setpriv --reuid=65534 --regid=65534 --clear-groups "$TOOL" --maintenance localhost /var/lib/zorvel/ 2>&1) \
        && fail "an operator's maintenance succeeded"
    echo "$OUT" | grep -q "necesita root" || fail "an operator is not told it needs root: $OUT"
fi
echo "ok"
