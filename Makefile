# Front door: make run | make test | make setup | make build | make art | make data | make bench | make package
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: setup build test run art data bench package clean

# No "Entering directory" lines from the makes that CMake's build runs below this one.
MAKEFLAGS += --no-print-directory

setup:
	@scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The whole suite, then the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/).
test: build
	@tests/fetch-fixtures.sh $(BUILD)/fixtures
	@normal=passed sanitized=passed; \
	(cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900) || normal=FAILED; \
	JOBS=$(JOBS) scripts/test-sanitize.sh || sanitized=FAILED; \
	echo "make test: normal run $$normal, sanitizer run $$sanitized"; \
	[ $$normal = passed ] && [ $$sanitized = passed ]

run: build
	@cd data && ../$(BUILD)/nivaflare

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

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
