# The cross-build of Morvane into build-windows/, shared by scripts/windows and scripts/test
# --windows. Sourced after common.sh; sets win_qt (the cross-built Qt) and win_build.
win_build=$win_root/build-windows

win_cross_build() {
    local targets=("$@")
    win_qt=$(readlink -f "$("$win_root/scripts/win/qt.sh" | tail -n1)")
    # The tests are configured too, so that scripts/windows and scripts/test --windows share
    # one build folder without reconfiguring it back and forth.
    cmake -S "$win_root" -B "$win_build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$win_root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_PREFIX_PATH="$win_qt;$win_qt/deps" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DMORVANE_BUILD_TESTS=ON -DMORVANE_BUILD_BENCH=OFF </dev/null >/dev/null
    cmake --build "$win_build" -j"$(nproc)" ${targets[@]+--target "${targets[@]}"} </dev/null
}
