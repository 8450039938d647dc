# Cross-building for 64-bit Arm Linux with Debian's g++-aarch64-linux-gnu, against the arm64
# libraries of a multiarch system (libtbb-dev:arm64, libgtest-dev:arm64). Its programs run under
# qemu-user with the system's own arm64 C library, the one those libraries were built with.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
