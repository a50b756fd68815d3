#!/bin/bash
# run-compose.sh -- the launcher of `nivaflare --compose` on its own virtual X server,
# driven with xdotool as a user would, with its own config and videos folders.
#
#   run-compose.sh CASE PROGRAM RENDERER DATA_DIR FRAME_MATCH SHOT_DIR
#
# CASE: type      a greeting typed into the field (which has the focus at once), its preview
#                 drawn; Enter starts the show, the greeting file holds it, and the sky shows
#                 the renderer's frames of that greeting rather than the show's own words
#       save      Save video: a progress bar while the launcher still takes keys, then the
#                 video complete in the videos folder; a second one cancelled leaves nothing
#       noffmpeg  without ffmpeg the button is greyed and says how to get it
#       noxdg     without xdg-open the video is saved, and the Open folder button is greyed and
#                 says how to get it
# Exit 0 when every check passes, 1 on the first failure, 77 when a tool is missing.
# Screenshots are left in SHOT_DIR as compose-CASE-*.png.
set -u
CASE=$1 PROGRAM=$2 RENDERER=$3 DATA=$4 MATCH=$5 SHOTS=$6
TITLE="Nivaflare 2oo6"
SCREEN_W=1024 SCREEN_H=768
FACE=d4d0c8
GREETING='HELLO SKY|ANNA'

TOOLS="Xvfb xdotool import convert ffprobe"
. "$(dirname "$0")/common.sh"

Xvfb -displayfd 3 -screen 0 ${SCREEN_W}x${SCREEN_H}x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XPID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || fail "Xvfb did not start: $(LogTail "$WORK/xvfb.log")"
export DISPLAY=:$(head -1 "$WORK/display")

# A config folder of its own: no greeting file yet, the videos folder inside the work folder.
export XDG_CONFIG_HOME=$WORK/config
mkdir -p "$XDG_CONFIG_HOME" "$WORK/bin"
echo "XDG_VIDEOS_DIR=\"$WORK/videos\"" > "$XDG_CONFIG_HOME/user-dirs.dirs"
RUN_PATH=$PATH
[ "$CASE" = noffmpeg ] && RUN_PATH=$WORK/bin    # nothing on PATH: no ffmpeg
if [ "$CASE" = noxdg ]; then                     # ffmpeg and the videos folder's finder alone
    for tool in ffmpeg xdg-user-dir; do ln -s "$(command -v $tool)" "$WORK/bin/"; done
    RUN_PATH=$WORK/bin
fi
# The greeting's burst comes about 34 s in (frames 2560 to 2720). The type case's show
# starts at once with frame 2620 of it, the burst spread wide, and holds it on the screen:
# the passes before are drawn but neither shown nor waited for (see README, For developers).
SKY_FRAME=2620
(cd "$DATA" && if [ "$CASE" = type ]; then
        export NIVAFLARE_START_PASS=$((SKY_FRAME + 1)) NIVAFLARE_FREEZE_FRAME=$SKY_FRAME
    fi && PATH=$RUN_PATH SDL_AUDIODRIVER=dummy exec "$PROGRAM" --compose) >"$WORK/program.log" 2>&1 &
PID=$!

Pixel() { convert "$1" -format "%[hex:p{$2,$3}]" info: 2>/dev/null | tr 'A-F' 'a-f'; }
# Pixels in a rectangle of a picture that are not the face grey.
NotFace() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -fill black +opaque "#$FACE" -fill white -opaque "#$FACE" -negate \
        -format "%[fx:round(mean*w*h)]" info: 2>/dev/null
}
# Pixels near a colour in a rectangle.
Near() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -fuzz 8% -fill black +opaque "#$6" -fill white -opaque "#$6" \
        -format "%[fx:round(mean*w*h)]" info: 2>/dev/null
}
Shot() { import -window root "$1" 2>/dev/null; }
# Dark (text) pixels in a rectangle.
Dark() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace gray -threshold 45% -negate \
        -format "%[fx:round(mean*w*h)]" info: 2>/dev/null
}

