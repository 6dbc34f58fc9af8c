#!/usr/bin/env bash
# Makes the README's pictures again from the built program:
#   docs/window.png   the window on a private X server, a folder of real clips in its
#                     browser, one clip chosen, WebM and "Balanced VP9" picked
#   docs/window-1366x768.png, docs/window-1920x1080.png, docs/window-192dpi.png
#                     the same window as it opens on a 1366 x 768 laptop, a 1920 x 1080
#                     screen and a 1920 x 1080 screen at 192 DPI (Tk scaling 2.67)
#   docs/queue-1366x768.png, docs/queue-192dpi.png
#                     that folder added to the queue and started two at a time, caught
#                     while it runs, on a 1366 x 768 laptop and at 192 DPI
#   docs/preview.png  a frame of the live preview, captured from a tmux terminal with its
#                     colours and drawn as a picture
# Installs what it needs beyond the set-up when missing: ImageMagick (screen grab and
# drawing), Tk's wish (to drive the window as a user would, through Tk's send), a font
# with the symbols the window's labels carry, and Debian's package of Kivy sample media
# (a real street clip and real sounds).
set -euo pipefail
cd "$(dirname "$0")/.."
# The pictures show the program as built now; a first run does the whole set-up.
[ -f build/CMakeCache.txt ] || scripts/setup.sh
cmake --build build -j"$(nproc)" --target ostrimo

EXTRA=(fonts-symbola imagemagick python-kivy-examples tk8.6)
scripts/install-packages.sh "${EXTRA[@]}"

KIVY=/usr/share/kivy-examples
# A fixed place, so that the path the window shows is the same on every run.
WORK=/tmp/ostrimo-screenshots
rm -rf "$WORK"
trap 'rm -rf "$WORK"' EXIT
VIDEOS="$WORK/Videos"
mkdir -p "$WORK/app" "$VIDEOS/Holiday 2025" "$VIDEOS/Interviews" "$VIDEOS/Sounds"
# A copy of the program keeps its settings.json beside itself, away from the build.
cp build/ostrimo "$WORK/app/ostrimo"
cp "$KIVY/widgets/cityCC0.mpg" "$VIDEOS/city-street.mpg"
ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -c:v libx264 -preset ultrafast \
  -pix_fmt yuv420p "$VIDEOS/test-pattern.mp4"
cp "$KIVY/audio/12925_sweet_trip_mm_sweep_x.wav" "$VIDEOS/sweep.wav"
cp "$KIVY/audio/12908_sweet_trip_mm_clap_hi.wav" "$VIDEOS/clap.wav"
ffmpeg -v error -y -i "$VIDEOS/city-street.mpg" -t 3 -c:v libx264 -preset ultrafast -vf scale=360:-2 \
  "$VIDEOS/city-street-short.mov"
cat > "$WORK/app/settings.json" <<EOF
{
  "last_path": "$VIDEOS",
  "last_format": "WebM",
  "last_profile": "Balanced VP9",
  "custom_profiles": {}
}
EOF

# The window: started as a user starts it, then driven through Tk's send as a user would
# click (double-click on the street clip in the file list).
cat > "$WORK/drive.tcl" <<'EOF'
package require Tk
wm withdraw .
for {set i 0} {$i < 300 && "ostrimo" ni [winfo interps]} {incr i} { after 100 }
proc find_list {window} {
  foreach child [send ostrimo winfo children $window] {
    if {[string match *file_list $child]} { return $child }
    set found [find_list $child]
    if {$found ne ""} { return $found }
  }
  return ""
}
set list [find_list .]
set index [lsearch -glob [send ostrimo $list get 0 end] "*city-street.mpg*"]
send ostrimo $list selection clear 0 end
send ostrimo $list selection set $index
send ostrimo browser_file_double_click
send ostrimo update
after 500
puts [send ostrimo wm geometry .]
exit
EOF
cat > "$WORK/window.sh" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
cp "$WORK/settings.json" "$WORK/app/settings.json"
"$WORK/app/ostrimo" &
program=$!
geometry=$(wish8.6 "$WORK/drive.tcl")
import -window root -crop "$geometry" +repage "$OUT"
kill "$program"
EOF
chmod +x "$WORK/window.sh"
cp "$WORK/app/settings.json" "$WORK/settings.json"
mkdir -p docs
# Each picture from the same start: name, screen size, DPI.
for shot in "window 1000x1000 96" "window-1366x768 1366x768 96" "window-1920x1080 1920x1080 96" \
            "window-192dpi 1920x1080 192"; do
  read -r name screen dpi <<<"$shot"
  WORK="$WORK" OUT="$PWD/docs/$name.png" HOME="$WORK" \
    xvfb-run -a -s "-screen 0 ${screen}x24 -dpi $dpi" "$WORK/window.sh"
done

# The queue: the folder added with Add Folder, two at a time, caught while it runs.
cat > "$WORK/drive-queue.tcl" <<'EOF'
package require Tk
wm withdraw .
for {set i 0} {$i < 300 && "ostrimo" ni [winfo interps]} {incr i} { after 100 }
send ostrimo queue_add_folder
send ostrimo set queue_parallel_var 2
send ostrimo queue_start
after 4000
send ostrimo .scroll_area yview moveto 1
send ostrimo update
after 300
puts [send ostrimo wm geometry .]
exit
EOF
cat > "$WORK/queue.sh" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
cp "$WORK/settings.json" "$WORK/app/settings.json"
find "$VIDEOS" -name '*_converted*' -delete
"$WORK/app/ostrimo" &
program=$!
geometry=$(wish8.6 "$WORK/drive-queue.tcl")
import -window root -crop "$geometry" +repage "$OUT"
kill "$program"
EOF
chmod +x "$WORK/queue.sh"
for shot in "queue-1366x768 1366x768 96" "queue-192dpi 1920x1080 192"; do
  read -r name screen dpi <<<"$shot"
  WORK="$WORK" VIDEOS="$VIDEOS" OUT="$PWD/docs/$name.png" HOME="$WORK" \
    xvfb-run -a -s "-screen 0 ${screen}x24 -dpi $dpi" "$WORK/queue.sh"
done

# The live preview: a real conversion in a real terminal, captured mid-way.
SOCKET="ostrimo-screenshots-$$"
tmux -L "$SOCKET" -f /dev/null new-session -d -s shot -x 78 -y 30 \
  "cd '$VIDEOS' && '$WORK/app/ostrimo' city-street.mpg -f WebM -p 'Fast VP9' --preview --preview-interval 1; sleep 120"
# A frame from a third of the way on.
for _ in $(seq 1 600); do
  tmux -L "$SOCKET" capture-pane -p -e -t shot > "$WORK/preview.ansi"
  grep -q "Processing: [3-9][0-9]\." "$WORK/preview.ansi" && break
  sleep 0.1
done
tmux -L "$SOCKET" kill-server
# From the conversion's header on; the banner above it is the same on every run.
sed -n '/\[>\] Converting:/,$p' "$WORK/preview.ansi" > "$WORK/preview-part.ansi"
python3 scripts/ansi_picture.py "$WORK/preview-part.ansi" docs/preview.png
echo "Wrote docs/window*.png and docs/preview.png"
