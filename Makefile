# The two commands a user needs: `make run` and `make test`. Both install what is missing,
# configure and build first, so nothing has to be done before them on a fresh machine.

PACKAGES := cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
            libncurses-dev libtomlplusplus-dev libcli11-dev nlohmann-json3-dev \
            libdtl-dev libpng-dev zlib1g-dev console-data asciinema clang-format
# Only the tests need these: a browser that renders the HTML report, GNU patch that reads diffs.
TEST_PACKAGES := chromium patch
BUILD    ?= build
TYPE     ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS     ?= $(shell nproc)

.PHONY: all deps test-deps configure build bench test test-long run sanitize format format-check clean

all: build

# Installs the packages of $(1) that are missing (as root), or says how to.
define install_missing
missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
if [ -n "$$missing" ]; then \
  if [ "$$(id -u)" = 0 ]; then \
    echo "installing: $$missing"; \
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
  else \
    echo "missing packages; run: sudo apt-get install -y $$missing"; exit 1; \
  fi; \
fi
endef

deps:
	@$(call install_missing,$(PACKAGES))

test-deps: deps
	@$(call install_missing,$(TEST_PACKAGES))

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The benchmarks (docs/testing.md), which neither the default build nor the suite needs.
bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target kineta_benchmarks

test: build test-deps
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE long

# The long walks: every file operation of an installation struck by each kind of fault.
test-long: build test-deps
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L long

# Only what a run needs: the launcher and the modules it puts on the disks, none of the tests.
# A PC folder named first in ARGS that does not exist yet is made from the default template.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target kineta_run
	@set -- $(ARGS); \
	if [ -n "$$1" ] && [ "$${1#-}" = "$$1" ] && [ ! -e "$$1" ]; then \
	  $(BUILD)/tools/kineta-pc/kineta-pc new "$$1" || exit 2; \
	fi; \
	$(BUILD)/tools/kineta-pc/kineta-pc run $(ARGS)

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
