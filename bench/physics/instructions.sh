#!/bin/bash
# Instructions a physics step (World::update), counted by callgrind: steady
# on a shared machine, where time is not. Every step of the scene counts,
# the warm-up included. Usage:
#   bench/physics/instructions.sh build/rel/bench/physics/physics_bench
set -euo pipefail

bench=${1:?usage: instructions.sh path/to/physics_bench}
command -v valgrind >/dev/null || { echo "instructions.sh: valgrind is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints the instructions a step of the scenes the filter selects; leaves
# the benchmark's own report (JSON) in $work/report.json.
perStep()
{
    local out=$work/callgrind.out
    valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='QuivoPhysics::World::update*' \
        "$bench" --benchmark_filter="$1" --benchmark_format=json >"$work/report.json" 2>"$work/valgrind.log"
    local total
    total=$(awk '/^(summary|totals):/ {print $2; exit}' "$out")
    # The calls into update, under whichever name compression callgrind chose.
    local calls
    calls=$(awk '/^c?fn=\([0-9]+\) / { id = $1; sub(/^c?fn=/, "", id); if ($0 ~ /World::update/) update[id] = 1 }
                 /^cfn=/ { callee = $1; sub(/^cfn=/, "", callee) }
                 /^calls=/ { if (update[callee]) { split($0, c, "[= ]"); n += c[2] } }
                 END { print n + 0 }' "$out")
    [ "$calls" -gt 0 ] || { echo "instructions.sh: no step counted for $1" >&2; exit 1; }
    echo $((total / calls))
}

# The point masses of the scene of the last run, as the benchmark reports them.
points()
{
    awk -F: '/"points":/ { gsub(/[ ,]/, "", $2); print $2 + 0; exit }' "$work/report.json"
}

typical=$(perStep '^TypicalLevel')
stress=$(perStep '^StressScene')
perStep '^StressRow/25/' >"$work/row"
row25=$(cat "$work/row")
points25=$(points)
perStep '^StressRow/800/' >"$work/row"
row800=$(cat "$work/row")
points800=$(points)
echo "typical level  $typical instructions a step"
echo "stress scene   $stress instructions a step"
awk -v a="$row25" -v b="$row800" -v pa="$points25" -v pb="$points800" 'BEGIN {
    printf "cost a point   %.1f instructions at 25 bodies, %.1f at 800: ratio %.3f\n", a / pa, b / pb, (b / pb) / (a / pa) }'
