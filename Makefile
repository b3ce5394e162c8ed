# Front door of the build: `make` (the two programs and their manual pages), `make run
# [FILE=path]`, `make check` (builds and runs the tests, the cluster package's too), `make
# install [PREFIX=...] [DESTDIR=...]`, `make uninstall`, `make package`.
BUILD_DIR ?= build
PREFIX ?= /usr/local
FILE ?= examples/sample.txt
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all configure run check install uninstall clean

all: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

configure:
	@test -f $(BUILD_DIR)/CMakeCache.txt || cmake -S . -B $(BUILD_DIR) $(GENERATOR) -DCMAKE_INSTALL_PREFIX=$(PREFIX)

run: all
	@bash examples/run.sh $(BUILD_DIR) "$(FILE)"

# The tests need GoogleTest; without it, one line says what to install. A build folder that was
# configured before it was installed looks again first.
define require_tests
	@grep -q '^TALVERIN_TESTS_NEED:INTERNAL=.' $(1)/CMakeCache.txt && cmake -S . -B $(1) >/dev/null 2>&1; \
	need=$$(sed -n 's/^TALVERIN_TESTS_NEED:INTERNAL=//p' $(1)/CMakeCache.txt); \
	if [ -n "$$need" ]; then echo "make check: the tests need GoogleTest: sudo apt-get install $$need"; exit 1; fi
endef

# One line per test program, and the output of failing tests only (the whole log is kept in
# the build folder's Testing/check.log).
check: configure
	$(call require_tests,$(BUILD_DIR))
	@bash tests/run_tests.sh $(BUILD_DIR) $(JOBS)
	$(call cluster_tests,$(BUILD_DIR))

# The cluster package's tests run on Debian's own python3 with its Dask and pytest, on the
# programs just built; without those packages, one line says what to install.
CLUSTER_PYTHON := /usr/bin/python3
define cluster_tests
	@if $(CLUSTER_PYTHON) -c 'import distributed, pytest' >/dev/null 2>&1; then \
	  cd cluster && TALVERIN_BIN_DIR=$(abspath $(1)) $(CLUSTER_PYTHON) -m pytest -q; \
	else echo "make check: cluster tests skipped: sudo apt-get install python3-distributed python3-pytest"; fi
endef

# DESTDIR stages the install under another root (for packaging); PREFIX is the path inside it.
# The build folder records what each install put under its root; `make uninstall` with the same
# DESTDIR removes exactly that (files, and the directories the install made), and nothing else.
install: all
	@DESTDIR="$(DESTDIR)" bash cmake/install_tree.sh install $(BUILD_DIR) $(PREFIX)

uninstall:
	@DESTDIR="$(DESTDIR)" bash cmake/install_tree.sh uninstall $(BUILD_DIR) $(PREFIX)

clean:
	rm -rf $(BUILD_DIR)

# Everything built with AddressSanitizer and UndefinedBehaviorSanitizer, in its own folder.
SANITIZE_DIR ?= build-sanitize
.PHONY: check-sanitize fuzz bench package
check-sanitize:
	@test -f $(SANITIZE_DIR)/CMakeCache.txt || cmake -S . -B $(SANITIZE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DTALVERIN_SANITIZE=ON
	$(call require_tests,$(SANITIZE_DIR))
	@bash tests/run_tests.sh $(SANITIZE_DIR) $(JOBS)

# Coverage-guided fuzzing of the readers and the sort, for a bounded time per target.
fuzz:
	bash tests/fuzz/run.sh

# Speed and memory against the classic pipeline, on corpora made from Debian's texts.
bench:
	bash bench/run.sh

# A Debian package of both programs, their manual pages and the README.
package: all
	cd $(BUILD_DIR) && cpack -G DEB
