#!/usr/bin/env bash
# Installs what is needed, checks the format, builds everything and runs every test: the threading
# tests in a ThreadSanitizer build, every suite in a Debug build with AddressSanitizer,
# UndefinedBehaviorSanitizer and fatal assertions, then the whole suite in the normal build on a
# virtual display (its summary closes the run).
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage's time, printed as the stage ends and all together when the run ends, passed or not:
# the run has a time limit in CI, and this says where it went.
stage_names=() stage_times=()
run_start=$SECONDS
stage() {
    local name=$1 start=$SECONDS
    shift
    "$@"
    local last=$((${#stage_names[@]} - 1))
    # A stage given in several steps (configure, then build) counts once.
    if [ "$last" -ge 0 ] && [ "${stage_names[$last]}" = "$name" ]; then
        stage_times[last]=$((stage_times[last] + SECONDS - start))
    else
        stage_names+=("$name") stage_times+=($((SECONDS - start)))
    fi
    echo "== $name: $((SECONDS - start)) s"
}
report_stages() {
    local rc=$? i
    echo "== Stage times ($(nproc) processors):"
    for i in "${!stage_names[@]}"; do
        printf '   %-26s %6d s\n' "${stage_names[$i]}" "${stage_times[$i]}"
    done
    [ "$rc" -eq 0 ] || echo "   (the run stopped in the stage after these)"
    printf '   %-26s %6d s\n' "whole run" $((SECONDS - run_start))
}
trap report_stages EXIT

stage "install" bash tools/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
jobs=$(nproc)

# One format for every C++ file (.clang-format, Debian's clang-format), and no include that runs up
# a floor (docs/architecture.md): a file either would fail fails the run before anything is built.
check_format() {
    find src tests bench tools \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run --Werror
    bash tools/check-floors.sh
}
stage "format" check_format

# Tests labelled "display" and "host" open windows: a suite runs on a virtual display with a window
# manager, as a desktop would give it. A window opened before the manager has announced itself on
# the root window fails on atoms that do not exist yet, so the suite waits for that.
run_suite_on_display() {
    (cd "$1" && xvfb-run -a bash -c 'openbox & wm=$!
for _ in $(seq 200); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.05; done
ctest --output-on-failure -j "$0"; rc=$?; kill "$wm"; exit $rc' "$jobs")
}

stage "tsan build" cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUMBRA_TSAN=ON -DVELLUMBRA_BENCH=OFF
# Only the suites named *Concurrency: the rest gains nothing from the instrumentation, and their
# program holds only the files that declare them (tests/CMakeLists.txt).
stage "tsan build" cmake --build build-tsan -j "$jobs" --target vellumbra_concurrency_tests
tsan_suites() {
    (cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --output-on-failure -j "$jobs" -R "Concurrency")
}
stage "tsan suites" tsan_suites

# Every file on the audio path shares one floating-point contract, so the pinned renders must not
# move on a processor with fused multiply-add either. Only the engine and that one test executable
# are built for it.
if grep -qw avx2 /proc/cpuinfo && grep -qw fma /proc/cpuinfo; then
    stage "x86-64-v3 build" cmake -S . -B build-v3 -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMBRA_BENCH=OFF \
        -DCMAKE_CXX_FLAGS=-march=x86-64-v3 -DCMAKE_C_FLAGS=-march=x86-64-v3
    stage "x86-64-v3 build" cmake --build build-v3 -j "$jobs" --target vellumbra_identity_tests
    stage "x86-64-v3 renders" build-v3/tests/vellumbra_identity_tests --gtest_filter='EngineIdentity.*'
else
    echo "This processor has no AVX2 and FMA: the x86-64-v3 check of the pinned renders is skipped."
fi

# Every suite but the benchmarks, with every jassert compiled in and fatal; the sanitizers' own
# settings and leak suppressions are compiled into the programs (tools/sanitizers).
stage "sanitizer build" cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELLUMBRA_ASAN=ON -DVELLUMBRA_BENCH=OFF
stage "sanitizer build" cmake --build build-asan -j "$jobs"
stage "sanitizer suite" run_suite_on_display build-asan

stage "release build" cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
stage "release build" cmake --build build -j "$jobs"
stage "release suite" run_suite_on_display build
