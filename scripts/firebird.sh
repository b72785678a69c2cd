#!/usr/bin/env bash
# Starts the local Firebird 3 server when it is not running (there is no systemd here) and
# makes the deployment's two database logins.
#
# - The programs' login, /etc/zorvel/dblogin.conf (ISC_USER / ISC_PASSWORD), readable by root
#   and the "zorvel" group only: the Firebird user ZORVEL. It owns nothing; in each database it
#   gets the data rights of the role ZORVEL_APP (zorvel-initdb grants them), no DDL.
# - The owner login, /etc/zorvel/dbowner.conf, readable by root only: the Firebird user
#   ZORVEL_OWNER, which may create databases and owns both (zorvel-initdb, the test fixture).
#
# Both are created on first run with random passwords; nothing of them is kept in the repository.
set -euo pipefail

LOGIN_FILE=${ZORVEL_DBLOGIN:-/etc/zorvel/dblogin.conf}
OWNER_FILE=${ZORVEL_DBOWNER:-/etc/zorvel/dbowner.conf}
DATA_DIR=${ZORVEL_DATA_DIR:-/var/lib/zorvel}

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

server_up() {
    # The server listens on 3050 once it is ready.
    (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null
}

if ! server_up; then
    $SUDO mkdir -p /run/firebird3.0 /var/run/firebird3.0 2>/dev/null || true
    $SUDO chown firebird:firebird /run/firebird3.0 2>/dev/null || true
    if command -v start-stop-daemon >/dev/null; then
        $SUDO start-stop-daemon --start --quiet --background --chuid firebird:firebird \
            --exec /usr/sbin/fbguard -- -forever >/dev/null
    else
        $SUDO -u firebird /usr/sbin/fbguard -forever -daemon
    fi
    for _ in $(seq 1 100); do
        server_up && break
        sleep 0.1
    done
    server_up || { echo "firebird.sh: the Firebird server did not start" >&2; exit 1; }
fi

# SYSDBA's password as the server package set it up.
sysdba_env=/etc/firebird/3.0/SYSDBA.password
sysdba_password=$($SUDO bash -c ". $sysdba_env; printf %s \"\$ISC_PASSWORD\"")

random_password() {
    head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16
}

# Runs isql statements as SYSDBA. isql needs a database to talk to the server, so a scratch one
# is made and dropped around them.
as_sysdba() {
    local scratch=/tmp/zorvel-admin-$$.fdb
    {
        printf "create database 'localhost:%s';\n" "$scratch"
        cat
        printf "commit;\ndrop database;\n"
    } | ISC_USER=SYSDBA ISC_PASSWORD="$sysdba_password" isql-fb -q -b >/dev/null
}

$SUDO mkdir -p "$(dirname "$LOGIN_FILE")" "$(dirname "$OWNER_FILE")"
getent group zorvel >/dev/null || $SUDO groupadd --system zorvel

if [ ! -s "$LOGIN_FILE" ]; then
    password=$(random_password)
    # Create or reset the Firebird user, then write its file. It may not create databases: the
    # owner does.
    printf "create or alter user ZORVEL password '%s';\n" "$password" | as_sysdba
    (
        umask 027
        printf 'ISC_USER=ZORVEL\nISC_PASSWORD=%s\n' "$password" | $SUDO tee "$LOGIN_FILE" >/dev/null
    )
    $SUDO chgrp zorvel "$LOGIN_FILE"
    $SUDO chmod 0640 "$LOGIN_FILE"
fi

if [ ! -s "$OWNER_FILE" ]; then
    password=$(random_password)
    printf "create or alter user ZORVEL_OWNER password '%s';\ngrant create database to user ZORVEL_OWNER;\n" \
        "$password" | as_sysdba
    (
        umask 077
        printf 'ISC_USER=ZORVEL_OWNER\nISC_PASSWORD=%s\n' "$password" | $SUDO tee "$OWNER_FILE" >/dev/null
    )
    $SUDO chown root:root "$OWNER_FILE"
    $SUDO chmod 0600 "$OWNER_FILE"
fi

$SUDO mkdir -p "$DATA_DIR"
$SUDO chown firebird:firebird "$DATA_DIR"
$SUDO chmod 0770 "$DATA_DIR"
