#!/usr/bin/env bash
# Saves or compares the per-page probe (`tolvex probe-pages`) of every file of
# the shared corpus: its standard output and exit status, one file each.
#
#   bench/probe_identical.sh save DIR [CLI] [CORPUS_DIR]
#   bench/probe_identical.sh compare DIR [CLI] [CORPUS_DIR]
#
# `save` writes DIR (for instance from a build of main); `compare` runs CLI
# again and lists every file whose output or status differs from DIR, exiting
# 1 when any does. CLI defaults to build/tools/tolvex.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/common.sh
mode=${1:?save or compare}
dir=${2:?directory of saved outputs}
cli=${3:-build/tools/tolvex}
corpus=${4:-../shared/corpus}
[ -d "$corpus" ] || corpus=/work/shared/corpus
case $mode in
  save) mkdir -p "$dir" ;;
  compare) [ -d "$dir" ] || { echo "no saved outputs in $dir" >&2; exit 2; } ;;
  *) echo "mode must be save or compare" >&2; exit 2 ;;
esac

files=0
differing=0
while IFS= read -r line; do
  manifest_row "$line"
  [ "$path" = path ] && continue
  [ -f "$corpus/$path" ] || continue
  args=(probe-pages "$corpus/$path")
  [ "$password" != - ] && args+=(--password "$password")
  status=0
  output=$("$cli" "${args[@]}" 2>/dev/null) || status=$?
  result=$(printf '%s\nstatus %s\n' "$output" "$status")
  saved=$dir/${path//\//__}.txt
  files=$((files + 1))
  if [ "$mode" = save ]; then
    printf '%s\n' "$result" >"$saved"
  elif [ ! -f "$saved" ] || [ "$(cat "$saved")" != "$result" ]; then
    echo "differs: $path"
    differing=$((differing + 1))
  fi
done <"$corpus/manifest.tsv"
if [ "$mode" = save ]; then
  echo "saved $files outputs in $dir"
else
  echo "$files files, $differing differing"
  [ "$differing" -eq 0 ]
fi
