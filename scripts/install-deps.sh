#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Quick when everything is already there.
set -euo pipefail

PACKAGES=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-svg-dev libqt6svg6
    firebird3.0-server firebird3.0-utils firebird-dev libfbclient2
    nettle-dev libsodium-dev libxlsxwriter-dev libzip-dev libfreexl-dev
    googletest libgtest-dev libbenchmark-dev
    fonts-liberation2 fontconfig
    qt6-translations-l10n
    xvfb xauth poppler-utils socat fonts-dejavu-core
    cron
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# The server package asks for a SYSDBA password through debconf; leave it empty so that
# scripts/firebird.sh sets the deployment's own.
echo "firebird3.0-server shared/firebird/enabled boolean true" | $SUDO debconf-set-selections || true
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
