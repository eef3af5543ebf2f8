#!/usr/bin/env bash
# The input of mpeg_bench: 240 s of 44.1 kHz stereo (a sweep with noise), as 128 kbit/s Layer III
# and 192 kbit/s Layer II, in the folder given (default build/mpeg-bench).
set -euo pipefail
dir=${1:-build/mpeg-bench}
mkdir -p "$dir"
sox -R -n -r 44100 -c 2 -b 16 "$dir/signal.wav" synth 240 sine 20-16000 synth 240 pinknoise mix gain -8
lame --quiet -t -b 128 "$dir/signal.wav" "$dir/signal.mp3"
twolame --quiet -b 192 "$dir/signal.wav" "$dir/signal.mp2"
rm "$dir/signal.wav"
echo "made $dir/signal.mp3 and $dir/signal.mp2"
