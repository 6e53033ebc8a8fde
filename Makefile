# Quirewell: `make run` builds and starts the application (`make run ARGS=Pilot.qwg` opens a script),
# `make test` builds and runs every test.
PRESET ?= default
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench fuzz asan-subset format clean service

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	$(BUILD_DIR)/src/app/quirewell $(ARGS)

test: build
	@scripts/run-tests $(PRESET) $(JOBS)

bench: build
	@scripts/run-benchmarks $(BUILD_DIR)

fuzz: deps
	@scripts/fuzz-smoke

# The tests of the memory-heavy areas under the sanitizers, as CI runs them (build/asan).
asan-subset: deps
	@scripts/run-asan-subset $(JOBS)

# Lays out every C++ source by .clang-format (CI checks it with scripts/check-format).
format:
	@scripts/check-format --fix

# The reference service for trying the cloud features by hand; its state stays in build/.
SERVICE_PORT ?= 8787
service: configure
	@cmake --build --preset $(PRESET) -j $(JOBS) --target quirewell-reference-service
	@echo "Reference service: run the application with QUIREWELL_API_URL=http://127.0.0.1:$(SERVICE_PORT)"
	@$(BUILD_DIR)/tools/reference-service/quirewell-reference-service --port $(SERVICE_PORT) --data build/reference-service.sqlite >/dev/null

clean:
	rm -rf build
