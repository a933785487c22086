# Set-up on a fresh Debian machine: `make run` or `make test`; `make install-tolva
# PREFIX=<folder>` installs the release libtolva.so, tolva.h and tolva.pc.
BUILD      ?= build
BENCHBUILD ?= build-bench
FUZZBUILD  ?= build-fuzz
RUNBUILD   ?= build-run
JOBS       ?= $(shell nproc)
RUNDIR     ?= $(CURDIR)/run

# The release tree of `make run` and `make install-tolva`: no tests, no test seams, no sanitizer.
RUNCONFIG  = -DCMAKE_BUILD_TYPE=Release -DHANAREI_TESTS=OFF -DHANAREI_TEST_SEAMS=OFF -DHANAREI_SANITIZE=OFF

.PHONY: deps configure build test fuzz bench run install-tolva clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHANAREI_SANITIZE=ON -DHANAREI_TESTS=ON \
		-DHANAREI_TEST_SEAMS=ON -DHANAREI_BENCH=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null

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
	@cmake -S . -B $(RUNBUILD) -G Ninja $(RUNCONFIG) >/dev/null
	@cmake --build $(RUNBUILD) -j $(JOBS)
	@bash scripts/run.sh $(RUNBUILD) $(RUNDIR)

# The library for other programs, built in the release tree (the library alone) and installed
# under PREFIX: lib/libtolva.so*, include/tolva.h, lib/pkgconfig/tolva.pc.
install-tolva: deps
	@if [ -z "$(PREFIX)" ]; then echo "usage: make install-tolva PREFIX=<folder>" >&2; exit 2; fi
	@cmake -S . -B $(RUNBUILD) -G Ninja $(RUNCONFIG) >/dev/null
	@cmake --build $(RUNBUILD) -j $(JOBS) --target tolva
	@cmake --install $(RUNBUILD) --component tolva --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD) $(BENCHBUILD) $(FUZZBUILD) $(RUNBUILD)
