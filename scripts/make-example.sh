#!/usr/bin/env bash
# Makes examples/noisy-speech.wav, the recording the install command denoises: a few sentences from espeak-ng
# mixed with a rumbling room (brown noise), hiss (pink noise) and mains hum at 50 Hz, as a home podcast might pick
# up. 48 kHz mono 16-bit. Every step is repeatable, so the committed file can be made again bit for bit.
set -euo pipefail
cd "$(dirname "$0")/.."

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

text="Hi everyone, and welcome back to the show. <break time=\"800ms\"/>
Today we talk about recording at home, without a studio. <break time=\"800ms\"/>
The fridge and the fan all end up in your microphone."

espeak-ng -m -v en-us -s 150 -w "$work/speech.wav" "<speak>$text</speak>"

# Half a second of room before and after the speech, at the example's rate.
sox -R "$work/speech.wav" -r 48000 -b 16 "$work/voice.wav" rate -v pad 0.5 0.5 norm -3
seconds="$(soxi -D "$work/voice.wav")"

sox -R -n -r 48000 -c 1 -b 16 "$work/room.wav" synth "$seconds" brownnoise vol 0.05
sox -R -n -r 48000 -c 1 -b 16 "$work/hiss.wav" synth "$seconds" pinknoise vol 0.008
sox -R -n -r 48000 -c 1 -b 16 "$work/hum.wav" synth "$seconds" sine 50 vol 0.01

# -v 1 keeps each part at its own level: sox would otherwise divide the mix by the number of parts.
sox -R -m -v 1 "$work/voice.wav" -v 1 "$work/room.wav" -v 1 "$work/hiss.wav" -v 1 "$work/hum.wav" \
    -b 16 examples/noisy-speech.wav
echo "Made examples/noisy-speech.wav ($(soxi -d examples/noisy-speech.wav), $(du -h examples/noisy-speech.wav | cut -f1))"
