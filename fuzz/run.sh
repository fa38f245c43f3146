#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for the given number of
# seconds (default 60), or only the targets named after it:
#   fuzz/run.sh 60
#   fuzz/run.sh 300 fuzz_keyeditor
# The build lives in build-fuzz (or $QUODEX_FUZZ_BUILD). Inputs that add
# coverage collect in <build>/fuzz/corpus-run/<target> and are kept between
# runs; a crashing input lands in <build>/fuzz/findings/ and the run fails.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -ge 1 ] && shift
case "$seconds" in
'' | *[!0-9]*) echo "usage: $0 [seconds] [target...]" >&2; exit 2 ;;
esac
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_readers fuzz_linereader fuzz_base32 fuzz_keyeditor fuzz_datadir)

build=${QUODEX_FUZZ_BUILD:-build-fuzz}
jobs=${QUODEX_JOBS:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUODEX_FUZZ=ON
cmake --build "$build" --target fuzz --parallel "$jobs"

export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for target in "${targets[@]}"; do
    corpus="$build/fuzz/corpus-run/$target"
    findings="$build/fuzz/findings"
    mkdir -p "$corpus" "$findings"
    echo "== $target for $seconds seconds"
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
        -artifact_prefix="$findings/$target-" -print_final_stats=1 \
        "$corpus" "$build/fuzz/corpus/$target" < /dev/null; then
        failed+=("$target")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing found faults in: ${failed[*]} (inputs in $build/fuzz/findings/)" >&2
    exit 1
fi
