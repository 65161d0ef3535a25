# make run  : install dependencies, build, start the server and the client
# make test : install dependencies, build, run every test
# make test-keeper-matrix : the fault plan's whole retry matrix (every save x every retry mode)
# make test-asan : the shared and server tests built with ASan and UBSan (clang)
# make fuzz  : every fuzz target for FUZZ_SECONDS (FUZZ_TARGET=name for one)
# make fuzz-ci : the fuzz corpus regression and a fixed, repeatable run per target
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)

FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGET ?=

.PHONY: deps build run test test-keeper-matrix bench clean fuzz-build test-asan fuzz fuzz-ci

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD_DIR)

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest -j $(JOBS) --output-on-failure

test-keeper-matrix: build
	@scripts/keeper-matrix.sh $(BUILD_DIR) $(JOBS)

bench: build
	@scripts/run-bench.sh $(BUILD_DIR)

# One clang build folder holds the sanitized tests and the fuzz targets.
fuzz-build: deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTAVO_FUZZ=ON -DTAVO_BUILD_BENCH=OFF >/dev/null

test-asan: fuzz-build
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target tavo_shared_server_tests
	@cd $(FUZZ_DIR) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest -j $(JOBS) -L '^(shared|server)$$' --output-on-failure

fuzz: fuzz-build
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target tavo_fuzz_targets
	@scripts/fuzz.sh $(FUZZ_DIR) search $(FUZZ_SECONDS) $(FUZZ_TARGET)

fuzz-ci: fuzz-build
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target tavo_fuzz_targets
	@scripts/fuzz.sh $(FUZZ_DIR) ci

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR)
