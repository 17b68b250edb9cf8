# The two commands: `make run` builds and starts the converter; `make test`
# builds and passes every suite, natively, for Windows under Wine and for
# aarch64 under qemu-aarch64-static.
.PHONY: run test packages native windows aarch64 test-native test-windows test-aarch64 \
        test-sanitize fuzz bench test-drops release release-check test-release

# `make fuzz` fuzzes for FUZZ_SECONDS in all, shared by the targets;
# `make test` runs them briefly.
FUZZ_SECONDS ?= 300
BRIEF_FUZZ_SECONDS = 30

run:
	@cmake/ensure-packages run
	cmake --preset native
	cmake --build --preset native --target trevok2tgr
	@# Asked for its path at the prompt, the converter exits with status 1, success included.
	./build/native/trevok2tgr || [ $$? -eq 1 ]

test: packages
	$(MAKE) test-windows
	$(MAKE) test-native
	$(MAKE) test-aarch64
	$(MAKE) test-sanitize
	$(MAKE) test-release
	$(MAKE) fuzz FUZZ_SECONDS=$(BRIEF_FUZZ_SECONDS)

packages:
	@cmake/ensure-packages test

native: packages
	cmake --preset native
	cmake --build --preset native

windows: packages
	cmake --preset windows
	cmake --build --preset windows

test-native: native
	ctest --preset native

test-windows: windows
	ctest --preset windows

# The program and its suites for 64-bit ARM Linux, cross-compiled, run under
# qemu-aarch64-static: every suite but the fuzzers' and the Wine suite.
aarch64: packages
	cmake --preset aarch64
	cmake --build --preset aarch64

test-aarch64: aarch64
	ctest --preset aarch64

# Every native suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: packages
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

fuzz: packages
	cmake --preset fuzz
	cmake --build --preset fuzz
	tests/fuzz/run-fuzzers build/fuzz $(FUZZ_SECONDS)

# Prints the engine's own work, what the flushes cost, and ConvertFile's wall
# and CPU ratios to the I/O floor, outputs new and outputs replaced; fails when
# the CPU ratio of either is above 1.3 (the flushes' wall time is the disk's).
# Then a run of 20,000 files against one of 2,000; fails above 11 times.
bench: packages
	cmake --preset bench
	cmake --build --preset bench
	./build/bench/bench/conversion_bench
	./build/bench/bench/batch_bench

# A file dragged onto six real terminal emulators under Xvfb, each running the
# native program; its own packages, so not part of `make test`.
test-drops:
	@cmake/ensure-packages drops
	cmake --preset native
	cmake --build --preset native --target trevok2tgr
	/usr/bin/python3 tests/real_terminals/drop_onto_terminals.py build/native/trevok2tgr

# dist/: the Windows zip, the two Linux tarballs and SHA256SUMS, after every
# check of the release programs and the end-to-end suites over each.
release: packages
	cmake/make-release

# What `make release` does, packed into build/release-archives/ instead: the
# release programs built and checked (resources, static linking, stripping,
# each Linux one alone in an empty root), the end-to-end suites over each, and
# the archives checked.
test-release: packages
	cmake/make-release check

# Two release builds of HEAD in fresh clones at different paths, compared byte for byte.
release-check: packages
	cmake/check-release
