# The fuzz targets, one per loader as the show calls it, and the real files each is
# seeded and replayed with (folders; the replay takes every file beneath them).
set(NIVA_FUZZ_TARGETS fuzz_sprite_memory fuzz_sprite_file fuzz_sound_file fuzz_music_file fuzz_burst_pattern fuzz_compose)
set(NIVA_FUZZ_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz)
set(NIVA_FUZZ_PICTURES ${CMAKE_SOURCE_DIR}/assets/images ${CMAKE_SOURCE_DIR}/data ${NIVA_FIXTURES_DIR}/images)
set(NIVA_FUZZ_SEEDS_fuzz_sprite_memory ${NIVA_FUZZ_PICTURES})
set(NIVA_FUZZ_SEEDS_fuzz_sprite_file ${NIVA_FUZZ_PICTURES})
set(NIVA_FUZZ_SEEDS_fuzz_burst_pattern ${CMAKE_SOURCE_DIR}/data ${NIVA_FIXTURES_DIR}/images/games)
set(NIVA_FUZZ_SEEDS_fuzz_sound_file ${CMAKE_SOURCE_DIR}/data ${NIVA_FIXTURES_DIR}/audio)
set(NIVA_FUZZ_SEEDS_fuzz_music_file ${CMAKE_SOURCE_DIR}/data ${NIVA_FIXTURES_DIR}/audio)
# The field takes any bytes: seeded with the past findings and a few greetings of every kind.
set(NIVA_FUZZ_SEEDS_fuzz_compose ${NIVA_FUZZ_DIR}/regressions/fuzz_compose)
