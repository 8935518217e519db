#!/usr/bin/env bash
# The tree as its .clang-format lays it out: lists every file that differs and
# fails. `bash scripts/check-format.sh --fix` formats them in place instead.
# Run by the test suite (FormatCheck); skipped (77) without clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is not installed"; exit 77; }
mapfile -t files < <(find base text link fileio surface spectra document plot acquisition formats quant qualify archive \
    report ui sim app desktop tests bench fuzz cmake -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)
if [ "${1:-}" = --fix ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/zq735-format.$$; then
    grep -oE '^[^:]+\.(cpp|h):' /tmp/zq735-format.$$ | sort -u | sed 's/:$/: not formatted (bash scripts\/check-format.sh --fix)/'
    rm -f /tmp/zq735-format.$$
    exit 1
fi
rm -f /tmp/zq735-format.$$
echo "format: ${#files[@]} files as .clang-format lays them out"
