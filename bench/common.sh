# Shell shared by the timing scripts in bench/, sourced from the repository root.
# best_time reads the script's `runs`; manifest_row sets its `path` and `password`.

# need_tool NAME: stops the script (status 2) when NAME is not on the PATH.
need_tool() {
  command -v "$1" >/dev/null || { echo "$1 is not installed" >&2; exit 2; }
}

# best_time COMMAND... : the shortest wall time of `runs` runs, in seconds.
best_time() {
  local best="" start elapsed
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    elapsed=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f", b - a }')
    if [ -z "$best" ] || awk -v e="$elapsed" -v b="$best" 'BEGIN { exit !(e < b) }'; then
      best=$elapsed
    fi
  done
  echo "$best"
}

# ratio A B: A / B with two decimals.
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}

# larger A B: the larger of two numbers.
larger() {
  awk -v a="$1" -v b="$2" 'BEGIN { print (a > b ? a : b) }'
}

# manifest_row LINE: sets `path` and `password` from a row of the corpus manifest.
manifest_row() {
  path=${1%%$'\t'*}
  local rest=${1#*$'\t'}
  password=${rest%%$'\t'*}
}

# is_large FILE: whether FILE exists and holds at least 500 kB.
is_large() {
  [ -f "$1" ] && [ "$(stat -c %s "$1")" -ge 500000 ]
}
