#!/usr/bin/env bash
# Builds every flavour: the i686 deliverables (current and legacy) and the
# x86_64 test builds of the same sources.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
# SHEETLNK_BUILD_DIR moves the build trees; SHEETLNK_FLAVOURS picks some of them
# (e.g. "x86_64-current") for a quicker build while working.
build_root=${SHEETLNK_BUILD_DIR:-$root/build}
flavours=${SHEETLNK_FLAVOURS:-i686-current i686-legacy x86_64-current x86_64-legacy}

configure_and_build() {
    local arch=$1 flavour=$2 tests=$3
    local dir="$build_root/$arch-$flavour"
    local legacy=OFF
    [[ $flavour == legacy ]] && legacy=ON
    # The test builds carry line tables only: enough for a backtrace, with far
    # smaller objects and test executables to write and link.
    local debug=()
    [[ $tests == ON ]] && debug=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${debug[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch.cmake" \
        -DSHEETLNK_LEGACY=$legacy -DSHEETLNK_TESTS=$tests \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$root/tools/wine-run.sh" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

for f in $flavours; do
    arch=${f%-*}
    tests=OFF
    [[ $arch == x86_64 ]] && tests=ON
    configure_and_build "$arch" "${f#*-}" $tests
done
