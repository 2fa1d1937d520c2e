# Two commands on a fresh Debian 12 machine:
#   make run    install what is missing, build, and run the main job
#   make test   install what is missing, build, and run every test
#   make package   build the Debian package kestrova_<version>_<arch>.deb in $(BUILD)
BUILD ?= build
JOBS ?= 2

.PHONY: deps build run test package bench fuzz clean

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	bash scripts/run-viewer.sh $(BUILD)

test: deps
	bash scripts/test-all.sh

package: build
	cd $(BUILD) && cpack -G DEB

bench: build
	./$(BUILD)/bench/kestrova_bench

fuzz: deps
	bash scripts/fuzz.sh 60

clean:
	rm -rf $(BUILD) build-asan build-fuzz
