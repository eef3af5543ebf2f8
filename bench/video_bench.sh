#!/usr/bin/env bash
# The software video player against ffmpeg: 20 s of 640 x 480 at 30 fps, as Cinepak and as
# rawvideo AVI files (made here by ffmpeg from its testsrc2 pattern), decoded by video_bench into a
# 32-bit Surface and by `ffmpeg -threads 1 -benchmark -i F -f null -` (its user time). Prints the
# frames per second of both and ours / ffmpeg's; the goal is at least 0.8.
#   bench/video_bench.sh build/normal/bench/video_bench [DIR]
set -euo pipefail
bench=${1:?usage: video_bench.sh VIDEO_BENCH [DIR]}
dir=${2:-build/video-bench}
mkdir -p "$dir"
for codec in cinepak rawvideo; do
  file="$dir/$codec.avi"
  if [ ! -f "$file" ]; then
    extra=()
    [ "$codec" = rawvideo ] && extra=(-pix_fmt bgr24)
    ffmpeg -v error -y -f lavfi -i testsrc2=size=640x480:rate=30:duration=20 -c:v "$codec" "${extra[@]}" "$file"
  fi
done
printf '%-10s %8s %12s %12s %8s\n' codec frames ours-fps ffmpeg-fps ratio
for codec in cinepak rawvideo; do
  file="$dir/$codec.avi"
  read -r _ frames seconds ours < <("$bench" "$file")
  utime=$(ffmpeg -threads 1 -benchmark -i "$file" -f null - 2>&1 | sed -n 's/.*utime=\([0-9.]*\)s.*/\1/p' | tail -1)
  theirs=$(python3 -c "print('%.1f' % ($frames / max($utime, 1e-9)))")
  ratio=$(python3 -c "print('%.2f' % ($ours / max($theirs, 1e-9)))")
  printf '%-10s %8d %12s %12s %8s\n' "$codec" "$frames" "$ours" "$theirs" "$ratio"
done
