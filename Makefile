# Set-up on a fresh Debian machine: `make run` or `make test`.
BUILD      ?= build
BENCHBUILD ?= build-bench
FUZZBUILD  ?= build-fuzz
RUNBUILD   ?= build-run
JOBS       ?= $(shell nproc)
RUNDIR     ?= $(CURDIR)/run

.PHONY: deps configure build test fuzz bench run clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHANAREI_SANITIZE=ON -DHANAREI_TESTS=ON \
		-DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	@if command -v clang++ >/dev/null 2>&1; then $(MAKE) --no-print-directory fuzz; \
	 else echo "clang++ not found: the fuzz harnesses are skipped"; fi

# The libFuzzer harnesses of fuzz/: a clang tree of their own, each run for a short while.
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHANAREI_TESTS=OFF -DHANAREI_FUZZ=ON >/dev/null
	@cmake --build $(FUZZBUILD) -j $(JOBS) --target fuzz_harnesses
	cd $(FUZZBUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B $(BENCHBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DHANAREI_TESTS=OFF -DHANAREI_BENCH=ON >/dev/null
	@cmake --build $(BENCHBUILD) -j $(JOBS)
	@bash scripts/run-benchmarks.sh $(BENCHBUILD)

run: deps
	@cmake -S . -B $(RUNBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DHANAREI_TESTS=OFF >/dev/null
	@cmake --build $(RUNBUILD) -j $(JOBS)
	@bash scripts/run.sh $(RUNBUILD) $(RUNDIR)

clean:
	rm -rf $(BUILD) $(BENCHBUILD) $(FUZZBUILD) $(RUNBUILD)
