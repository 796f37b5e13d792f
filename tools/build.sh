#!/usr/bin/env bash
# Builds every flavour: the i686 deliverables (current and legacy) and the
# x86_64 test builds of the same sources.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

configure_and_build() {
    local arch=$1 flavour=$2 tests=$3
    local dir="$root/build/$arch-$flavour"
    local legacy=OFF
    [[ $flavour == legacy ]] && legacy=ON
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch.cmake" \
        -DSHEETLNK_LEGACY=$legacy -DSHEETLNK_TESTS=$tests \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$root/tools/wine-run.sh" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

configure_and_build i686 current OFF
configure_and_build i686 legacy OFF
configure_and_build x86_64 current ON
configure_and_build x86_64 legacy ON
