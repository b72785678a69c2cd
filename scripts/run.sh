#!/usr/bin/env bash
# Demo: installs what is needed, starts the database server, builds, creates a demo hall the
# first time (databases, first administrator), writes the program's settings where they are
# missing and runs Zorvel, never as root (run as root, as the user who called sudo or as the demo
# station's account "zorvel-estacion").
#
#   ZORVEL_SETTINGS        settings file (default /etc/zorvel/settings/settings.ini)
#   ZORVEL_DATA_DIR        folder of the database files on the server, written into the settings
#                          (default: the folder the settings already name, else /var/lib/zorvel)
#   ZORVEL_ADMIN_PASSWORD  password of the demo administrator ADMIN (default "demo")
#   ZORVEL_RIGHTS_KEY      key text of the rights files, written once when the setting is missing
#                          (default: the installation's shipped key text)
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

bash scripts/install-deps.sh
bash scripts/firebird.sh
LOGIN_FILE=${ZORVEL_DBLOGIN:-/etc/zorvel/dblogin.conf}
if [ -n "$SUDO" ] && ! id -nG | tr ' ' '\n' | grep -qx zorvel; then
    # Operators belong to the group that may read the database login and write the settings;
    # the membership counts from the next login, so this run reads the login through sudo.
    $SUDO usermod -aG zorvel "$(id -un)"
fi
set -a
if [ -r "$LOGIN_FILE" ]; then
    . "$LOGIN_FILE"
else
    . <($SUDO cat "$LOGIN_FILE")
fi
set +a
bash scripts/build.sh

BUILD_DIR=${ZORVEL_BUILD_DIR:-build}
SETTINGS=${ZORVEL_SETTINGS:-/etc/zorvel/settings/settings.ini}
export ZORVEL_SETTINGS="$SETTINGS"

# A refusal on the terminal and in the system log.
refuse() {
    echo "run.sh: $*" >&2
    logger -t zorvel-run -p auth.warning -- "$*" 2>/dev/null || true
}

# The database folder: the one asked for, else the one the settings already name, else the default.
# Root's owner login creates and maintains the databases in it, so a folder named by the settings
# counts only from a settings file of root's alone (the operators' group may write the settings).
if ! CURRENT_DIR=$($SUDO env ZORVEL_SETTINGS="$SETTINGS" "$BUILD_DIR/bin/zorvel-initdb" --trusted-setting "Directorio BD"); then
    CURRENT_DIR=""
    refuse "the database folder named in $SETTINGS is not used: that file is not root's alone" \
        "(set ZORVEL_DATA_DIR to choose the folder)"
fi
if [ -n "${ZORVEL_DATA_DIR:-}" ]; then
    DATA_DIR=${ZORVEL_DATA_DIR%/}
elif [ -n "$CURRENT_DIR" ]; then
    DATA_DIR=${CURRENT_DIR%/}
    echo "Database folder from the settings ($SETTINGS): $DATA_DIR"
else
    DATA_DIR=/var/lib/zorvel
fi

# The settings folder is shared with the operators' group (every write replaces the file), so
# anything in it may have been put there by one of them: the values are written by
# zorvel-initdb through the program's own settings store, which reads and replaces only a
# regular file and never writes through a link, whoever runs it.
SETTINGS_DIR=$(dirname "$SETTINGS")
if [ -L "$SETTINGS_DIR" ]; then
    echo "run.sh: the settings folder $SETTINGS_DIR is a symbolic link; not using it" >&2
    exit 1
fi
if [ ! -d "$SETTINGS_DIR" ]; then
    $SUDO mkdir -p "$SETTINGS_DIR"
    if getent group zorvel >/dev/null; then
        $SUDO chgrp -h zorvel "$SETTINGS_DIR"
        $SUDO chmod 2775 "$SETTINGS_DIR"
    fi
