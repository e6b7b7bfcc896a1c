#!/usr/bin/env bash
# scripts/test --windows: the suite cross-built for Windows and run under wine, with the
# checks of the Windows programs against the Linux build's (tests/windows). Builds Qt for
# mingw first where the cache does not hold it yet (see scripts/win/qt.sh), and the
# installer, which the checks install.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$win_root/scripts/win/build.sh"
cd "$win_root"

start=$SECONDS
"$win_root/scripts/setup" --windows
# The Linux programs the Windows ones are compared with; build/ as scripts/test leaves it, or
# made here without the test toolchain.
if [[ ! -f build/CMakeCache.txt ]]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_BUILD_TESTS=OFF \
        -DMORVANE_BUILD_BENCH=OFF </dev/null >/dev/null
fi
cmake --build build -j"$(nproc)" --target morvane morvane-eval morvane-sim morvane-demo </dev/null
win_cross_build
cmake -S . -B "$win_build" -DMORVANE_LINUX_BUILD="$win_root/build" </dev/null >/dev/null
version=$(sed -n 's/^project(Morvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
"$win_root/scripts/win/package.sh" "$win_build" "$win_qt" "$win_build/dist" "$version"
echo "windows: built in $((SECONDS - start)) s; the suite under wine:"
# A wine prefix of the run's own, made by the first test.
export MORVANE_WINEPREFIX=$win_build/wine-prefix
rm -rf "$MORVANE_WINEPREFIX"
# Once in some thousand runs under a full machine, a test process under wine was seen to die
# after its last test had passed; such a test runs once more, and one that fails twice fails
# the suite.
jobs=$(nproc)
((jobs > 8)) && jobs=8
ctest --test-dir "$win_build" --output-on-failure -j"$jobs" --timeout 300 --repeat until-pass:2 \
    </dev/null
