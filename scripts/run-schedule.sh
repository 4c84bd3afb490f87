#!/usr/bin/env bash
# Runs a rolling schedule: each line of the schedule file is one run of
# OstrelPasse or OstrelFroid, and each run reads the previous run's results.
#
#   run-schedule.sh BINDIR SCHEDULE PARAMETERS RHEOLOGY PROFILE WORKDIR
#
# Schedule lines (# starts a comment):
#   passe S0 S1 h0 h1 m duration
#   froid interpass_time m
set -euo pipefail

bindir=$1 schedule=$2 parameters=$3 rheology=$4 profile=$5 workdir=$6
mkdir -p "$workdir"
current=$profile
step=0
while read -r program args; do
  case "$program" in ""|\#*) continue ;; esac
  step=$((step + 1))
  results="$workdir/etape$step-$program.txt"
  log="$workdir/etape$step-$program.log"
  read -r -a numbers <<< "$args"
  case "$program" in
    passe) "$bindir/OstrelPasse" "$parameters" "$rheology" "$current" "$results" "${numbers[@]}" > "$log" ;;
    froid) "$bindir/OstrelFroid" "$parameters" "$current" "$results" "${numbers[@]}" > "$log" ;;
    *) echo "unknown program in schedule: $program" >&2; exit 2 ;;
  esac
  echo "step $step: $program ${numbers[*]} -> $results"
  current=$results
done < "$schedule"
echo "final profile: $current"
cat "$current"
