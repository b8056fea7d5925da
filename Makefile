# Top-level entry points: make run, make test, make test-asan, make bench, make fuzz.
BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD?= build-bench
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 30
CMAKE_GEN  = -G Ninja

.PHONY: all deps configure build test test-asan test-tsan run render render-programs bench fuzz fuzz-configure fuzz-check clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

test-tsan: deps
	cmake -S . -B build-tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TSAN=ON
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS=suppressions=$(CURDIR)/scripts/tsan.supp ctest --output-on-failure -j $(JOBS) --timeout 600

# The main job builds only the programs it runs.
RUN_TARGETS = chanconv ostik simhost contactsheet tivro
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)
	@scripts/run-main-job.sh $(BUILD)

# make render SCENE=scene.json [OUT=folder]: a scene simulated and rendered
# (scripts/render-scene.sh), by default into $(BUILD)/render/<scene name>.
RENDER_TARGETS = ostik simhost contactsheet
render-programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(RENDER_TARGETS)

render: render-programs
	@[ -n "$(SCENE)" ] || { echo "make render: give the scene, as in make render SCENE=examples/rbd/pile.json" >&2; exit 1; }
	@BUILD=$(BUILD) JOBS=$(JOBS) scripts/render-scene.sh "$(SCENE)" "$(or $(OUT),$(BUILD)/render/$(basename $(notdir $(SCENE))))"

bench: deps
	@scripts/install-deps.sh scripts/bench-packages.txt
	cmake -S . -B $(BENCH_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DCORVANE_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bench/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b" || true; done

fuzz-configure: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCORVANE_FUZZ=ON -DCORVANE_TESTS=OFF

fuzz: fuzz-configure
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@mkdir -p $(FUZZ_BUILD)/corpus
	@# absolute folders: some targets work in a scratch folder of their own
	@for f in $(FUZZ_BUILD)/fuzz/fuzz_*; do \
	  [ -x "$$f" ] || continue; n=$$(basename $$f); c=$$(cd $(FUZZ_BUILD) && pwd)/corpus/$$n; mkdir -p $$c; \
	  seeds=""; [ -d fuzz/corpus/$$n ] && seeds=$(CURDIR)/fuzz/corpus/$$n; \
	  echo "== $$n ($(FUZZ_SECONDS)s)"; \
	  "$$f" -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $$c $$seeds || exit 1; \
	done

# CI: every fuzz target (and only what they link) built with clang, each run
# once over its seed inputs under ASan, UBSan and LeakSanitizer.
fuzz-check: fuzz-configure
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	@n=0; for f in $(FUZZ_BUILD)/fuzz/fuzz_*; do \
	  [ -x "$$f" ] || continue; t=$$(basename $$f); \
	  seeds=$$(find $(CURDIR)/fuzz/corpus/$$t -type f 2>/dev/null | sort); \
	  [ -n "$$seeds" ] || { echo "fuzz-check: $$t has no seed inputs in fuzz/corpus/$$t" >&2; exit 1; }; \
	  "$$f" -runs=1 $$seeds > $(FUZZ_BUILD)/$$t.check.log 2>&1 \
	    || { cat $(FUZZ_BUILD)/$$t.check.log; echo "fuzz-check: $$t failed on its seeds" >&2; exit 1; }; \
	  n=$$((n + 1)); \
	done; echo "fuzz-check: $$n passed, 0 failed"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) build-tsan
