# The README's commands. Each one installs what is missing first, so that a
# fresh clone on a fresh Debian 12 machine needs nothing else.
#
# `make test` is what CI runs (.ci/run): the format check, the build with
# warnings as errors and the whole suite, then the whole suite again in a
# second tree built with the address and undefined-behaviour sanitizers,
# less the tests labelled "long" (ten thousand pages, a hundred thousand
# rows), which the release leg runs.
BUILD_DIR   ?= build
ASAN_DIR    ?= build-asan
BUILD_TYPE  ?= Release
JOBS        ?= $(shell nproc)
CMAKE_FLAGS ?=

SUPPRESSIONS := $(CURDIR)/tests/sanitizers
# Any finding stops the test that made it, with a stack trace; leaks and
# undefined behaviour inside Qt's and fontconfig's own code are suppressed
# (each entry says why).
SANITIZER_ENV := \
	ASAN_OPTIONS=halt_on_error=1:check_initialization_order=1:strict_init_order=1 \
	LSAN_OPTIONS=suppressions=$(SUPPRESSIONS)/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$(SUPPRESSIONS)/ubsan.supp

.PHONY: deps configure build run test test-release test-sanitized bench format format-check clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DZK_WARNINGS_AS_ERRORS=ON \
		-DZK_TEST_SHARDS=ON $(CMAKE_FLAGS)

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/src/app/ZelkoriaImpressao

test: format-check test-release test-sanitized

test-release: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Programs the build runs (test discovery, when the tests are not sharded)
# are sanitized too, so the sanitizers' settings apply to the build as well
# as to the run.
test-sanitized: deps
	@cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_WARNINGS_AS_ERRORS=ON \
		-DZK_SANITIZE=ON -DZK_TEST_SHARDS=ON -DZK_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	@$(SANITIZER_ENV) cmake --build $(ASAN_DIR) -j $(JOBS)
	@cd $(ASAN_DIR) && $(SANITIZER_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -LE long

bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benches
	@bash scripts/run-benchmarks.sh $(BUILD_DIR)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails on any tracked source that clang-format would change, naming the file
# and line.
format-check: deps
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	@rm -rf $(BUILD_DIR) $(ASAN_DIR)
