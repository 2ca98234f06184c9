#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test three times: with Qt 5 (./build, or
# $BUILD_DIR), with Qt 6 (./build-qt6), and with Qt 5 under AddressSanitizer and
# UndefinedBehaviorSanitizer (./build-asan). Name runs to do fewer: scripts/test.sh qt5 asan.
# Runs on after a failed one, and exits non-zero when any failed.
set -uo pipefail
cd "$(dirname "$0")/.."

export QT_QPA_PLATFORM=offscreen
# Read by sanitized programs only: the offscreen platform's leaks at exit are not ours, and
# undefined behaviour fails the test that shows it.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$PWD/tests/sanitizers/lsan.supp"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1:halt_on_error=1"

summary=()
failed=0

# suite TITLE BUILD_DIR CONFIGURE_ARGS...
suite() {
    local title=$1 dir=$2 start=$SECONDS
    shift 2
    echo "=== $title ($dir)"
    if BUILD_DIR=$dir scripts/build.sh "$@" &&
        ctest --test-dir "$dir" --output-on-failure --timeout 300; then
        summary+=("passed  $title: $((SECONDS - start)) s")
    else
        summary+=("FAILED  $title: $((SECONDS - start)) s")
        failed=1
    fi
}

usage="usage: scripts/test.sh [qt5] [qt6] [asan]: builds and tests with Qt 5 (build/), Qt 6
(build-qt6/) and Qt 5 under sanitizers (build-asan/); all three without arguments"
runs=("$@")
[ ${#runs[@]} -gt 0 ] || runs=(qt5 qt6 asan)
for run in "${runs[@]}"; do
    case $run in
    qt5 | qt6 | asan) ;;
    -h | --help)
        echo "$usage"
        exit 0
        ;;
    *)
        echo "$usage" >&2
        exit 2
        ;;
    esac
done
scripts/setup.sh || exit 1

for run in "${runs[@]}"; do
    case $run in
    qt5) suite "Qt 5" "${BUILD_DIR:-build}" -DBOOTLDR_QT=5 ;;
    # Without debug information: Qt 6's headers make this the longest build.
    qt6) suite "Qt 6" build-qt6 -DBOOTLDR_QT=6 -DCMAKE_BUILD_TYPE=Release ;;
    asan)
        suite "Qt 5, AddressSanitizer and UndefinedBehaviorSanitizer" build-asan -DBOOTLDR_QT=5 \
            -DBOOTLDR_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug -DBOOTLDR_BUILD_BENCH=OFF
        ;;
    esac
done

echo "=== summary"
printf '%s\n' "${summary[@]}"
exit "$failed"
