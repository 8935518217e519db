#!/usr/bin/env bash
# The layer rule, checked: a folder's sources include headers only of its own
# folder and of the folder libraries its CMakeLists.txt links directly
# (zq735_depends for a library, zq735_app for a program). Prints every
# include that breaks it and fails; run by the test suite (LayerIncludes).
set -euo pipefail
cd "$(dirname "$0")/.."
folders=(text base link fileio surface spectra document plot acquisition formats quant qualify archive report ui sim app)
is_folder() {
    local f
    for f in "${folders[@]}"; do [ "$f" = "$1" ] && return 0; done
    return 1
}
status=0
for dir in "${folders[@]}"; do
    [ -f "${dir}/CMakeLists.txt" ] || continue
    # Every zq735_<folder> named on a link line of the folder's CMakeLists.txt.
    allowed=" ${dir} $(tr '\n' ' ' <"${dir}/CMakeLists.txt" |
        { grep -oE 'zq735_(depends|app)\([^)]*\)' || true; } |
        { grep -oE '\bzq735_[a-z]+\b' || true; } | sed 's/^zq735_//' | tr '\n' ' ') "
    while IFS=: read -r file line text; do
        target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([a-z]+)\/.*/\1/' <<<"${text}")
        is_folder "${target}" || continue
        if [[ ${allowed} != *" ${target} "* ]]; then
            echo "${file}:${line}: ${dir}/ includes ${target}/, which it does not link: ${text}"
            status=1
        fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]+/' "${dir}" --include='*.h' --include='*.cpp' || true)
done
[ "${status}" = 0 ] && echo "layer includes: every folder includes only what it links"
exit "${status}"
