#!/usr/bin/env bash
# CPU cost of one voice of the classic patch, Tessaform against Csound.
#
#   bench/peers/compare-csound.sh [SECONDS [RUNS]]   (default 300 s, 3 runs)
#
# Renders SECONDS of 16 and of 64 held notes, and of no notes, with
# `tessaform render` of the bundled example instrument (its polyphony raised
# to 64) and with Csound rendering classic-voices.csd, the same patch as an
# orchestra, both at 44.1 kHz to 32-bit float files. Each figure is the CPU
# time of the whole process (user + system) less that of the no-notes run,
# divided by voices x samples: start-up, file writing and the shared filter
# cancel out. Every render runs RUNS times, the renders of one round one
# after the other, and the least CPU time of each counts: on a shared machine
# the slow runs are the ones others disturbed. Needs csound and GNU time
# (scripts/setup-deps.sh --peers) and a release build (scripts/build.sh
# release); TESSAFORM names another tool.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tool=${TESSAFORM:-$root/build/release/tessaform}
# GNU time counts in hundredths of a second: a few minutes of sound keep
# that well below the figures.
seconds=${1:-300}
runs=${2:-3}
rate=44100

for need in csound /usr/bin/time python3 "$tool"; do
  if ! command -v "$need" >/dev/null; then
    echo "compare-csound.sh: $need is missing (bash scripts/setup-deps.sh --peers; bash scripts/build.sh release)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" example -o "$work/classic.dat" --polyphony 64 >/dev/null
cp "$here/classic-voices.csd" "$work/"

# Seconds of CPU (user + system) that the command took; its output goes to a log.
cpu_seconds() {
  if ! /usr/bin/time -f '%U %S' -o "$work/time" "$@" >"$work/log" 2>&1; then
    echo "compare-csound.sh: failed: $*" >&2
    cat "$work/log" >&2
    exit 1
  fi
  awk '{ printf "%.3f\n", $1 + $2 }' "$work/time"
}

tessaform_cpu() {
  cpu_seconds "$tool" render "$work/classic.dat" --midi "$work/notes-$1.mid" --seconds "$seconds" \
    --rate "$rate" --block 512 -o "$work/tessaform-$1.wav"
}

csound_cpu() {
  cp "$work/notes-$1.sco" "$work/classic-voices-notes.sco"
  (cd "$work" && cpu_seconds csound classic-voices.csd -o "csound-$1.wav")
}

for voices in 0 16 64; do python3 "$here/held_notes.py" "$voices" "$seconds" "$work/notes-$voices"; done

# The least CPU time each render took over the rounds.
declare -A best
measure() {
  local key=$1 t
  shift
  t=$("$@")
  if [[ -z ${best[$key]:-} ]] || awk -v a="$t" -v b="${best[$key]}" 'BEGIN { exit !(a < b) }'; then
    best[$key]=$t
  fi
}
for ((run = 1; run <= runs; run++)); do
  for voices in 0 16 64; do
    measure "tf$voices" tessaform_cpu "$voices"
    measure "cs$voices" csound_cpu "$voices"
  done
done

tf_idle=${best[tf0]}
cs_idle=${best[cs0]}
printf 'no notes, %s s, least of %s runs: tessaform %s s CPU, csound %s s CPU\n' "$seconds" "$runs" "$tf_idle" "$cs_idle"
printf '%-7s %14s %14s %22s %22s %8s\n' voices "tessaform s" "csound s" "tessaform ns/voice-smp" "csound ns/voice-smp" ratio
for voices in 16 64; do
  tf=${best[tf$voices]}
  cs=${best[cs$voices]}
  awk -v v="$voices" -v s="$seconds" -v r="$rate" -v tf="$tf" -v cs="$cs" -v tfi="$tf_idle" -v csi="$cs_idle" 'BEGIN {
    n = v * s * r
    a = (tf - tfi) * 1e9 / n
    b = (cs - csi) * 1e9 / n
    printf "%-7d %14.3f %14.3f %22.2f %22.2f %8s\n", v, tf, cs, a, b, (b > 0 ? sprintf("%.2f", a / b) : "-")
  }'
done
echo "ratio: tessaform / csound CPU per voice-sample (below 1: tessaform is cheaper)"
