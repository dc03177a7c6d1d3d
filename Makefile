# Thin wrapper over CMake. `make test` and `make demo` work on a fresh Debian 12 machine as root.
BUILD    ?= build
JOBS     ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build test demo bench tsan asan clean art

all: build

deps:
	./scripts/install-deps.sh

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKELVO_WERROR=ON $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Installs dependencies, builds from scratch, runs the concurrency tests under ThreadSanitizer and the
# editor's window tests under AddressSanitizer, then every test.
test: deps
	rm -rf $(BUILD) build-tsan build-asan
	$(MAKE) tsan
	$(MAKE) asan
	$(MAKE) build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The tests that run threads against each other, built with ThreadSanitizer; any report fails.
tsan:
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_SANITIZE=thread $(CMAKE_ARGS)
	cmake --build build-tsan -j $(JOBS) --target kelvo_unit_tests kelvo_igraphics_tests kelvo_aax_tests kelvo_aax_plugin_tests
	TSAN_OPTIONS="halt_on_error=1 exitcode=66" ./build-tsan/tests/kelvo_unit_tests --gtest_filter='Concurrency.*:Instance.Concurrent*'
	TSAN_OPTIONS="halt_on_error=1 exitcode=66" ./build-tsan/tests/kelvo_igraphics_tests --gtest_filter='IGraphicsTest.*OtherThreads*:IGraphicsTest.*Racing*'
	TSAN_OPTIONS="halt_on_error=1 exitcode=66" ./build-tsan/tests/aax/kelvo_aax_tests --gtest_filter='IPlugQueue.*:AAXWrapper.AHostUpdate*'
	TSAN_OPTIONS="halt_on_error=1 exitcode=66" ./build-tsan/tests/aax/kelvo_aax_plugin_tests --gtest_filter='KELVOAAX.AudioStaysFinite*:KELVOAAX.AHostUpdate*'

# The editor's X11 window tests (each program starts its own Xvfb), on the graphics layer and through the
# bundle's editor view, under AddressSanitizer and UndefinedBehaviorSanitizer; any report, a leak included, fails.
asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DKELVO_SANITIZE=address;undefined" $(CMAKE_ARGS)
	cmake --build build-asan -j $(JOBS) --target kelvo_x11_tests kelvo_editor_integration_tests
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ./build-asan/tests/x11/kelvo_x11_tests
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ./build-asan/tests/integration/kelvo_editor_integration_tests

# Builds everything and renders the built-in demo through the plug-in.
demo: deps build
	@mkdir -p $(BUILD)/demo
	./$(BUILD)/host/kelvo-render $(BUILD)/demo/kelvo-demo.wav
	@echo "demo: the built-in demo rendered through $(BUILD)/KELVO.vst3 is in $(BUILD)/demo/kelvo-demo.wav"
	$(BUILD)/tools/editor-shot/kelvo-editor-shot --scale 1 $(BUILD)/demo/editor-default-scale1.png
	$(BUILD)/tools/editor-shot/kelvo-editor-shot --scale 1.5 $(BUILD)/demo/editor-default-scale1.5.png
	$(BUILD)/tools/editor-shot/kelvo-editor-shot --scale 1 --set Solo=Solo --set LoCut=LoCutOff $(BUILD)/demo/editor-solo-locut-scale1.png
	$(BUILD)/tools/editor-shot/kelvo-editor-shot --scale 1.5 --set Solo=Solo --set LoCut=LoCutOff $(BUILD)/demo/editor-solo-locut-scale1.5.png
	@echo "editor renders: $(BUILD)/demo/editor-*.png"

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKELVO_BUILD_BENCH=ON $(CMAKE_ARGS)
	cmake --build build-bench -j $(JOBS)
	./build-bench/bench/kelvo_bench
	./build-bench/bench/kelvo_quality --out build-bench
	@echo "bench: tables ready to paste in build-bench/quality.md, every figure in build-bench/quality.csv"

# Redraws the editor's images into KELVO/resources/img (the build uses the committed files).
art: deps
	mkdir -p build-art
	$(CXX) -std=c++17 -O2 -Wall -Wextra -Werror tools/artgen/artgen.cpp $$(pkg-config --cflags --libs cairo freetype2) -o build-art/artgen
	./build-art/artgen KELVO/resources/fonts/Poppins-Medium.ttf KELVO/resources/img

clean:
	rm -rf $(BUILD) build-bench build-tsan build-asan build-art
