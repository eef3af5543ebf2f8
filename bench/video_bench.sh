#!/usr/bin/env bash
# The software video player against ffmpeg: 20 s of 640 x 480 at 30 fps, as Cinepak and as
# rawvideo AVI files (made here by ffmpeg from its testsrc2 pattern), decoded by video_bench into a
# 32-bit Surface and by `ffmpeg -threads 1 -benchmark -i F -f null -`. Both sides are measured in
# user time: ffmpeg's utime (taken from the start of its decoding, so its start-up stays out), and
# video_bench's user time over the updates (its start and the open stay out). The sides alternate
# over ROUNDS rounds (default 5); each round gives a ratio of the two sides measured one right after
# the other (so under much the same load of the machine), and the median of those ratios counts,
# printed with their range. Frames per second are each side's median.
#
# ffmpeg is run twice on each file: plain (`-f null`, the decoder's own pictures, converted into
# nothing) and converting (`-pix_fmt bgra`, so its scaler turns each picture into the byte order of
# the 32-bit Surface, as the player must). The rawvideo line is judged against the converting run:
# ffmpeg's rawvideo decoder hands the packet on without touching a pixel and `-f null` converts
# nothing, so the plain run does no per-pixel work at all, while the player's work on that file is
# the conversion into the Surface. The Cinepak line is judged against the plain run (the decoding
# is the work there; ffmpeg's converting run is far slower and only printed for the record).
# The goal is at least 0.8 on both lines.
#   bench/video_bench.sh build/normal/bench/video_bench [DIR] [ROUNDS]
set -euo pipefail
bench=${1:?usage: video_bench.sh VIDEO_BENCH [DIR] [ROUNDS]}
dir=${2:-build/video-bench}
rounds=${3:-5}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
for codec in cinepak rawvideo; do
  file="$dir/$codec.avi"
  if [ ! -f "$file" ]; then
    extra=()
    [ "$codec" = rawvideo ] && extra=(-pix_fmt bgr24)
    ffmpeg -v error -y -f lavfi -i testsrc2=size=640x480:rate=30:duration=20 -c:v "$codec" "${extra[@]}" "$file"
  fi
done

ffmpeg_utime() {  # FILE [OPTIONS...]: ffmpeg's user time decoding FILE into the null muxer
  local file=$1
  shift
  ffmpeg -threads 1 -filter_threads 1 -benchmark -i "$file" "$@" -f null - 2>&1 |
    sed -n 's/.*utime=\([0-9.]*\)s.*/\1/p' | tail -1
}

echo "user time; $rounds rounds, sides alternating; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-9s %6s %9s %10s %6s %-11s %10s %6s %-11s\n' codec frames ours-fps plain-fps ratio "(range)" conv-fps ratio "(range)"
for codec in cinepak rawvideo; do
  file="$dir/$codec.avi"
  ours=() plain=() converting=() frames=0
  for ((r = 0; r < rounds; ++r)); do
    read -r _ frames seconds _ _ < <("$bench" "$file")
    ours+=("$seconds")
    plain+=("$(ffmpeg_utime "$file")")
    converting+=("$(ffmpeg_utime "$file" -pix_fmt bgra)")
  done
  python3 - "$codec" "$frames" "${ours[*]}" "${plain[*]}" "${converting[*]}" <<'EOF'
import statistics, sys
codec, frames = sys.argv[1], int(sys.argv[2])
ours, plain, converting = ([max(float(v), 1e-3) for v in a.split()] for a in sys.argv[3:6])
fps = lambda seconds: frames / seconds
def ratios(theirs):  # ours / theirs in frames per second, round by round
    r = [t / o for o, t in zip(ours, theirs)]
    return statistics.median(r), min(r), max(r)
p, c = ratios(plain), ratios(converting)
judged = "converting" if codec == "rawvideo" else "plain"
print("%-9s %6d %9.0f %10.0f %6.2f %-11s %10.0f %6.2f %-11s judged on %s" %
      (codec, frames, fps(statistics.median(ours)), fps(statistics.median(plain)), p[0], "(%.2f-%.2f)" % p[1:],
       fps(statistics.median(converting)), c[0], "(%.2f-%.2f)" % c[1:], judged))
EOF
done
