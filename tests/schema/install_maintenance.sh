#!/usr/bin/env bash
# The installation copies zorvel-initdb for root and schedules the daily maintenance; the copy
# runs from its own folder, and an operator who runs it is told that it needs root.
#   install_maintenance.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
SOURCE_DIR=$1 BUILD_DIR=$2
# Under /tmp, whatever TMPDIR says: the operator below must be able to reach the installed copy.
ROOT=$(mktemp -d -p /tmp)
chmod 755 "$ROOT"
trap 'rm -rf "$ROOT"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Everything under ROOT, the login files named explicitly: nothing comes from this machine's own
# installation or from the caller's environment.
install_job() {
    ZORVEL_INSTALL_ROOT=$ROOT ZORVEL_DBOWNER=/etc/zorvel/dbowner.conf ZORVEL_DBLOGIN=/etc/zorvel/dblogin.conf \
        bash "$SOURCE_DIR/scripts/install-maintenance.sh" "$BUILD_DIR" localhost /var/lib/zorvel/ >/dev/null
}
install_job
JOB=$ROOT/etc/cron.d/zorvel-maintenance
[ -f "$JOB" ] || fail "no cron job written"
[ "$(stat -c %a "$JOB")" = 644 ] || fail "cron job mode $(stat -c %a "$JOB")"
grep -Eq '^[0-9]+ [0-9]+ \* \* \* root ZORVEL_DBOWNER=/etc/zorvel/dbowner.conf ZORVEL_DBLOGIN=/etc/zorvel/dblogin.conf zorvel-initdb --maintenance localhost /var/lib/zorvel/ ' "$JOB" \
    || fail "no daily root line: $(cat "$JOB")"
grep -q '^PATH=/usr/local/bin:' "$JOB" || fail "the job's PATH does not hold /usr/local/bin"
TOOL=$ROOT/usr/local/bin/zorvel-initdb
[ -x "$TOOL" ] || fail "zorvel-initdb not installed on the PATH folder"
[ -f "$ROOT/usr/local/lib/zorvel/bin/share/schema/catalog.sql" ] || fail "the schema scripts are not beside the copy"
"$TOOL" --help | grep -q -- --maintenance || fail "the installed copy does not run"

# Run again (a second run.sh): the same job, one of it, and the copy still runs.
FIRST=$(cat "$JOB")
install_job
[ "$(cat "$JOB")" = "$FIRST" ] || fail "a second installation changed the job: $(cat "$JOB")"
[ "$(ls "$ROOT/etc/cron.d")" = zorvel-maintenance ] || fail "cron.d holds: $(ls "$ROOT/etc/cron.d")"
"$TOOL" --help | grep -q -- --maintenance || fail "the copy does not run after a second installation"

if [ "$(id -u)" -eq 0 ]; then
    # The owner login root keeps to itself, as the installation writes it.
    OWNER=$ROOT/dbowner.conf
    printf 'ISC_USER=owner\nISC_PASSWORD=secret\n' >"$OWNER"
    chmod 600 "$OWNER"
    OUT=$(ZORVEL_DBOWNER=$OWNER setpriv --reuid=65534 --regid=65534 --clear-groups \
        "$TOOL" --maintenance localhost /var/lib/zorvel/ 2>&1) \
        && fail "an operator's maintenance succeeded"
    echo "$OUT" | grep -q "necesita root" || fail "an operator is not told it needs root: $OUT"
fi
echo "ok"