fi
$SUDO env ZORVEL_SETTINGS="$SETTINGS" ZORVEL_DBLOGIN="$LOGIN_FILE" "$BUILD_DIR/bin/zorvel-initdb" \
    --setting "Servidor=localhost" \
    --replace-setting "Directorio BD=$DATA_DIR/" \
    --setting "ClaveDerechos=${ZORVEL_RIGHTS_KEY:-Quorin5208}"
if [ -n "$CURRENT_DIR" ] && [ "${CURRENT_DIR%/}" != "$DATA_DIR" ]; then
    echo "Directorio BD in $SETTINGS: $CURRENT_DIR -> $DATA_DIR/"
fi

# The rights template of this station, with the installation's key.
"$BUILD_DIR/bin/zorvel-initdb" --rights-template
if ! $SUDO test -e "$DATA_DIR/CATAZORVEL.FDB"; then
    # The owner login that creates the databases is root's alone.
    $SUDO env ZORVEL_SETTINGS="$SETTINGS" ZORVEL_DBLOGIN="$LOGIN_FILE" \
        ZORVEL_DBOWNER="${ZORVEL_DBOWNER:-/etc/zorvel/dbowner.conf}" ZORVEL_ADMIN_PASSWORD="${ZORVEL_ADMIN_PASSWORD:-demo}" \
        "$BUILD_DIR/bin/zorvel-initdb" --demo localhost "$DATA_DIR/"
    echo "Demo hall created: log in as ADMIN with the password ${ZORVEL_ADMIN_PASSWORD:-demo}."
fi
# The installation's maintenance pass (limbo, index statistics), as the databases' owner; an
# installation runs it daily.
$SUDO env ZORVEL_SETTINGS="$SETTINGS" ZORVEL_DBLOGIN="$LOGIN_FILE" \
    ZORVEL_DBOWNER="${ZORVEL_DBOWNER:-/etc/zorvel/dbowner.conf}" \
    "$BUILD_DIR/bin/zorvel-initdb" --maintenance localhost "$DATA_DIR/"
# The same pass, daily, from a copy of the tool that root owns.
$SUDO env ZORVEL_DBLOGIN="$LOGIN_FILE" ZORVEL_DBOWNER="${ZORVEL_DBOWNER:-/etc/zorvel/dbowner.conf}" \
    bash scripts/install-maintenance.sh "$BUILD_DIR" localhost "$DATA_DIR/"

# Dates and numbers in the station's language; a machine left on the C locale shows Spanish.
case "${LANG:-C}" in C | C.* | POSIX) export LANG=es_MX.UTF-8 ;; esac

# Zorvel never runs as root (what it starts, the light program among them, would too): run as
# root, it runs as the user who called sudo, or else as the demo station's own account.
RUN=()
if [ "$(id -u)" -eq 0 ]; then
    RUN_USER=${SUDO_USER:-}
    if [ -z "$RUN_USER" ] || [ "$RUN_USER" = root ]; then
        if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
            refuse "Zorvel does not run as root: run this script as your own user (it asks sudo for what needs root)"
            exit 1
        fi
        # Not "zorvel": removing a user of the group's name would remove the operators' group.
        RUN_USER=zorvel-estacion
        if ! id -u "$RUN_USER" >/dev/null 2>&1; then
            useradd --system --gid zorvel --create-home --home-dir /var/lib/zorvel-estacion \
                --shell /usr/sbin/nologin "$RUN_USER"
        fi
    elif ! id -nG "$RUN_USER" | tr ' ' '\n' | grep -qx zorvel; then
        usermod -aG zorvel "$RUN_USER"
    fi
    if ! runuser -u "$RUN_USER" -- test -x "$BUILD_DIR/bin/Zorvel"; then
        refuse "$RUN_USER cannot run $PWD/$BUILD_DIR/bin/Zorvel; build where that user can read it"
        exit 1
    fi
    RUN=(runuser -u "$RUN_USER" -- env -u XDG_RUNTIME_DIR)
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "${RUN[@]}" xvfb-run -a -s "-screen 0 1366x768x24" "$BUILD_DIR/bin/Zorvel"
fi
exec "${RUN[@]}" "$BUILD_DIR/bin/Zorvel"
