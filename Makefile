# Thin wrapper over CMake. `make test` and `make demo` work on a fresh Debian 12 machine as root.
BUILD    ?= build
JOBS     ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build test demo bench tsan asan clang clean art format format-check golden

all: build

deps:
	./scripts/install-deps.sh

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKELVO_WERROR=ON $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Installs dependencies, checks the formatting, builds from scratch, runs the concurrency tests under ThreadSanitizer, the engine, pitch
# shifter, VST3 and editor tests under AddressSanitizer and UndefinedBehaviorSanitizer, then every test.
test: deps
	$(MAKE) format-check
	rm -rf $(BUILD) build-tsan build-asan
	$(MAKE) tsan
	$(MAKE) asan
	$(MAKE) build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The sanitizer trees are optimised lightly and keep line tables only: their reports still name file and line, and
# they build in far less time than with full optimisation and debug information.
SANITIZE_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
                 "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"

# The programs that hold the tests labelled tsan, and the programs that the AddressSanitizer build runs: each
# sanitizer tree builds only these (and what they load).
TSAN_TARGETS = kelvo_unit_tests kelvo_igraphics_tests kelvo_aax_tests kelvo_aax_plugin_tests kelvo_integration_tests
ASAN_TARGETS = kelvo_unit_tests vst3_unit_tests stretch_unit_tests kelvo_integration_tests \
               kelvo_engine_conformance_tests kelvo_x11_tests kelvo_editor_integration_tests

# The tests labelled tsan (those that run threads against each other), built with ThreadSanitizer and the
# thread-contract checks; any report fails, and so does an empty selection.
tsan:
	cmake -S . -B build-tsan $(SANITIZE_FLAGS) -DKELVO_SANITIZE=thread $(CMAKE_ARGS)
	cmake --build build-tsan -j $(JOBS) --target $(TSAN_TARGETS)
	TSAN_OPTIONS="halt_on_error=1 exitcode=66" ctest --test-dir build-tsan -L tsan --no-tests=error --output-on-failure -j $(JOBS)

# The tests of ASAN_TARGETS (the engine, the pitch shifter, the VST3 bundle loaded as a host loads it, the
# cross-format engine suite and the editor's X11 window tests) under AddressSanitizer and UndefinedBehaviorSanitizer,
# with the thread-contract checks; any report, a leak included, fails, and so does an empty selection. Only the
# programs built in this tree have discovered tests carrying a tier label, so the labels select exactly them.
asan:
	cmake -S . -B build-asan $(SANITIZE_FLAGS) "-DKELVO_SANITIZE=address;undefined" $(CMAKE_ARGS)
	cmake --build build-asan -j $(JOBS) --target $(ASAN_TARGETS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir build-asan -L '^(unit|integration)$$' --no-tests=error --output-on-failure -j $(JOBS)

# The Linux tree built with clang (the macOS deliverable's compiler) under the same warnings as errors, in its own
# tree build-clang, and its unit tests run there. The Windows deliverable is built by mingw-w64's GCC alone, so this
# tree leaves it out. Not part of make test: it would take make test past its time on two cores (see MAINTAINING.md).
clang:
	cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DKELVO_WERROR=ON -DKELVO_CROSS_BUILD_WIN=OFF \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_ARGS)
	cmake --build build-clang -j $(JOBS)
	ctest --test-dir build-clang -L '^unit$$' --no-tests=error --output-on-failure -j $(JOBS)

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

# Renders every factory preset at every rate through the VST3 bundle and the AAX build of $(BUILD) and writes the
# references of the golden test into tests/golden/references (the test compares with the committed files). A
# commit that changes them says in its body why the sound changed.
golden: configure
	cmake --build $(BUILD) -j $(JOBS) --target kelvo-golden
	./$(BUILD)/tests/golden/kelvo-golden tests/golden/references

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKELVO_BUILD_BENCH=ON $(CMAKE_ARGS)
	cmake --build build-bench -j $(JOBS)
	./build-bench/bench/kelvo_bench
	./build-bench/bench/kelvo_setprocessing_bench
	./build-bench/bench/kelvo_quality --out build-bench
	@echo "bench: tables ready to paste in build-bench/quality.md, every figure in build-bench/quality.csv"

# The C++ sources under version control, in the house style of .clang-format.
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h' '*.inl')

# Formats every C++ source in place.
format:
	@clang-format -i $(FORMAT_FILES)

# Fails, naming the places, when a C++ source is not formatted (make format mends it).
format-check:
	@clang-format --dry-run --Werror $(FORMAT_FILES) && echo "format-check: every C++ source follows .clang-format"

# Redraws the editor's images into KELVO/resources/img (the build uses the committed files).
art: deps
	mkdir -p build-art
	$(CXX) -std=c++17 -O2 -Wall -Wextra -Werror -IKELVO tools/artgen/artgen.cpp $$(pkg-config --cflags --libs cairo freetype2) -o build-art/artgen
	./build-art/artgen KELVO/resources/fonts/Poppins-Medium.ttf KELVO/resources/img

clean:
	rm -rf $(BUILD) build-bench build-tsan build-asan build-clang build-art
