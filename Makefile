# Front door: make run | make test | make setup | make build | make web | make art | make data | make bench | make bench-desktop | make bench-export | make bench-web | make package
BUILD ?= build
JOBS  ?= $(shell nproc)
# The scripts that make runs (the test runs, the sanitizer build, fuzzing) use as many jobs.
export JOBS

.PHONY: setup setup-run setup-web build build-run web test run art data bench bench-desktop bench-export bench-web package clean
BUILD_WEB ?= build-web

# No "Entering directory" lines from the makes that CMake's build runs below this one.
MAKEFLAGS += --no-print-directory

# Both package sets of packages.txt; setup-run only the one that builds and runs the show.
setup:
	@scripts/setup.sh

setup-run:
	@scripts/setup.sh run

setup-web:
	@scripts/setup.sh web

build: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIVA_TESTS=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The show and the renderer alone: no tests, benchmarks or fuzz replays.
build-run: setup-run
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIVA_TESTS=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The show for the browser ($(BUILD_WEB)/card-player.html, the card's player, and
# $(BUILD_WEB)/site/ for a static host) and the renderer under Node ($(BUILD_WEB)/nivaflare-render),
# with the libraries built once into .cache/web; the desktop build's picture embedder and
# renderer (which writes the cards) first.
web: setup-web
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIVA_TESTS=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target embed nivaflare-render
	@scripts/web/build-web.sh $(BUILD) $(BUILD_WEB)

# The whole suite, then the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/).
# The test media live in .cache/fixtures, shared by both builds and kept by make clean.
test: build web
	@tests/fetch-fixtures.sh
	@normal=passed sanitized=passed; \
	scripts/run-ctest.sh $(BUILD) --timeout 900 || normal=FAILED; \
	scripts/test-sanitize.sh || sanitized=FAILED; \
	echo "make test: normal run $$normal, sanitizer run $$sanitized"; \
	[ $$normal = passed ] && [ $$sanitized = passed ]

run: build-run
	@cd data && ../$(BUILD)/nivaflare

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# The real show against xscreensaver's fireworkx on virtual X servers (about 2.5 min).
bench-desktop: build
	@bench/desktop.sh $(BUILD)/nivaflare data

# nivaflare-render --video: 20 s and 92 s of show, three runs each (about a minute).
bench-export: build
	@bench/export.sh $(BUILD)/tools/nivaflare-render

# The card in headless Chromium: its size, the time to the launcher, frames a second and
# CPU per frame against the desktop renderer's.
bench-web: web
	@/usr/bin/python3 bench/web.py $(BUILD)/tools/nivaflare-render $(BUILD_WEB)/card-player.html

# The package needs the run set (with the icon's renderer), the programs and the card's
# player (make web).
package: build-run web
	@cd $(BUILD) && cpack -G DEB

art: setup
	@tools/art/make-art.sh

data: setup
	@tools/data/make-data.sh

clean:
	rm -rf $(BUILD) $(BUILD_WEB)

.PHONY: fuzz test-sanitize

fuzz: setup
	@scripts/fuzz.sh

test-sanitize: setup
	@scripts/test-sanitize.sh
