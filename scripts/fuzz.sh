#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzzing build (ZEDIREZOV_FUZZ=ON) for a while,
# a few at a time, each from a fresh corpus seeded with the project's fixtures,
# and fails when any of them finds a crash, a sanitizer report, a hang (an input
# taking longer than FUZZ_TIMEOUT seconds) or a memory blow-up (over FUZZ_RSS_MB).
#   bash scripts/fuzz.sh BUILD_DIR [SECONDS_EACH] [TARGET...]
# FUZZ_JOBS fuzzers run at once (default: the number of cores). Logs, corpora
# and the inputs that failed (crash-*, timeout-*, oom-*) go to FUZZ_OUT/NAME
# (default BUILD_DIR/fuzz/NAME).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: fuzz.sh BUILD_DIR [SECONDS_EACH] [TARGET...]}" && pwd)"
seconds="${2:-60}"
shift $(( $# < 2 ? $# : 2 ))
jobs="${FUZZ_JOBS:-$(nproc)}"
timeout="${FUZZ_TIMEOUT:-20}"
rss="${FUZZ_RSS_MB:-2048}"
out="${FUZZ_OUT:-$build/fuzz}"
list="$build/fuzzers.txt"
[ -f "$list" ] || { echo "fuzz: $list missing: configure with -DZEDIREZOV_FUZZ=ON" >&2; exit 1; }
shopt -s nullglob

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/cmake/lsan.supp:print_suppressions=0}"
export QT_QPA_PLATFORM=offscreen

# Seeds: a file, a folder (its files) or a glob; "fr3-texts:GLOB" the texts of the
# templates' objects, one a seed; "fr3-rtf:GLOB" the RTF of their rich-text objects;
# "fr3-script:GLOB" their scripts.
extract_texts() { # corpus files...
  perl -e 'my ($out, %seen, $n) = shift;
    for my $f (@ARGV) { open my $h, "<:raw", $f or next; local $/; my $x = <$h>;
      while ($x =~ /\sText="([^"]*)"/g) { my $t = $1; next if $t eq "" || $seen{$t}++;
        $t =~ s/&#(\d+);/chr($1)/ge; $t =~ s/&#x([0-9a-fA-F]+);/chr(hex $1)/ge;
        $t =~ s/&quot;/"/g; $t =~ s/&lt;/</g; $t =~ s/&gt;/>/g; $t =~ s/&apos;/\x27/g; $t =~ s/&amp;/&/g;
        open my $o, ">:raw", sprintf("%s/text-%05d", $out, $n++) or die; print $o $t; } }' "$@"
}
extract_rtf() { # corpus files...
  perl -e 'my ($out, $n) = shift;
    for my $f (@ARGV) { open my $h, "<:raw", $f or next; local $/; my $x = <$h>;
      while ($x =~ /<TfrxRichView\b[^>]*?\sPropData="([0-9A-Fa-f]+)"/g) { my $b = pack "H*", $1;
        my $i = index $b, "{\\rtf"; next if $i < 0;
        open my $o, ">:raw", sprintf("%s/rtf-%05d", $out, $n++) or die; print $o substr($b, $i); } }' "$@"
}
extract_scripts() { # corpus files...
  perl -e 'my ($out, $n) = shift;
    for my $f (@ARGV) { open my $h, "<:raw", $f or next; local $/; my $x = <$h>;
      while ($x =~ /\sScriptText\.Text="([^"]*)"/g) { my $t = $1;
        $t =~ s/&#(\d+);/chr($1)/ge; $t =~ s/&#x([0-9a-fA-F]+);/chr(hex $1)/ge;
        $t =~ s/&quot;/"/g; $t =~ s/&lt;/</g; $t =~ s/&gt;/>/g; $t =~ s/&apos;/\x27/g; $t =~ s/&amp;/&/g;
        open my $o, ">:raw", sprintf("%s/script-%05d", $out, $n++) or die; print $o $t; } }' "$@"
}
seed() { # corpus seed-list
  local corpus="$1" entry kind pattern files
  IFS=';' read -ra entries <<< "$2"
  for entry in "${entries[@]}"; do
    kind=copy; pattern="$entry"
    case "$entry" in fr3-texts:* | fr3-rtf:* | fr3-script:*) kind="${entry%%:*}"; pattern="${entry#*:}" ;; esac
    # shellcheck disable=SC2206 # the pattern is a glob on purpose
    files=($pattern)
    [ ${#files[@]} -gt 0 ] && [ -e "${files[0]}" ] || continue
    case "$kind" in
      copy) find "${files[@]}" -type f -size -8M -exec cp -t "$corpus" {} + ;;
      fr3-texts) extract_texts "$corpus" "${files[@]}" ;;
      fr3-rtf) extract_rtf "$corpus" "${files[@]}" ;;
      fr3-script) extract_scripts "$corpus" "${files[@]}" ;;
    esac
  done
}

run_one() { # name exe seeds dict
  local name="$1" exe="$2" dir="$out/$1" opts=()
  rm -rf "$dir" && mkdir -p "$dir/corpus" "$dir/artifacts"
  seed "$dir/corpus" "$3"
  [ -n "$4" ] && opts+=("-dict=$4")
  "$exe" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb="$rss" -malloc_limit_mb="$rss" \
    -max_len=1048576 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "${opts[@]}" \
    "$dir/corpus" >"$dir/log" 2>&1
}

declare -A pids=()
failed=()
finish() { # pid status
  local name="${pids[$1]}"
  unset "pids[$1]"
  if [ "$2" -eq 0 ]; then
    echo "fuzz: $name: $(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$out/$name/log" | grep -o '[0-9]*$' || echo '?') runs, no failure"
  else
    failed+=("$name")
    echo "fuzz: $name FAILED; its log ends:" >&2
    tail -n 40 "$out/$name/log" >&2
    ls "$out/$name/artifacts" >&2
  fi
}

while IFS=$'\t' read -r name exe seeds dict; do
  [ -n "$name" ] || continue
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then continue; fi
  while [ ${#pids[@]} -ge "$jobs" ]; do
    status=0
    wait -n -p done_pid "${!pids[@]}" || status=$?
    finish "$done_pid" "$status"
  done
  echo "fuzz: $name for ${seconds} s"
  run_one "$name" "$exe" "$seeds" "$dict" &
  pids[$!]="$name"
done < "$list"
while [ ${#pids[@]} -gt 0 ]; do
  status=0
  wait -n -p done_pid "${!pids[@]}" || status=$?
  finish "$done_pid" "$status"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
