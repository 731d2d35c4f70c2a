#!/usr/bin/env bash
# The main job on the bundled example: set up, build, compile the example
# instrument (examples/classic-synth.txt), bundle it into a VST 2 plug-in and
# render it with the example MIDI file.
#   scripts/run-example.sh [OUT_DIR]      (default: build/example)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-deps.sh
bash scripts/build.sh release

out=${1:-build/example}
mkdir -p "$out"
tool=build/release/tessaform

# The example instrument is patch text users can read and edit;
# "tessaform example -o X.dat" writes the same patch.
"$tool" compile examples/classic-synth.txt -o "$out/example.dat"
"$tool" bundle "$out/example.dat" -o "$out/TessaformExample.so"
"$tool" info "$out/TessaformExample.so"
"$tool" render "$out/TessaformExample.so" --midi examples/arpeggio.mid --tail 1 -o "$out/example.wav" \
  --plot "$out/example-plot.png"
"$tool" panel "$out/TessaformExample.so" -o "$out/panel.png"
# The example sampler carries its sample inside the plug-in.
"$tool" bundle examples/sampler.txt -o "$out/TessaformSampler.so"
"$tool" render "$out/TessaformSampler.so" --midi examples/arpeggio.mid --tail 1 -o "$out/sampler.wav"
# The example echo effect takes the sampler's render as its input.
"$tool" render examples/stereo-echo.txt --in "$out/sampler.wav" --tail 2 -o "$out/echo.wav"
# The example General MIDI player plays the first half minute of its file.
"$tool" render examples/midi-player.txt --seconds 30 -o "$out/player.wav"
# The example drum kit plays its pattern.
"$tool" render examples/drum-kit.txt --midi examples/drum-pattern.mid --tail 0.5 -o "$out/drums.wav"

echo
echo "plug-in: $out/TessaformExample.so"
echo "render:  $out/example.wav (drawn in $out/example-plot.png)"
echo "sampler: $out/sampler.wav"
echo "echo:    $out/echo.wav"
echo "drums:   $out/drums.wav"
echo "player:  $out/player.wav"
echo "panel:   $out/panel.png"
