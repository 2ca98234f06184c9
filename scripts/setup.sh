#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tool need; silent when all are present.
set -euo pipefail

packages=(
    cmake make g++ pkg-config binutils libelf-dev
    qtbase5-dev libqt5serialport5-dev libqt5svg5-dev libudev-dev
    qt6-base-dev qt6-serialport-dev qt6-svg-dev
    qttools5-dev qttranslations5-l10n
    # Linguist tools and Qt's own catalogues for builds with -DBOOTLDR_QT=6
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    fonts-wqy-microhei
    # The job file schema is checked against the README's example and saved jobs.
    python3-jsonschema
    # Installation and the Debian package: icons, manual pages, metainfo and desktop-entry checks,
    # cpack's dependency search.
    librsvg2-bin help2man appstream desktop-file-utils dpkg-dev file
    # The image tests make their ELF, HEX and S-record files with a microcontroller's toolchain.
    binutils-arm-none-eabi srecord
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
