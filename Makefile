# Two commands do everything on a fresh machine: `make run` and `make test`.
JOBS ?= $(shell nproc)
FRAMES ?=
# The voyage: played in a window when there is a display to open it on; headless otherwise, its
# recorded race (content/demo/voyage/finish.input, made for 360x780) replayed to the finish, and the
# finish screen (frame 760) written to $(SHOT) to look at.
SHOT = build/dev/voyage_finish.png
VOYAGE_INPUT = content/demo/voyage/finish.input
HEADLESS = $(if $(DISPLAY)$(WAYLAND_DISPLAY),,yes)
RUN_ARGS ?= $(if $(HEADLESS),--size 360x780 --input $(VOYAGE_INPUT) --frames $(or $(FRAMES),800) \
  --screenshot 760:$(SHOT),--window $(if $(FRAMES),--frames $(FRAMES)))

.PHONY: run test build bootstrap configure asan release bench clean

bootstrap:
	@tools/bootstrap

configure: bootstrap
	@cmake --preset dev >/dev/null

build: configure
	@cmake --build --preset dev -j $(JOBS)

# The demo talks to keelson-harbor: started on a free loopback port, named to the game with -harbor,
# and stopped when the host exits (its input is a pipe that only the host holds open). Its content
# comes the way a player's does: the built-in copy, and an update served by keelson-content serve
# (tools/demo-content), which the launch page finds, asks about and downloads. Without a terminal to
# ask on, the prompt is confirmed (--yes).
HOST = build/dev/apps/keelson/keelson
HARBOR = build/dev/apps/keelson-harbor/keelson-harbor
CONTENT_TOOL = build/dev/apps/keelson-content/keelson-content
DEMO = build/dev/demo-content
run: build
	@tools/demo-content $(CONTENT_TOOL) content/demo $(DEMO) && \
	dir=$$(mktemp -d) && mkfifo $$dir/in $$dir/cin && \
	{ $(HARBOR) --until-stdin-closes < $$dir/in > $$dir/out & } && harbor=$$! && exec 4> $$dir/in && \
	{ $(CONTENT_TOOL) serve $(DEMO)/served --until-stdin-closes < $$dir/cin > $$dir/cout & } && server=$$! && \
	exec 5> $$dir/cin && \
	until grep -q listening $$dir/out 2>/dev/null && grep -q serving $$dir/cout 2>/dev/null; do \
	  kill -0 $$harbor 2>/dev/null && kill -0 $$server 2>/dev/null || \
	    { echo "keelson-harbor or the content server did not start" >&2; exit 1; }; sleep 0.1; done && \
	address=$$(sed -n 's/^keelson-harbor listening on //p' $$dir/out) && \
	url=$$(sed -n 's/^keelson-content serving .* on //p' $$dir/cout) && rm -r $$dir && \
	echo "keelson-harbor listening on $$address; content served on $$url" && \
	$(HOST) run --content $(DEMO)/app --content-url $$url \
	  --content-key $(DEMO)/key.pub -harbor $$address $(RUN_ARGS) $$([ -t 0 ] || echo --yes) && \
	$(if $(HEADLESS),echo "the finish screen of the recorded voyage: $(SHOT)",true)

test: build
	ctest --preset dev -j $(JOBS) --output-on-failure

# Tests again under AddressSanitizer and UndefinedBehaviorSanitizer; the graphics driver's own
# lifetime allocations are suppressed by tools/lsan.supp (third-party libraries only). GCC 12's
# sanitizer runtime misreads glibc 2.36's dynamic thread-local blocks (the driver's threads have
# them) and its leak check crashes at exit, so it does not track them.
asan: bootstrap
	@cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ASAN_OPTIONS=$(ASAN_OPTIONS)$(if $(ASAN_OPTIONS),:)intercept_tls_get_addr=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp ctest --preset asan -j $(JOBS) --output-on-failure

# The shipping configuration: logging compiled out; its tests must pass too.
release: bootstrap
	@cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS) --output-on-failure

bench: bootstrap
	@cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)

# Network reliability runs, outside CI: the soak against keelson-harbor, and the framing fuzzer.
.PHONY: soak-net fuzz-net soak-host
soak-net: bootstrap
	tools/soak-net

# The host's endurance run: 200 000 frames of content/soak against keelson-harbor (tools/soak-host).
soak-host: bootstrap
	tools/soak-host

fuzz-net: bootstrap
	fuzz/net/run

# The remote console reader's fuzzer, outside CI: 2 million inputs in arbitrary chunks.
.PHONY: fuzz-debugconsole
fuzz-debugconsole: bootstrap
	fuzz/debugconsole/run

# The script debugger's request reader's fuzzer, outside CI: 2 million inputs in arbitrary chunks.
.PHONY: fuzz-debugger
fuzz-debugger: bootstrap
	fuzz/debugger/run

# The content readers on hostile input, outside CI: fuzzers of the description and catalog readers,
# and the peak memory of the readers on a deep description and bundle bombs.
.PHONY: fuzz-content hostile-memory
fuzz-content: bootstrap
	fuzz/content/run

# The content server's request reader fuzzer, outside CI: 1 million inputs, whole and in pieces.
.PHONY: fuzz-content-server
fuzz-content-server: bootstrap
	fuzz/contentserver/run

# The UI package description reader's fuzzer, outside CI: 1 million inputs.
.PHONY: fuzz-ui
fuzz-ui: bootstrap
	fuzz/ui/run

hostile-memory: bootstrap
	@cmake --preset dev >/dev/null
	bench/content_hostile_memory

clean:
	rm -rf build
