# Sourced by the test scripts: how many tests run at once. Most of the time
# of a run is spent waiting for the simulated instrument's paced bytes (a
# whole-range scan is 90 s of pauses and under a second of processor), so
# three tests per core keep the processors busy; the suite is written to
# pass on a busy machine (ZQ735_TIME_SCALE), so the load this adds is safe.
# ZQ735_TEST_JOBS overrides it.
ZQ735_TEST_JOBS=${ZQ735_TEST_JOBS:-$(($(nproc) * 3))}
# How long one test may take before it counts as hung and fails (seconds);
# ZQ735_TEST_TIMEOUT overrides it.
export ZQ735_TEST_TIMEOUT=${ZQ735_TEST_TIMEOUT:-600}