LAUNCHER=$(timeout 20 xdotool search --sync --onlyvisible --name "^$TITLE\$" | head -1)
[ -n "$LAUNCHER" ] || fail "no launcher window within 20 s"
eval "$(xdotool getwindowgeometry --shell "$LAUNCHER")"
LX=$X LY=$Y
[ "$WIDTH" = 180 ] && [ "$HEIGHT" = 320 ] || fail "composing launcher ${WIDTH}x$HEIGHT, not 180x320"
xdotool windowfocus --sync "$LAUNCHER"
# The launcher's own rows where they were; START and the mailto line 150 pixels lower.
SHOT=$WORK/first.png
# The window shows before its controls are added, one by one: wait for START and for
# text on every row checked below.
Drawn() {
    import -window root "$SHOT" 2>/dev/null || return 1
    [ "$(convert "$SHOT" -format "%[hex:p{$((LX + 60)),$((LY + 265))}]" info:)" = FFFFFF ] || return 1
    for row in 8 40 60 80 102 300; do
        [ "$(NotFace "$SHOT" "$LX" $((LY + row)) 180 16)" -ge 20 ] 2>/dev/null || return 1
    done
}
Poll 10 Drawn
[ "$(convert "$SHOT" -format "%[hex:p{$((LX + 60)),$((LY + 265))}]" info:)" = FFFFFF ] ||
    fail "no START button at 60,265"
for row in 8 40 60 80 102 300; do
    n=$(NotFace "$SHOT" "$LX" $((LY + row)) 180 16)
    [ "${n:-0}" -ge 20 ] || fail "no text on the line at y $row ($n pixels)"
done

