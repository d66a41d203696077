#!/usr/bin/env bash
# Installs what is missing, checks the layer checks themselves and that no source file includes or
# links a higher layer (by its text first, then by what the build did), builds with AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs every test. The benchmarks are built too, so that none
# stops compiling unseen, but not run: their figures come from tools/bench.sh's release build.
# Exits non-zero when the layers are broken, a build step or a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-packages.sh
python3 tools/check-layers-test.py
bash tools/check-layers.sh

build_dir=build-test
jobs=$(nproc)
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRUN_SANITIZE=ON -DKESTRUN_TESTS=ON \
  -DKESTRUN_BENCHMARKS=ON
cmake --build "$build_dir" -j "$jobs"
python3 tools/check-layers-build.py "$build_dir"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 300
# How many generated Squirrel programs the differential test compared (its output is not shown
# when it passes).
grep -h -e "programs compared" -e "known difference" -e "skipped: no reference" "$build_dir/Testing/Temporary/LastTest.log" || true
