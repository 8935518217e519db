#!/usr/bin/env bash
# Sets up, builds and runs every test. Arguments are passed to ctest
# (for example: -L unit, -L integration, -R TSpComm).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
source scripts/test-jobs.sh
# The archive suites run against SQLite and against this live PostgreSQL
# server, started here and stopped however the run ends.
source scripts/pg-test-server.sh
pg_test_start
trap pg_test_stop EXIT
# A whole run (no slice asked for) goes on with the sanitized builds:
# AddressSanitizer + UndefinedBehaviorSanitizer over every test, and
# ThreadSanitizer over the two threads' suites. ZQ735_SANITIZERS=0 leaves
# them out for a quicker local run. The AddressSanitizer build runs while the
# plain tests wait for the simulated instrument (scripts/sanitizers.sh).
whole=0
if [ "$#" -eq 0 ] && [ "${ZQ735_SANITIZERS:-1}" != 0 ]; then
    whole=1
    asan_log=$(mktemp)
    bash scripts/sanitizers.sh asan-build >"${asan_log}" 2>&1 &
    asan_builder=$!
fi
status=0
# A test that hangs fails on its own after ZQ735_TEST_TIMEOUT seconds instead
# of holding the whole run; the slowest test takes under two minutes. A test
# that fails is run once more and counts as failed only if it fails again:
# the window tests against the simulator have, rarely and only while the
# sanitized build loads both cores, not come back (the first failure stays
# in the log, to be read).
(cd "${BUILD_DIR:-build}" && ctest --output-on-failure --repeat until-pass:2 --timeout "${ZQ735_TEST_TIMEOUT}" -j "${ZQ735_TEST_JOBS}" "$@") || status=$?
if [ "${whole}" = 1 ]; then
    if ! wait "${asan_builder}"; then
        cat "${asan_log}"
        exit 1
    fi
    tail -n 1 "${asan_log}"
    rm -f "${asan_log}"
    bash scripts/sanitizers.sh tests || status=1
fi
exit "${status}"
