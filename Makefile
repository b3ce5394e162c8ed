# Front door of the build: `make`, `make run [FILE=path]`, `make check`,
# `make install [PREFIX=...] [DESTDIR=...]`, `make package`.
BUILD_DIR ?= build
PREFIX ?= /usr/local
FILE ?= examples/sample.txt
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all configure run check install clean

all: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

configure:
	@test -f $(BUILD_DIR)/CMakeCache.txt || cmake -S . -B $(BUILD_DIR) $(GENERATOR) -DCMAKE_INSTALL_PREFIX=$(PREFIX)

run: all
	@bash examples/run.sh $(BUILD_DIR) "$(FILE)"

check: all
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# DESTDIR stages the install under another root (for packaging); PREFIX is the path inside it.
install: all
	DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD_DIR)

# Everything built with AddressSanitizer and UndefinedBehaviorSanitizer, in its own folder.
SANITIZE_DIR ?= build-sanitize
.PHONY: check-sanitize fuzz bench package
check-sanitize:
	@test -f $(SANITIZE_DIR)/CMakeCache.txt || cmake -S . -B $(SANITIZE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DTALVERIN_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS)

# Coverage-guided fuzzing of the readers and the sort, for a bounded time per target.
fuzz:
	bash tests/fuzz/run.sh

# Speed and memory against the classic pipeline, on corpora made from Debian's texts.
bench:
	bash bench/run.sh

# A Debian package of both programs and their manual pages.
package: all
	cd $(BUILD_DIR) && cpack -G DEB
