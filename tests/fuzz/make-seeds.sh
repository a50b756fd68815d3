#!/bin/sh
# Gathers each fuzz target's seed corpus into OUT/TARGET: our own data files and
# compiled-in pictures, the real files fetched from Debian packages, and the saved
# reproducers of past findings. Files over 512 KiB are left out (libFuzzer sizes its
# inputs by the largest seed).
#   make-seeds.sh SOURCE_DIR FIXTURES_DIR OUT
set -e
src=${1:?usage: make-seeds.sh SOURCE_DIR FIXTURES_DIR OUT}
fix=${2:?usage: make-seeds.sh SOURCE_DIR FIXTURES_DIR OUT}
out=${3:?usage: make-seeds.sh SOURCE_DIR FIXTURES_DIR OUT}

# seed TARGET PATTERN FOLDER...: copies the files matching PATTERN from the folders.
seed() {
    target=$1 pattern=$2
    shift 2
    mkdir -p "$out/$target"
    for dir in "$@" "$src/tests/fuzz/regressions/$target"; do
        [ -d "$dir" ] || continue
        find "$dir" -type f -name "$pattern" -size -513k | while read -r f; do
            # Named by folder and file, so files of the same name do not clash.
            name=$(printf '%s' "${f#"$dir"/}" | tr '/' '_')
            cp "$f" "$out/$target/$(basename "$dir")_$name"
        done
    done
}

rm -rf "$out"
for t in fuzz_sprite_memory fuzz_sprite_file; do
    seed $t '*.png' "$src/assets/images" "$src/data" "$fix/images"
    seed $t '*.jp*g' "$src/assets/images" "$fix/images"
done
seed fuzz_burst_pattern '*.png' "$src/data" "$fix/images/games"
seed fuzz_sound_file '*.og[ga]' "$src/data" "$fix/audio"
seed fuzz_music_file '*.xm' "$src/data" "$fix/audio"
# The regressions themselves, whatever their names.
for t in fuzz_sprite_memory fuzz_sprite_file fuzz_burst_pattern fuzz_sound_file fuzz_music_file fuzz_compose; do
    seed $t '*' 
done
for t in "$out"/*; do
    echo "$(basename "$t"): $(ls "$t" | wc -l) seeds"
done
