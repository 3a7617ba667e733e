#!/usr/bin/env bash
# Formats the project's C++ files (src, tests, bench, tools and whatever else is ours) by
# .clang-format with clang-format 14:
#   bash scripts/format.sh           formats them in place
#   bash scripts/format.sh --check   changes nothing; names each file that formatting would change
#                                    and fails if there is one (the CI stage)
# The files are git's, tracked or new, less the ignored ones (the build folders, node_modules);
# outside a git checkout, the tree less build*/ and node_modules/. CLANG_FORMAT names another binary.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
clang_format="${CLANG_FORMAT:-clang-format}"

case "${1:-}" in
  "") options=(-i) ;;
  --check) options=(--dry-run -Werror) ;;
  *) echo "usage: bash scripts/format.sh [--check]" >&2; exit 2 ;;
esac
command -v "$clang_format" >/dev/null || { echo "format: $clang_format is missing (scripts/install-deps.sh)" >&2; exit 1; }
# Another major version breaks some lines differently: the check would fail on code formatted right.
version="$("$clang_format" --version)"
[[ "$version" == *" version 14."* ]] || echo "format: expected clang-format 14, found: $version" >&2

patterns=('*.cpp' '*.cc' '*.cxx' '*.h' '*.hpp')
files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' f; do
    [ -f "$f" ] && files+=("$f")
  done < <(git ls-files -z --cached --others --exclude-standard -- "${patterns[@]}")
else
  names=()
  for p in "${patterns[@]}"; do names+=(-o -name "$p"); done
  while IFS= read -r -d '' f; do files+=("$f"); done < <(
    find . \( -path './build*' -o -name node_modules -o -name .git \) -prune -o -type f \( "${names[@]:1}" \) -print0)
fi
[ ${#files[@]} -gt 0 ] || { echo "format: no C++ file found" >&2; exit 1; }

status=0
printf '%s\0' "${files[@]}" | xargs -0 -n 40 -P "$(nproc)" "$clang_format" "${options[@]}" || status=$?
if [ "${1:-}" = --check ]; then
  if [ $status -ne 0 ]; then
    echo "format: the files above are not formatted by .clang-format: run bash scripts/format.sh" >&2
    exit 1
  fi
  echo "format: ${#files[@]} files formatted by .clang-format"
fi
exit $status
