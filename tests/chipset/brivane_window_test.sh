#!/usr/bin/env bash
# Brivane in a real window on a virtual X server: the main form opens with its title and size, a
# click on a check box changes the register image as the headless model does and enables Apply,
# switching tabs shows each tab's group boxes (one screenshot per tab, none blank, all different),
# and Close ends the program.
# Usage: brivane_window_test.sh BRIVANE [EMULATOR]
set -uo pipefail
brivane=$1
emulator=${2:-}
skip=77
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed, no virtual X server can start"; exit $skip; }
for tool in xdotool import identify; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps installs it)"; exit 1; }
done

work=$(mktemp -d /tmp/brivane_window_XXXXXX)
xvfb_pid=
brivane_pid=
finish() {
  [ -n "$brivane_pid" ] && kill "$brivane_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  exec 4>&- 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
fail() { echo "FAIL: $*"; echo "--- brivane output"; cat "$work/out.txt" "$work/err.txt" 2>/dev/null; exit 1; }

# The X server picks a free display and tells its number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "SKIP: Xvfb could not start"; exit $skip; }
export DISPLAY=:$(head -1 "$work/display")

# The same user action in the headless model: the register image it must give.
mkdir "$work/text" "$work/window"
# (It runs beside the window.)
(cd "$work/text" && printf 'click CB_NBXCFG15\nclick Save_Button\n' | exec $emulator "$brivane" --text >after.txt 2>&1) &
headless_pid=$!

# The window, with standard input kept open for "where" and "print".
mkfifo "$work/input"
(cd "$work/window" && exec $emulator "$brivane" <"$work/input" >>"$work/out.txt" 2>"$work/err.txt") &
brivane_pid=$!
exec 4>"$work/input"
say() { echo "$1" >&4; }
# Waits until the output holds a line matching $1 (at most $2 seconds).
await() {
  for _ in $(seq $(( ${2:-60} * 10 ))); do grep -q -- "$1" "$work/out.txt" && return 0; sleep 0.1; done
  return 1
}

win=$(timeout 300 xdotool search --sync --name '^Chipwright Configuration$' | head -1)
[ -n "$win" ] || fail "no window titled \"Chipwright Configuration\""
geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')
[ "$geometry" = 634x472 ] || fail "main window is $geometry, not 634x472"
echo "main form: \"Chipwright Configuration\" $geometry"

# Presses and releases the mouse button at the point $1,$2 of the main window, holding it a moment
# as a user does: the program's loop turns while it is held.
press() {
  xdotool mousemove --window "$win" "$1" "$2" mousedown 1 sleep 0.2 mouseup 1
}
# Clicks the middle of a control (or the point $2,$3 inside it) through the X server.
click() {
  say "where $1"
  await "^$1 " || fail "no place for $1"
  read -r _ x y w h < <(grep "^$1 " "$work/out.txt" | tail -1)
  press $((x + ${2:-w / 2})) $((y + ${3:-h / 2}))
  sleep 1
}
# The form as text now (the model behind the window).
form_now() {
  : >"$work/out.txt"
  say print
  await "^  <Restore Original>" || fail "no print of the form"
  cat "$work/out.txt"
}
# The form as text once it matches the fixed string $1 (the window's events may still be on
# their way); the last print when it never does.
form_with() {
  local form
  for _ in $(seq 20); do
    form=$(form_now)
    grep -qF -- "$1" <<<"$form" && break
    sleep 0.5
  done
  echo "$form"
}

# Saves the register images through Save to Disk and its information dialog, as $1.
save_as() {
  rm -f "$work/window/brivane.dmp"
  click Save_Button
  dialog=$(timeout 60 xdotool search --sync --name '^Information$' | head -1)
  [ -n "$dialog" ] || fail "no information dialog after Save to Disk"
  xdotool key --window "$dialog" Return 2>/dev/null
  for _ in $(seq 600); do xdotool search --name '^Information$' >/dev/null 2>&1 || break; sleep 0.1; done
  xdotool search --name '^Information$' >/dev/null 2>&1 && fail "the information dialog stays open after Return"
  for _ in $(seq 100); do [ -f "$work/window/brivane.dmp" ] && break; sleep 0.1; done
  mv "$work/window/brivane.dmp" "$work/window/$1" || fail "Save to Disk wrote no file"
}

form_now | grep -q '<Apply>  (disabled)' || fail "Apply is not disabled at start"
save_as before.dmp
click CB_NBXCFG15 8
form=$(form_with '[x] Dual CPU Mode')
grep -q '\[x\] Dual CPU Mode' <<<"$form" || fail "the click did not check \"Dual CPU Mode\""
grep -q '<Apply>  (disabled)' <<<"$form" && fail "Apply is still disabled after the click"
grep -q '<Apply>' <<<"$form" || fail "no Apply button"
echo "click on \"Dual CPU Mode\": checked, Apply enabled"

# The register image: as the headless model's after the same click, one bit away from the start.
save_as after.dmp
wait "$headless_pid" || fail "headless brivane failed"
[ -f "$work/text/brivane.dmp" ] || fail "headless brivane wrote no dump"
cmp -s "$work/window/after.dmp" "$work/text/brivane.dmp" || fail "the window's register image differs from the headless model's"
changed=$(cmp -l "$work/window/before.dmp" "$work/window/after.dmp")
[ "$(wc -l <<<"$changed")" = 1 ] || fail "the click changed more than one register byte: $changed"
read -r _ old new <<<"$changed"
[ $(( (8#$old ^ 8#$new) )) = 128 ] || fail "the click changed bits $(( 8#$old ^ 8#$new )), not bit 7"
echo "register image: one byte, bit 7 cleared; equal to the headless model's"

# Every tab: its header is clicked (the first) or reached with the arrow key, as a user does.
tabs=("Core" "PCI / AGP" "Memory" "DRAM Access" "DRAM Signals" "Throttling")
boxes=(" IDs " " PCI " " Timing " " Programmable Attribute Map " " DRAM Interface Signal" " DRAM Write Thermal Throttling ")
shots=${ZQ_SCREENSHOT_DIR:-$PWD}
for i in "${!tabs[@]}"; do
  if [ "$i" = 0 ]; then
    press 14 10
  else
    xdotool key --window "$win" Right 2>/dev/null
  fi
  sleep 1
  form=$(form_with "*${tabs[$i]}*")
  grep -qF "*${tabs[$i]}*" <<<"$form" || fail "tab \"${tabs[$i]}\" is not the active tab"
  grep -qF "group \"${boxes[$i]}" <<<"$form" || fail "tab \"${tabs[$i]}\" does not show \"${boxes[$i]}\""
  png="$shots/brivane_tab$((i + 1)).png"
  import -window "$win" "$png" || fail "no screenshot of tab ${tabs[$i]}"
  colours=$(identify -format '%k' "$png")
  [ "$colours" -gt 8 ] || fail "screenshot of tab ${tabs[$i]} is blank ($colours colours)"
  echo "tab \"${tabs[$i]}\": \"${boxes[$i]}\" shown; $png ($colours colours)"
done
[ "$(md5sum "$shots"/brivane_tab?.png | cut -d' ' -f1 | sort -u | wc -l)" = 6 ] || fail "two tabs look the same"

click Close_Button
for _ in $(seq 300); do kill -0 "$brivane_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$brivane_pid" 2>/dev/null && fail "Close did not end the program"
wait "$brivane_pid"
status=$?
brivane_pid=
[ "$status" = 0 ] || fail "brivane ended with status $status"
echo "Close: the program ended"
echo PASS
