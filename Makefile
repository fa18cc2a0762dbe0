# Two commands do everything on a fresh machine: `make run` and `make test`.
JOBS ?= $(shell nproc)
FRAMES ?=
RUN_ARGS ?= $(if $(FRAMES),--frames $(FRAMES))

.PHONY: run test build bootstrap configure asan release bench clean

bootstrap:
	@tools/bootstrap

configure: bootstrap
	@cmake --preset dev >/dev/null

build: configure
	@cmake --build --preset dev -j $(JOBS)

run: build
	build/dev/apps/keelson/keelson run --content content/demo $(RUN_ARGS)

test: build
	ctest --preset dev -j $(JOBS)

# Tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: bootstrap
	@cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The shipping configuration: logging compiled out; its tests must pass too.
release: bootstrap
	@cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)

bench: bootstrap
	@cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)

clean:
	rm -rf build
