# The two commands a user needs: `make run` and `make test`. Both install what is missing,
# configure and build first, so nothing has to be done before them on a fresh machine.

PACKAGES := cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
            libncurses-dev libtomlplusplus-dev libcli11-dev nlohmann-json3-dev \
            libpng-dev zlib1g-dev console-data asciinema clang-format
BUILD    ?= build
TYPE     ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS     ?= $(shell nproc)

.PHONY: all deps configure build test test-long run sanitize format format-check clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing: $$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "missing packages; run: sudo apt-get install -y $$missing"; exit 1; \
	  fi; \
	fi

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE long

# The long walks: every file operation of an installation struck by each kind of fault.
test-long: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L long

run: build
	@$(BUILD)/tools/kineta-pc/kineta-pc run $(ARGS)

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	@$(MAKE) --no-print-directory test BUILD=build-san TYPE=Debug CMAKE_FLAGS="-DKINETA_SANITIZE=ON $(CMAKE_FLAGS)"

# One format for every C++ file, as .clang-format gives it.
SOURCES = $$(git ls-files '*.cpp' '*.h')

format: deps
	@clang-format -i $(SOURCES)

format-check: deps
	@bad=$$(for f in $(SOURCES); do clang-format "$$f" | cmp -s - "$$f" || echo "$$f"; done); \
	if [ -n "$$bad" ]; then echo "not formatted (run make format):"; echo "$$bad"; exit 1; fi

clean:
	rm -rf build build-san
