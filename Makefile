# Front door: make run | make test | make setup | make build | make art | make data | make bench | make bench-desktop | make package
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: setup build test run art data bench bench-desktop package clean

setup:
	@scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The whole suite, then the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/).
test: build
	@tests/fetch-fixtures.sh $(BUILD)/fixtures
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900
	@JOBS=$(JOBS) scripts/test-sanitize.sh

run: build
	@cd data && ../$(BUILD)/nivaflare

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# The real show against xscreensaver's fireworkx on virtual X servers (about 2.5 min).
bench-desktop: build
	@bench/desktop.sh $(BUILD)/nivaflare data

package: build
	@cd $(BUILD) && cpack -G DEB

art: setup
	@tools/art/make-art.sh

data: setup
	@tools/data/make-data.sh

clean:
	rm -rf $(BUILD)

.PHONY: fuzz test-sanitize

fuzz: setup
	@scripts/fuzz.sh

test-sanitize: setup
	@scripts/test-sanitize.sh
