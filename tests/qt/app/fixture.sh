# Shared by the end-to-end test and the start-up benchmark: a virtual X
# display with a tray host, and a private cupsd. Source it, then call the
# start_* functions; cleanup_fixture ends all that was started.
# Needs: $tmp, a folder of the caller's that cleanup removes.

fixture_pids=()

fail() { echo "FAILED: $*" >&2; exit 1; }

# wait_for SECONDS COMMAND...: polls until the command succeeds.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# Xvfb on the first free display number from 90; exports DISPLAY.
start_display() {
  local n
  for n in $(seq 90 140); do
    { [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; } && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
    fixture_pids+=($!)
    if wait_for 10 xwininfo -display ":$n" -root; then
      export DISPLAY=":$n"
      return 0
    fi
  done
  fail "no free X display"
}

start_trayer() {
  trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
    --transparent false >"$tmp/trayer.log" 2>&1 &
  trayer_pid=$!
  fixture_pids+=($trayer_pid)
  wait_for 10 xdotool search --onlyvisible --class trayer || fail "trayer did not start"
}

# A window docked in the tray host's panel, of WM class $1.
# (xwininfo without a window waits for a click: never give it none.)
parent_of() {
  case $1 in '' | 0x0) return 0 ;; esac
  xwininfo -id "$1" -tree | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p'
}
docked_icon() {
  local w holder
  for w in $(xdotool search --onlyvisible --class "$1"); do
    holder=$(parent_of "$(parent_of "$w")")
    case $holder in '' | 0x0) continue ;; esac
    xwininfo -id "$holder" | grep -q '"panel"' && { echo "$w"; return 0; }
  done
  return 1
}

# cupsd on a socket in $tmp/cups with the printers named in the arguments,
# the first the server's default. Exports CUPS_SERVER, CUPS_SERVERROOT and
# HOME so the tools and the program see only it.
start_cupsd() {
  local cups="$tmp/cups" p
  mkdir -p "$cups"/{spool,cache,state,log,ppd} && chmod 755 "$tmp" "$cups"
  mkdir -p "$cups/tmp" && chmod 1777 "$cups/tmp"
  cat >"$cups/cups-files.conf" <<CONF
ServerRoot $cups
RequestRoot $cups/spool
CacheDir $cups/cache
StateDir $cups/state
TempDir $cups/tmp
ErrorLog $cups/log/error_log
AccessLog $cups/log/access_log
PageLog $cups/log/page_log
FileDevice Yes
Sandboxing Relaxed
User lp
Group lp
SystemGroup root
CONF
  cat >"$cups/cupsd.conf" <<CONF
Listen $cups/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
  cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" &
  cupsd_pid=$!
  fixture_pids+=($cupsd_pid)
  export CUPS_SERVER="$cups/cups.sock" CUPS_SERVERROOT="$cups" HOME="$cups"
  wait_for 10 lpstat -r || fail "cupsd did not start"
  for p in "$@"; do lpadmin -p "$p" -E -v file:///dev/null -m raw 2>/dev/null; done
  lpadmin -d "$1"
}

cleanup_fixture() {
  local pid
  for pid in "${fixture_pids[@]}"; do kill -CONT "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; done
  for pid in "${fixture_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
