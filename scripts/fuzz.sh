#!/bin/sh
# make fuzz: builds the libFuzzer targets in build-fuzz (clang; the whole project
# with AddressSanitizer and UndefinedBehaviorSanitizer and coverage), seeds them from
# our data and the Debian fixtures, and runs each for FUZZ_SECONDS (default 60),
# FUZZ_JOBS at a time (default 1). FUZZ_TARGETS picks targets. New inputs are kept in
# build-fuzz/fuzz-corpus/TARGET, findings in build-fuzz/fuzz-findings/TARGET; a
# summary of executions goes to build-fuzz/fuzz-summary.txt. Exits 1 on a finding.
# A single allocation over 512 MB counts as a finding: no picture, sound or module
# the kit accepts needs one that large.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}

# Leaks inside third-party libraries are theirs: suppressed by library name only.
export LSAN_OPTIONS="suppressions=$root/tests/fuzz/lsan-third-party.supp:print_suppressions=0"

if [ "$1" = "--one" ]; then
    t=$2
    corpus=$build/fuzz-corpus/$t findings=$build/fuzz-findings/$t log=$build/fuzz-logs/$t.log
    mkdir -p "$corpus" "$findings" "$build/fuzz-logs"
    status=0
    # Run in the findings folder: a target may leave scratch files in its current folder.
    (cd "$findings" && "$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 -malloc_limit_mb=512 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$build/fuzz-seeds/$t") >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    found=$(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
    echo "$t: ${runs:-?} executions in $seconds s, $(ls "$corpus" | wc -l) corpus files, $found findings (exit $status)" |
        tee -a "$build/fuzz-summary.txt"
    [ "$status" -eq 0 ] && [ "$found" -eq 0 ]
    exit $?
fi

targets=${FUZZ_TARGETS:-"fuzz_sprite_memory fuzz_sprite_file fuzz_sound_file fuzz_music_file fuzz_burst_pattern fuzz_compose"}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DNIVA_FUZZ=ON "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" -j "${JOBS:-2}" --target $targets
"$root/tests/fetch-fixtures.sh"
"$root/tests/fuzz/make-seeds.sh" "$root" "$root/.cache/fixtures" "$build/fuzz-seeds"
echo "--- $(date -u '+%F %T') FUZZ_SECONDS=$seconds" >>"$build/fuzz-summary.txt"
# shellcheck disable=SC2086
printf '%s\n' $targets | xargs -P "${FUZZ_JOBS:-1}" -I{} "$0" --one {}
