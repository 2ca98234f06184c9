#!/usr/bin/env bash
# Builds the benchmarks in Release, runs every one of them once, keeps their whole output in
# BENCH_OUT (default build-bench/benchmarks.txt) and writes every figure that has a goal into the
# README's performance section, between its two marker lines. Run it on a quiet machine; the
# probe from outside the window (bench/probe_guistall.py) needs Xvfb and D-Bus and is run with
# PROBE=1.
#   bench/run-all.sh              # all benchmarks, README updated
#   README=no bench/run-all.sh    # all benchmarks, README left alone
#   RUN=no bench/run-all.sh       # the README's section written again from the last output
set -uo pipefail
cd "$(dirname "$0")/.."
build_dir="${BENCH_BUILD_DIR:-build-bench}"
out="${BENCH_OUT:-$build_dir/benchmarks.txt}"

if [[ ${RUN:-yes} != no ]]; then
    # The probe drives the window over AT-SPI under Xvfb, with a session bus of its own.
    if [[ ${PROBE:-0} == 1 ]]; then
        scripts/setup.sh xvfb xauth dbus-daemon at-spi2-core python3-pyatspi || exit 1
    fi
    BUILD_DIR="$build_dir" scripts/build.sh -DCMAKE_BUILD_TYPE=Release -DBOOTLDR_BUILD_TESTS=OFF \
        -DBOOTLDR_BUILD_BENCH=ON || exit 1

    benches=(bench_download bench_cli bench_remote bench_retries bench_detect bench_roundtrip bench_soak bench_soakprocesses bench_imageload
        bench_guistall bench_memview bench_station)
    : >"$out"
    {
        echo "machine: $(nproc) CPUs, $(uname -srm), load average $(cut -d' ' -f1-3 /proc/loadavg)"
        echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    } >>"$out"
    for bench in "${benches[@]}"; do
        echo "== $bench" | tee -a "$out"
        QT_QPA_PLATFORM=offscreen "$build_dir/bench/$bench" 2>&1 | grep -v -E \
            '^(QStandardPaths|This plugin does not support)' | tee -a "$out"
    done
    if [[ ${PROBE:-0} == 1 ]]; then
        echo "== probe_guistall.py" | tee -a "$out"
        xvfb-run -a dbus-run-session -- /usr/bin/python3 bench/probe_guistall.py "$build_dir" 2>&1 |
            tee -a "$out"
    fi
    echo "loads at the end: $(cut -d' ' -f1-3 /proc/loadavg)" >>"$out"
fi

[[ ${README:-yes} == no ]] && exit 0
# The README's section: the machine, then every line that states a goal, under its benchmark.
python3 - "$out" <<'EOF'
import re, sys
lines = open(sys.argv[1], encoding='utf-8').read().splitlines()
body = ['```', lines[0], lines[1]]
bench = None
for line in lines[2:]:
    if line.startswith('== '):
        bench = line[3:]
        continue
    if re.search(r'\bgoal\b', line, re.I):
        if bench:
            body.append(bench + ':')
            bench = None
        body.append('  ' + line.strip())
body.append('```')
readme = open('README.md', encoding='utf-8').read()
begin, end = '<!-- benchmarks: begin -->\n', '<!-- benchmarks: end -->\n'
if begin not in readme or end not in readme:
    sys.exit('README.md has no benchmark markers')
head, rest = readme.split(begin, 1)
_, tail = rest.split(end, 1)
open('README.md', 'w', encoding='utf-8').write(head + begin + '\n'.join(body) + '\n' + end + tail)
EOF
echo "README.md: performance section written from $out"
