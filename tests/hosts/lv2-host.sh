#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders a short stereo file through the build tree's LV2 in a real LV2 host (headless), at the
# default settings, with the knob ports set in the host's own syntax, and through a factory
# preset where the host can load one; each output must equal, sample for sample, tarvik-render's
# through the same bundle at the host's block size with the same knobs.
#
#   lv2-host.sh HOST BUNDLE_DIR TARVIK_RENDER COMPARE_WAV
#
# HOST: lv2apply | lv2file | ffmpeg | gstreamer. BUNDLE_DIR holds Tarvik.lv2; only it is on
# LV2_PATH (the test's own HOME keeps ~/.lv2 out), so no installed copy can answer.
set -euo pipefail

host=$1 bundles=$2 render=$3 compare=$4
uri=https://www.quillfen.com/plugins/tarvik
element=www-quillfen-com-plugins-tarvik
export LV2_PATH=$bundles
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The input: two seconds of the renderer's riff, dry (footswitch off), as stereo 32-bit float.
"$render" -q -o riff.wav --plugin "$bundles/Tarvik.lv2" --off
ffmpeg -nostdin -hide_banner -loglevel error -i riff.wav -t 2 -ac 2 -c:a pcm_f32le in.wav

failures=0

# check NAME BLOCK RENDER_ARGS... : compares NAME.wav with tarvik-render's output.
check() {
    local name=$1 block=$2
    shift 2
    "$render" -q in.wav -o "expected-$name.wav" --plugin "$bundles/Tarvik.lv2" --block "$block" "$@"
    if result=$(python3 "$compare" "$name.wav" "expected-$name.wav"); then
        echo "$host $name (block $block): $result"
    else
        echo "$host $name (block $block) DIFFERS from tarvik-render: $result"
        failures=$((failures + 1))
    fi
}

knobs=(--drive 0.8 --tone 0.3 --level 0.7)

case $host in
lv2apply)
    # lv2apply runs one frame per call and gives the plug-in no features at all.
    lv2apply -i in.wav -o default.wav "$uri"
    check default 1
    lv2apply -i in.wav -o knobs.wav -c drive 0.8 -c tone 0.3 -c level 0.7 "$uri"
    check knobs 1 "${knobs[@]}"
    lv2apply -i in.wav -o off.wav -c footswitch 0 "$uri"
    check off 1 --off
    ;;
lv2file)
    # lv2file runs blocks of 512 and gives no boundedBlockLength.
    lv2file -i in.wav -o default.wav "$uri" >/dev/null
    check default 512
    lv2file -i in.wav -o knobs.wav -p drive:0.8 -p tone:0.3 -p level:0.7 "$uri" >/dev/null
    check knobs 512 "${knobs[@]}"
    lv2file -i in.wav -o preset.wav -P "Singing Lead" "$uri" >/dev/null
    check preset 512 --preset "Singing Lead"
    ;;
ffmpeg)
    # ffmpeg's lv2 filter gives no options; it runs the decoder's frames (4096 for this file).
    filter="lv2=p=https\\\\://www.quillfen.com/plugins/tarvik"
    ffmpeg -nostdin -hide_banner -loglevel error -i in.wav -af "$filter" -c:a pcm_f32le default.wav
    check default 4096
    ffmpeg -nostdin -hide_banner -loglevel error -i in.wav -af "$filter:c=drive=0.8|tone=0.3|level=0.7" \
        -c:a pcm_f32le knobs.wav
    check knobs 4096 "${knobs[@]}"
    ;;
gstreamer)
    # GStreamer's lv2 element leaves the event ports unconnected; wavparse hands it 1920 frames.
    gst() {
        gst-launch-1.0 -q filesrc location=in.wav ! wavparse ! audioconvert ! "$element" "$@" \
            ! audioconvert ! audio/x-raw,format=F32LE ! wavenc ! filesink location="$out"
    }
    out=default.wav gst
    check default 1920
    out=knobs.wav gst drive=0.8 tone=0.3 level=0.7
    check knobs 1920 "${knobs[@]}"
    out=off.wav gst footswitch=Off
    check off 1920 --off
    ;;
*)
    echo "unknown host $host" >&2
    exit 2
    ;;
esac

exit $((failures > 0))
