# Thin wrappers around CMake; see README.md.
BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
TSAN_BUILD_DIR ?= build-tsan
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test test-asan tsan-desktop demo clean

all: build

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer,
# in a folder of its own. Programs built outside the project (the packaging
# check's consumer) load the instrumented libraries without the runtime first.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DKORVEX_SANITIZE=address,undefined -DKORVEX_BUILD_BENCHMARKS=OFF
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	cd $(ASAN_BUILD_DIR) && ASAN_OPTIONS=verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/cmake/lsan-suppressions.txt ctest --output-on-failure -j $(JOBS)

# The desktop host's tests (and the gallery's) built with ThreadSanitizer,
# in a folder of their own; not part of `test`. The system's GTK libraries
# are left out as cmake/tsan-suppressions.txt says.
TSAN_TARGETS = desktop_tests simulator_desktop_tests simulator_gallery_tests korvex3dgl korvex3dxfile
tsan-desktop:
	cmake -S . -B $(TSAN_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DKORVEX_SANITIZE=thread -DKORVEX_BUILD_BENCHMARKS=OFF
	cmake --build $(TSAN_BUILD_DIR) -j $(JOBS) --target $(TSAN_TARGETS)
	cd $(TSAN_BUILD_DIR) && TSAN_OPTIONS="suppressions=$(CURDIR)/cmake/tsan-suppressions.txt" \
		ctest --output-on-failure -j $(JOBS) -R Desktop

demo: build
	mkdir -p out
	$(BUILD_DIR)/bin/korvex run examples/massspring.l --experiment examples/massspring.exp --csv out/massspring.csv \
	  --plot out/massspring.png

clean:
	rm -rf $(BUILD_DIR)
