#!/usr/bin/env bash
# The sanitized test runs of CI, each in a build folder of its own:
#   build-asan  AddressSanitizer + UndefinedBehaviorSanitizer, every test;
#   build-tsan  ThreadSanitizer, the link, acquisition and simulator tests
#               and the window's suites that run the worker against it
#               (the two threads of the program meet there: the stop byte
#               and its wake-up cross from the window's thread to the
#               worker's, the worker's messages and calls the other way;
#               the rest is single-threaded and would only cost time);
#   build-fuzz  the libFuzzer targets, built with clang and run FUZZ_SECONDS
#               (default 10) each on their seed corpora (scripts/fuzz.sh).
# Benchmarks are not built. Each stage prints its wall time.
#
# The tests spend most of their time waiting for the simulated instrument, so
# a build overlaps the tests before it: `all` builds the ThreadSanitizer
# tests while the AddressSanitizer tests run and the fuzz targets while the
# ThreadSanitizer tests run, and scripts/test.sh builds build-asan while the
# plain tests run, then calls `tests` (`all` without the AddressSanitizer
# build).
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

TSAN_TARGETS=(link_unit_tests link_integration_tests acquisition_unit_tests acquisition_integration_tests sim_unit_tests
              sim_integration_tests ui_gui_tests)
# The window's suites that start the worker against the simulated instrument
# (or a silent one); the others never start a second thread.
TSAN_UI_SUITES="MainWindowWithSimulator.*:SilentInstrument.*:AdapterLamp.*:DetectionPrompt.*:ResetProgress.*"
TSAN_UI_SUITES+=":ResetRequestForState.*:Waiting.*:ScanRecoveryWindow.*:TimeDrivePlot.*:StartState.*:ProcessingWindow.*"

tsan_build() {
    cmake -S . -B build-tsan -G Ninja -DZQ735_TSAN=ON -DZQ735_ASAN=OFF -DZQ735_BENCHMARKS=OFF "${SANITIZED_FLAGS[@]}" >/dev/null || return
    # zq735-sim and zq735 too: the simulator's program tests and the window's
    # recovery test run them.
    cmake --build build-tsan -j "$(nproc)" --target "${TSAN_TARGETS[@]}" zq735-sim zq735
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
    local t i shards filter failed=0
    for t in "${TSAN_TARGETS[@]}"; do
        shards=1
        [[ ${t} == *_integration_tests || ${t} == ui_gui_tests ]] && shards=${ZQ735_TEST_JOBS}
        filter=-Cli*
        [[ ${t} == ui_gui_tests ]] && filter=${TSAN_UI_SUITES}
        for ((i = 0; i < shards; ++i)); do echo "${t} ${i} ${shards} ${filter}"; done
    done | LOGS=${logs} xargs -P "${ZQ735_TEST_JOBS}" -L 1 bash -c '
        GTEST_TOTAL_SHARDS=$2 GTEST_SHARD_INDEX=$1 \
            TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" QT_QPA_PLATFORM=offscreen \
            timeout -k 10 $((3 * ZQ735_TEST_TIMEOUT)) "build-tsan/tests/$0" --gtest_brief=1 --gtest_filter="$3" >"${LOGS}/$0.$1" 2>&1 ||
            { echo "== $0 shard $1 of $2 (ThreadSanitizer) failed:"; cat "${LOGS}/$0.$1"; exit 1; }' || failed=1
    for t in "${TSAN_TARGETS[@]}"; do
        echo "== ${t} (ThreadSanitizer): $(awk '/^\[  PASSED  \]/ { n += $4 } END { print n + 0 }' "${logs}/${t}".*) tests passed"
    done
    rm -rf "${logs}"
    return "${failed}"
}

FUZZ_SECONDS=${FUZZ_SECONDS:-10}

fuzz_build() {
    bash scripts/fuzz.sh --build-only
}

fuzz_run() {
    bash scripts/fuzz.sh "${FUZZ_SECONDS}"
}

# Runs a build in the background while a stage runs; the build's output is
# shown only when it fails. 1 when the stage failed, 2 when the build did.
#   overlapped BUILD-NAME BUILD-FUNCTION STAGE-NAME STAGE-FUNCTION
overlapped() {
    local log t0=$SECONDS failed=0
    log=$(mktemp)
    "$2" >"${log}" 2>&1 &
    local builder=$!
    stage "$3" "$4" || failed=1
    if ! wait "${builder}"; then
        cat "${log}"
        rm -f "${log}"
        return 2
    fi
    rm -f "${log}"
    echo "sanitizers: $1 ended $((SECONDS - t0)) s after the $3 began"
    return "${failed}"
}

# A stage whose build failed is not run; a failed stage does not hold back
# the next one.
tests_after_asan_build() {
    local failed=0 rc=0
    overlapped tsan-build tsan_build asan-tests asan_test || rc=$?
    [ "${rc}" = 2 ] && return 1
    [ "${rc}" = 0 ] || failed=1
    rc=0
    overlapped fuzz-build fuzz_build tsan-tests tsan_test || rc=$?
    [ "${rc}" = 2 ] && return 1
    [ "${rc}" = 0 ] || failed=1
    stage fuzz fuzz_run || failed=1
    return "${failed}"
}

case "${1:-all}" in
    asan) stage asan-build asan_build && stage asan-tests asan_test ;;
    asan-build) stage asan-build asan_build ;;
    tsan) stage tsan-build tsan_build && stage tsan-tests tsan_test ;;
    fuzz) stage fuzz-build fuzz_build && stage fuzz fuzz_run ;;
    tests) tests_after_asan_build ;;
    all) stage asan-build asan_build && tests_after_asan_build ;;
    *)
        echo "usage: scripts/sanitizers.sh [asan|asan-build|tsan|fuzz|tests|all]" >&2
        exit 2
        ;;
esac
