# The two commands: `make run` builds and starts the converter; `make test`
# builds and passes every suite, natively and for Windows under Wine.
.PHONY: run test packages native windows test-native test-windows

run:
	@cmake/ensure-packages run
	cmake --preset native
	cmake --build --preset native --target trevok2tgr
	./build/native/trevok2tgr

test: packages
	$(MAKE) test-windows
	$(MAKE) test-native

packages:
	@cmake/ensure-packages test

native: packages
	cmake --preset native
	cmake --build --preset native

windows: packages
	cmake --preset windows
	cmake --build --preset windows

test-native: native
	ctest --preset native

test-windows: windows
	ctest --preset windows
