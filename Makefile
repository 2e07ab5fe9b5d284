# make run   installs what is missing, builds the programs (not the tests) and runs the bundled example case
# make test  installs what is missing, builds everything and runs all tests
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: deps configure build run test test-sanitize clean

deps:
	@tools/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The example needs the program; the case writer and the direct solver that the README and the
# guide name are built with it. The tests are not.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target tirvo waveguide-case direct-solver
	tools/run-example.sh $(BUILD)/tirvo

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTIRVO_SANITIZE=ON -DTIRVO_BENCHMARKS=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
