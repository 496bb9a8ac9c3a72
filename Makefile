# Every target first installs what is missing, then configures and builds.
.PHONY: deps run test tsan clang bench fuzz format clean install

JOBS ?= $(shell nproc)

deps:
	@scripts/install-deps

run: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug --target clikora -j $(JOBS)
	./build/debug/src/composition/clikora $(ARGS)

test: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(JOBS)
	@echo "== VM tier figures"; cat build/debug/vm/figures.txt 2>/dev/null || true

tsan: deps
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

# The whole program, its tests and benchmarks with clang, warnings as errors;
# the suite then runs without the VM tier. Not part of `test`.
clang:
	@scripts/install-deps clang
	cmake --preset clang >/dev/null
	cmake --build --preset clang -j $(JOBS)
	ctest --test-dir build/clang -LE vm -j $(JOBS) --output-on-failure

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	@for b in $$(find build/release/bench -type f -executable -name 'bench_*' | sort); do \
	  echo "== $$b"; $$b || exit 1; done
	@echo "== in a qemu VM on the stock kernel: $$(cd build/release/bench && find . -type f -executable -name 'vm_bench_*' | sort | xargs)"
	CLIKORA_VM_CPUS=1 tests/vm/run-vm build/release/vm build/vm-kernel \
	  $$(find build/release/bench -type f -executable -name 'vm_bench_*' | sort)

# libFuzzer targets built with clang, each run for FUZZ_SECONDS (default 60); not part of `test`.
fuzz: deps
	fuzz/run

# Installs the Release build under PREFIX: the program and its resources in
# lib/clikora, a link in bin, the udev rule, the desktop entry and the icon.
PREFIX ?= /usr/local
install: deps
	cmake --preset release >/dev/null
	cmake --build --preset release --target clikora -j $(JOBS)
	cmake --install build/release --prefix $(PREFIX)

format:
	find src tests bench fuzz -name '*.[ch]pp' | xargs clang-format -i

clean:
	rm -rf build
