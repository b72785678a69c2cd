#!/usr/bin/env bash
# Runs mutated .xlsx and .xls workbooks through the workbook reader under AddressSanitizer and
# UndefinedBehaviorSanitizer for SECONDS (default 120). Builds build-fuzz/ the first time.
# Usage: tests/fuzz/run.sh [SECONDS] [SEED]
# Ends 0 when no fault of ours was found; a report inside this process stops it and is shown;
# reports inside FreeXL are counted (they stay in the .xls reader's own process).
set -euo pipefail
cd "$(dirname "$0")/../.."
RUN_SECONDS=${1:-120}
SEED=${2:-$(date +%s)}
BUILD_DIR=${ZORVEL_FUZZ_BUILD_DIR:-build-fuzz}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug -DZORVEL_TESTS=OFF -DZORVEL_ASAN=ON -DZORVEL_UBSAN=ON \
    -DZORVEL_FUZZ=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target fuzz_workbook zorvel-xls
REPORTS=$(mktemp -d)
trap 'rm -rf "$REPORTS"' EXIT
# Every process writes its reports to report.<pid> in $REPORTS; leaks are not what this looks for.
export ASAN_OPTIONS="log_path=$REPORTS/report:detect_leaks=0"
export UBSAN_OPTIONS="log_path=$REPORTS/report:print_stacktrace=1"
DATA=tests/data/ProductsSheetWithTextNumbersFormulasDateAndBlankKey
status=0
"$BUILD_DIR/bin/fuzz_workbook" --seconds "$RUN_SECONDS" --seed "$SEED" --reports "$REPORTS" \
    --findings "$BUILD_DIR/fuzz-findings" "$DATA.xls" "$DATA.xlsx" || status=$?
if [ "$status" -ne 0 ]; then
    for report in "$REPORTS"/report.*; do
        [ -e "$report" ] && { echo "== $report"; cat "$report"; }
    done
fi
exit "$status"
