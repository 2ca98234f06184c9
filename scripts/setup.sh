#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tool need; silent when all are present.
# With --programs only what building and running the Qt 5 programs needs (scripts/run.sh): no
# Qt 6, no test and packaging tools. Further arguments are more packages to install.
set -euo pipefail

case ${1:-} in
-h | --help)
    cat <<'TEXT'
Usage: scripts/setup.sh [--programs] [PACKAGE...]

Installs the Debian packages that building, testing and packaging need, with apt-get (through
sudo when not run as root); says nothing when all are present.

  --programs   only what building and running the Qt 5 programs needs (scripts/run.sh)
  PACKAGE...   more packages to install
  -h, --help   show this help and do nothing else
TEXT
    exit 0
    ;;
esac

# Building and running the Qt 5 programs.
packages=(
    cmake make g++ pkg-config libelf-dev
    qtbase5-dev libqt5serialport5-dev libqt5svg5-dev libudev-dev
    # Qt's SQLite driver: reports kept in a database
    libqt5sql5-sqlite
    # Linguist tools (the English catalogue is built) and Qt's own Chinese texts
    qttools5-dev qttranslations5-l10n
    fonts-wqy-microhei
)
if [ "${1:-}" = "--programs" ]; then
    shift
else
    packages+=(
        # The ELF files of the loader tests
        binutils
        # Builds with -DBOOTLDR_QT=6, with their Linguist tools and Qt's own catalogues
        qt6-base-dev qt6-serialport-dev qt6-svg-dev libqt6sql6-sqlite
        qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
        # Installation and the Debian package: icons, manual pages, metainfo and desktop-entry
        # checks, cpack's dependency search, and lintian's judgement of the package.
        librsvg2-bin help2man appstream desktop-file-utils dpkg-dev file lintian
        # The job file schema is checked against the README's and the manual page's example
        # and saved jobs.
        python3-jsonschema
        # bootldr's completion is tried in zsh and fish as well as bash.
        zsh fish
        # The image tests make their ELF, HEX and S-record files with a microcontroller's
        # toolchain.
        binutils-arm-none-eabi srecord
        # The network port tests serve the virtual targets through a real serial server.
        ser2net
    )
fi
packages+=("$@")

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
