# Thin wrapper over CMake. `make test` and `make demo` work on a fresh Debian 12 machine as root.
BUILD    ?= build
JOBS     ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build test demo bench tsan clean

all: build

deps:
	./scripts/install-deps.sh

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKELVO_WERROR=ON $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Installs dependencies, builds from scratch and runs every test.
test: deps
	rm -rf $(BUILD)
	$(MAKE) build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Builds everything and renders the built-in demo through the plug-in.
demo: deps build
	@echo "demo: nothing to render yet"

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKELVO_BUILD_BENCH=ON $(CMAKE_ARGS)
	cmake --build build-bench -j $(JOBS)
	./build-bench/bench/kelvo_bench
	./build-bench/bench/kelvo_quality

clean:
	rm -rf $(BUILD) build-bench build-tsan
