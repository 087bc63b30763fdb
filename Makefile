# Thin wrappers around CMake; see README.md.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test demo clean

all: build

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

demo: build
	mkdir -p out
	$(BUILD_DIR)/bin/korvex run examples/massspring.l --method RungeKutta4 --step 0.01 --finish 10 --csv out/massspring.csv

clean:
	rm -rf $(BUILD_DIR)
