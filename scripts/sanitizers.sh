#!/usr/bin/env bash
# The sanitized test runs of CI, each in a build folder of its own:
#   build-asan  AddressSanitizer + UndefinedBehaviorSanitizer, every test;
#   build-tsan  ThreadSanitizer, the link, acquisition and simulator tests
#               (the two threads of the program meet there: the stop byte
#               and its wake-up cross from the window's thread to the
#               worker's; the rest is single-threaded and would only cost
#               time).
# Benchmarks are not built. Each stage prints its wall time.
#
# The tests spend most of their time waiting for the simulated instrument, so
# a build overlaps the tests before it: `all` builds the ThreadSanitizer
# tests while the AddressSanitizer tests run, and scripts/test.sh builds
# build-asan while the plain tests run, then calls `tests` (`all` without
# the AddressSanitizer build).
set -euo pipefail
cd "$(dirname "$0")/.."

# -O1 with line tables only: the sanitizers' reports still name file and
# line, and the two extra builds cost CI minutes less than at -O2 -g.
# Without NDEBUG: the sanitized builds are also the builds with assertions
# on (which thread may call what, the lock held), so that every test runs
# them once without a third build of the tree.
SANITIZED_FLAGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1")

stage() {
    local name=$1
    shift
    local t0=$SECONDS rc=0
    # Called where `set -e` does not act (after ||): the status is passed on.
    "$@" || rc=$?
    echo "sanitizers: ${name} took $((SECONDS - t0)) s"
    return "${rc}"
}

asan_build() {
    BUILD_DIR=build-asan bash scripts/build.sh -DZQ735_ASAN=ON -DZQ735_TSAN=OFF -DZQ735_BENCHMARKS=OFF "${SANITIZED_FLAGS[@]}"
}

asan_test() {
    source scripts/test-jobs.sh
    # Sanitized code runs a few times slower: a longer limit for a hanging test.
    (cd build-asan && ctest --output-on-failure --timeout $((3 * ZQ735_TEST_TIMEOUT)) -j "${ZQ735_TEST_JOBS}")
}

TSAN_TARGETS=(link_unit_tests link_integration_tests acquisition_unit_tests acquisition_integration_tests sim_unit_tests sim_integration_tests)

tsan_build() {
    cmake -S . -B build-tsan -G Ninja -DZQ735_TSAN=ON -DZQ735_ASAN=OFF -DZQ735_BENCHMARKS=OFF "${SANITIZED_FLAGS[@]}" >/dev/null || return
    # zq735-sim too: the simulator's program tests run it.
    cmake --build build-tsan -j "$(nproc)" --target "${TSAN_TARGETS[@]}" zq735-sim
}

tsan_test() {
    # The executables are run as they are: ctest would also list the suites
    # of the folders not built here. The Cli suites run the zq735-cli program
    # (the same engine, in a process of its own), which would need the whole
    # window library built as well; the AddressSanitizer stage runs it.
    # The integration suites mostly wait for the simulated instrument: each
    # runs as ZQ735_TEST_JOBS gtest shards, and that many shards run at once.
    source scripts/test-jobs.sh
    local logs
    logs=$(mktemp -d)
    local t i shards failed=0
    for t in "${TSAN_TARGETS[@]}"; do
        shards=1
        [[ ${t} == *_integration_tests ]] && shards=${ZQ735_TEST_JOBS}
        for ((i = 0; i < shards; ++i)); do echo "${t} ${i} ${shards}"; done
    done | LOGS=${logs} xargs -P "${ZQ735_TEST_JOBS}" -L 1 bash -c '
        GTEST_TOTAL_SHARDS=$2 GTEST_SHARD_INDEX=$1 \
            TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" QT_QPA_PLATFORM=offscreen \
            timeout -k 10 $((3 * ZQ735_TEST_TIMEOUT)) "build-tsan/tests/$0" --gtest_brief=1 --gtest_filter="-Cli*" >"${LOGS}/$0.$1" 2>&1 ||
            { echo "== $0 shard $1 of $2 (ThreadSanitizer) failed:"; cat "${LOGS}/$0.$1"; exit 1; }' || failed=1
    for t in "${TSAN_TARGETS[@]}"; do
        echo "== ${t} (ThreadSanitizer): $(awk '/^\[  PASSED  \]/ { n += $4 } END { print n + 0 }' "${logs}/${t}".*) tests passed"
    done
    rm -rf "${logs}"
    return "${failed}"
}

# The ThreadSanitizer build in the background while the AddressSanitizer
# tests run; its output is shown only when it fails.
tests_after_asan_build() {
    local log t0=$SECONDS failed=0
    log=$(mktemp)
    tsan_build >"${log}" 2>&1 &
    local builder=$!
    stage asan-tests asan_test || failed=1
    if ! wait "${builder}"; then
        cat "${log}"
        rm -f "${log}"
        return 1
    fi
    rm -f "${log}"
    echo "sanitizers: tsan-build ended $((SECONDS - t0)) s after the asan tests began"
    stage tsan-tests tsan_test || failed=1
    return "${failed}"
}

case "${1:-all}" in
    asan) stage asan-build asan_build && stage asan-tests asan_test ;;
    asan-build) stage asan-build asan_build ;;
    tsan) stage tsan-build tsan_build && stage tsan-tests tsan_test ;;
    tests) tests_after_asan_build ;;
    all) stage asan-build asan_build && tests_after_asan_build ;;
    *)
        echo "usage: scripts/sanitizers.sh [asan|asan-build|tsan|tests|all]" >&2
        exit 2
        ;;
esac