case $CASE in
type)
    # The references, made while the launcher is driven: the renderer's frames of the
    # first bursts, with the greeting and without.
    "$RENDERER" --greeting "$GREETING" --frames 2720 --png "$WORK/refA" --png-frames 2560-2720 &
    REF_A=$!
    "$RENDERER" --frames 2720 --png "$WORK/refB" --png-frames 2560-2720 &
    REF_B=$!
    # Typing goes into the field at once: the preview turns from a note into a burst.
    before=$(Near "$SHOT" $((LX + 8)) $((LY + 144)) 164 48 080e2c)
    xdotool type --delay 40 "$GREETING"
    SHOT=$SHOTS/compose-type-launcher.png
    Poll 10 sh -c "import -window root $SHOT 2>/dev/null; [ \$(convert $SHOT -crop 164x48+$((LX + 8))+$((LY + 144)) +repage -fuzz 8% -fill black +opaque '#080e2c' -fill white -opaque '#080e2c' -format '%[fx:round(mean*w*h)]' info:) -ge 3000 ]" ||
        fail "no preview of the first phrase (sky pixels before: $before)"
    convert "$SHOT" -crop "180x320+$LX+$LY" +repage "$SHOTS/compose-type-window.png"
    sparks=$(Near "$SHOT" $((LX + 8)) $((LY + 144)) 164 48 ffff00)
    [ "${sparks:-0}" -ge 20 ] || fail "the preview shows no yellow sparks ($sparks)"
    n=$(Dark "$SHOT" $((LX + 11)) $((LY + 122)) 150 16)
    [ "${n:-0}" -ge 60 ] || fail "no text in the field ($n dark pixels)"
    xdotool key Return
    START_TIME=$(date +%s.%N)
    Poll 10 test -s "$XDG_CONFIG_HOME/nivaflare/greeting.txt" || fail "the greeting file was not written"
    [ "$(cat "$XDG_CONFIG_HOME/nivaflare/greeting.txt")" = "$(printf 'HELLO SKY\nANNA')" ] ||
        fail "the greeting file holds: $(cat "$XDG_CONFIG_HOME/nivaflare/greeting.txt")"
    # The screen stays black until the show reaches its start pass; from the first lit
    # shot on (the launcher covered) it holds the burst's frame.
    Playing() {
        Shot "$WORK/playing.png" || return 1
        [ "$(Pixel "$WORK/playing.png" $((LX + 5)) $((LY + 100)))" != "$FACE" ] &&
            [ "$(convert "$WORK/playing.png" -colorspace gray -threshold 4% -format '%[fx:round(mean*w*h)]' info:)" -ge 1000 ]
    }
    Poll 60 Playing 2>/dev/null || fail "the show did not reach frame $SKY_FRAME within 60 s"
    mkdir -p "$WORK/sky"
    for i in 1 2 3; do
        Shot "$WORK/sky/$i.png"
        sleep 0.1
    done
    kill -0 "$PID" 2>/dev/null || fail "the show ended by itself"
    wait $REF_A || fail "the renderer made no reference frames"
    wait $REF_B || fail "the renderer made no reference frames without the greeting"
    "$MATCH" "$WORK/refA" "$WORK/refB" "$WORK"/sky/*.png > "$WORK/match.txt" || fail "frame_match failed"
    # Some shot is one of the greeting's frames (as close as the scaling leaves it) and
    # clearly none of the show's own: the burst spells the greeting.
    best=$(awk '$3 < 6 && $5 > 2 * $3 { print $5 - $3, $0 }' "$WORK/match.txt" | sort -n -r | head -1 | cut -d' ' -f2-)
    [ -n "$best" ] || fail "no shot of the sky shows the greeting: $(sort -k5 -n -r "$WORK/match.txt" | head -3 | tr '\n' ';')"
    echo "the greeting's burst: $best (shot, the greeting's frame, the show's own)"
    read -r shot frameA rmsA frameB rmsB <<<"$best"
    cp "$shot" "$SHOTS/compose-type-sky.png"
    xdotool keydown Escape
    sleep 0.3
    xdotool keyup Escape
    WaitExit 20
    [ "$CODE" = 0 ] || fail "Escape: exit $CODE, wanted 0"
    ;;
save)
    YEAR=$(date +%Y)
    [ "$(date +%m)" = 12 ] && YEAR=$((YEAR + 1))
    VIDEO=$WORK/videos/nivaflare-$YEAR.mp4
    xdotool type --delay 40 "$GREETING"
    xdotool key Tab space            # from the field to Save video
    SHOT=$SHOTS/compose-save-during.png
    Poll 30 sh -c "import -window root $SHOT 2>/dev/null; [ \$(convert $SHOT -crop 106x10+$((LX + 10))+$((LY + 225)) +repage -fuzz 8% -fill black +opaque '#2a5db0' -fill white -opaque '#2a5db0' -format '%[fx:round(mean*w*h)]' info:) -ge 10 ]" ||
        fail "no progress bar moving"
    convert "$SHOT" -crop "180x320+$LX+$LY" +repage "$SHOTS/compose-save-window.png"
    bar1=$(Near "$SHOT" $((LX + 10)) $((LY + 225)) 106 10 2a5db0)
    # Still taking keys: back into the field (past the greyed Save video) and a letter more.
    field1=$(convert "$SHOT" -crop "150x14+$((LX + 11))+$((LY + 123))" +repage -format "%#" info:)
    xdotool key shift+Tab
    xdotool type "!"
    # Until both show: the field with its new letter and a longer bar.
    LaterShot() {
        Shot "$WORK/later.png"
        field2=$(convert "$WORK/later.png" -crop "150x14+$((LX + 11))+$((LY + 123))" +repage -format "%#" info:)
        bar2=$(Near "$WORK/later.png" $((LX + 10)) $((LY + 225)) 106 10 2a5db0)
        [ "$field1" != "$field2" ] && [ "${bar2:-0}" -gt "${bar1:-0}" ]
    }
    Poll 10 LaterShot || true
    [ "$field1" != "$field2" ] || fail "the field took no key during the save"
    [ "${bar2:-0}" -gt "${bar1:-0}" ] || fail "the bar did not grow ($bar1, then $bar2)"
    Poll 180 test -s "$VIDEO" || fail "no $VIDEO within 180 s"
    ffprobe -v error -show_entries stream=codec_name,r_frame_rate -show_entries format=duration -of compact \
        "$VIDEO" > "$WORK/probe.txt" || fail "ffprobe cannot read the video"
    cat "$WORK/probe.txt"
    grep -q "codec_name=h264|r_frame_rate=60/1" "$WORK/probe.txt" || fail "no 60 fps H.264 stream"
    grep -q "codec_name=aac" "$WORK/probe.txt" || fail "no AAC stream"
    duration=$(sed -n 's/.*duration=//p' "$WORK/probe.txt")
    awk -v d="$duration" 'BEGIN { exit !(d > 92.2 && d < 92.7) }' || fail "the video lasts $duration s, not the show's 92.45"
    Poll 10 sh -c "import -window root $WORK/done.png 2>/dev/null; [ \$(convert $WORK/done.png -crop 90x20+$((LX + 45))+$((LY + 236)) +repage -format '%[hex:p{0,0}]' info:) = FFFFFF ]" ||
        fail "no Open folder button after the save"
    cp "$WORK/done.png" "$SHOTS/compose-save-done.png"
    # A second one, cancelled: nothing more in the folder, no renderer left.
    xdotool key shift+Tab space
    Poll 30 sh -c "pgrep -f '[n]ivaflare-$YEAR-2[.]mp4' >/dev/null" || fail "the second save did not start"
    sleep 1
    xdotool key space                # the focus went to Cancel
    Poll 10 sh -c "! pgrep -f '[n]ivaflare-$YEAR-2[.]mp4' >/dev/null" || fail "Cancel left the renderer running"
    sleep 0.5
    listing=$(ls -A "$WORK/videos")
    [ "$listing" = "nivaflare-$YEAR.mp4" ] || fail "the videos folder holds: $listing"
    kill -0 "$PID" 2>/dev/null || fail "the program ended"
    ;;
noffmpeg)
    SHOT=$SHOTS/compose-noffmpeg.png
    Shot "$SHOT"
    convert "$SHOT" -crop "180x320+$LX+$LY" +repage "$SHOTS/compose-noffmpeg-window.png"
    # A wide greyed button whose caption spans more than "Save video" would.
    grey=$(Near "$SHOT" $((LX + 10)) $((LY + 198)) 160 16 8c8c8c)
    [ "${grey:-0}" -ge 40 ] || fail "the button is not greyed ($grey pixels)"
    left=$(convert "$SHOT" -crop "160x14+$((LX + 10))+$((LY + 199))" +repage -fuzz 10% -fill white -opaque "#$FACE" \
        -trim -format "%w" info: 2>/dev/null)
    [ "${left:-0}" -ge 110 ] || fail "the button's caption is ${left} pixels wide, too short to say how to get ffmpeg"
    xdotool key Tab space
    sleep 1
    pgrep -f "$WORK/videos" >/dev/null && fail "a renderer was started without ffmpeg"
    ;;
noxdg)
    YEAR=$(date +%Y)
    [ "$(date +%m)" = 12 ] && YEAR=$((YEAR + 1))
    VIDEO=$WORK/videos/nivaflare-$YEAR.mp4
    xdotool key Tab space            # from the field to Save video
    Poll 180 test -s "$VIDEO" || fail "no $VIDEO within 180 s"
    # Once the save is done: the wide greyed button in Open folder's place (below Cancel,
    # which goes), its caption longer than "Open folder" would be.
    Greyed() {
        Shot "$SHOTS/compose-noxdg.png"
        grey=$(Near "$SHOTS/compose-noxdg.png" $((LX + 10)) $((LY + 242)) 160 12 8c8c8c)
        left=$(convert "$SHOTS/compose-noxdg.png" -crop "160x12+$((LX + 10))+$((LY + 241))" +repage -fuzz 10% \
            -fill white -opaque "#$FACE" -trim -format "%w" info: 2>/dev/null)
        [ "${grey:-0}" -ge 40 ] && [ "${left:-0}" -ge 110 ] 2>/dev/null
    }
    Poll 20 Greyed || fail "no wide greyed button after the save ($grey grey pixels, caption ${left} wide)"
    convert "$SHOTS/compose-noxdg.png" -crop "180x320+$LX+$LY" +repage "$SHOTS/compose-noxdg-window.png"
    ;;
*) fail "unknown case" ;;
esac
echo "PASS ($CASE)"
exit 0
