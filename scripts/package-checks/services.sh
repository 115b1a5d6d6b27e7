# shellcheck shell=bash
# The student package's services in the clean root, sourced by
# scripts/test-package inside its private mounts once the root is purged:
#   - the confinement scores of the installed daemon and helper units
#     (systemd-analyze security --offline), against their aims;
#   - the services at work, in the root booted with systemd-nspawn --boot
#     (booted.sh): an upgrade with the application running, the idle helper,
#     a log-off passed to logind, the removal.
# Where the root cannot be booted here, the services at work are checked
# through chroot instead: the daemon and the helper run as
# scripts/test-package runs them, each under systemd-socket-activate, the
# application is the IPC test peer packed at its installed path (a file dpkg
# replaces, as it replaces the real one), and python-dbusmock stands in for
# logind (user "daemon", uid 1, at the console) and polkit.
#
# Uses from scripts/test-package: R, check, step, wait_for, in_root.

readonly daemon_score_aim=5.0
readonly helper_score_aim=3.0
# The helper's own idle time, and what a loaded machine may add to it.
readonly helper_idle_seconds=30
readonly helper_idle_margin=20

services_peer_debs() {  # <student deb>: the deb with the test peer as the application, N and N+1
  local version dir
  dir=$(mktemp -d)
  dpkg-deb -R "$R/tmp/$1" "$dir/pkg"
  cp "$R/usr/local/bin/orlune_ipc_test_peer" "$dir/pkg/usr/bin/orlune-student"
  # The files' checksums change with the program: dpkg does not check them.
  dpkg-deb -Zgzip -z1 --root-owner-group -b "$dir/pkg" "$R/tmp/orlune-student-peer.deb" > /dev/null
  version=$(sed -n 's/^Version: //p' "$dir/pkg/DEBIAN/control")
  sed -i "s/^Version: .*/Version: $version+peer1/" "$dir/pkg/DEBIAN/control"
  # N+1 changes the application's user unit, as a new version may.
  echo "# Version $version+peer1." >> "$dir/pkg/usr/lib/systemd/user/orlune-student.service"
  (cd "$dir/pkg" && sed -i "\| usr/lib/systemd/user/orlune-student.service\$|d" DEBIAN/md5sums \
    && md5sum usr/lib/systemd/user/orlune-student.service >> DEBIAN/md5sums)
  dpkg-deb -Zgzip -z1 --root-owner-group -b "$dir/pkg" "$R/tmp/orlune-student-peer-next.deb" > /dev/null
  rm -rf "$dir"
}

services_score() {  # <unit>: its overall exposure level
  in_root systemd-analyze security --offline=true "/usr/lib/systemd/system/$1" 2>/dev/null \
    | sed -n 's/^→ Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p'
}

services_score_within() {  # <unit> <aim>
  local score
  score=$(services_score "$1")
  echo "systemd-analyze security: $1 $score (aim: at most $2)"
  [ -n "$score" ] && awk -v s="$score" -v a="$2" 'BEGIN { exit !(s <= a) }'
}

services_start_buses() {
  dbus-daemon --config-file=/usr/share/dbus-1/session.conf --nofork \
    --address="unix:path=$R/run/dbus/system_bus_socket" > /dev/null 2>&1 &
  services_pids+=($!)
  services_bus="unix:path=$R/run/dbus/system_bus_socket"
  wait_for 20 test -S "$R/run/dbus/system_bus_socket"
  DBUS_SYSTEM_BUS_ADDRESS=$services_bus /usr/bin/python3 -m dbusmock --system --template logind \
    > "$R/tmp/services-logind.log" 2>&1 &
  services_pids+=($!)
  DBUS_SYSTEM_BUS_ADDRESS=$services_bus /usr/bin/python3 -m dbusmock --system --template polkitd \
    > "$R/tmp/services-polkitd.log" 2>&1 &
  services_pids+=($!)
  local name
  for name in org.freedesktop.login1 org.freedesktop.PolicyKit1; do
    wait_for 30 busctl --address="$services_bus" status "$name" > /dev/null 2>&1
  done
  busctl --address="$services_bus" call org.freedesktop.login1 /org/freedesktop/login1 \
    org.freedesktop.DBus.Mock AddSession ssusb c1 seat0 1 daemon true > /dev/null
  busctl --address="$services_bus" call org.freedesktop.login1 /org/freedesktop/login1/session/c1 \
    org.freedesktop.DBus.Mock UpdateProperties 'sa{sv}' org.freedesktop.login1.Session 1 Type s x11 > /dev/null
  busctl --address="$services_bus" call org.freedesktop.PolicyKit1 /org/freedesktop/PolicyKit1/Authority \
    org.freedesktop.DBus.Mock SetAllowed as 1 com.zelto.orlune.studenthelper.change-preferences > /dev/null
}

services_activate() {  # <name> <log> [<extra argument>...]: <name>.service through its socket; sets services_last_pid
  local name=$1 log=$2 listen fdname exec
  shift 2
  listen=$(sed -n 's/^ListenStream=//p' "$R/usr/lib/systemd/system/$name.socket")
  fdname=$(sed -n 's/^FileDescriptorName=//p' "$R/usr/lib/systemd/system/$name.socket")
  exec=$(sed -n 's/^ExecStart=//p' "$R/usr/lib/systemd/system/$name.service")
  mkdir -p "$R$(dirname "$listen")"
  rm -f "$R$listen"
  # shellcheck disable=SC2086
  chroot "$R" systemd-socket-activate --listen="$listen" --fdname="$fdname" $exec "$@" >> "$R/tmp/$log" 2>&1 &
  services_last_pid=$!
  services_pids+=("$services_last_pid")
  wait_for 20 test -S "$R$listen"
  # What the socket unit's SocketMode= does (systemd-socket-activate leaves 0644).
  chmod "$(sed -n 's/^SocketMode=//p' "$R/usr/lib/systemd/system/$name.socket")" "$R$listen"
}

services_start_daemon() {  # <log>: the installed daemon, the launcher running the application as the user
  services_activate orlune-studentd "$1" --launch=/usr/bin/orlune-student --launch=launch --launch='{user}' \
    --system-log=stdout
  services_daemon_pid=$services_last_pid
  # The daemon starts on the first connection (systemd starts it at boot):
  # one from another program, which gets no answer.
  in_root /usr/local/bin/orlune_ipc_test_peer send /run/orlune com.zelto.studentdaemon isAppRunning x 1000 0 \
    > /dev/null
}

services_app_pids() {  # <"" or " (deleted)">: the copies of the student application, as the root sees them
  find /proc -mindepth 2 -maxdepth 2 -name exe -printf '%h %l\n' 2> /dev/null \
    | awk -v a="$R/usr/bin/orlune-student$1" -v b="/usr/bin/orlune-student$1" \
      '{ l = substr($0, length($1) + 2); if (l == a || l == b) { sub(/^\/proc\//, "", $1); print $1 } }'
}

services_ask_as_user() {  # <service> <key> <value>: as the console user's student application
  chroot --userspec=1:1 "$R" /usr/bin/orlune-student send /run/orlune "$1" "$2" "$3" 20000 0
}

services_no_replaced_copy() { [ -z "$(services_app_pids " (deleted)")" ]; }

services_watches_a_new_copy() {  # <pid of the former copy>
  local pids
  pids=$(services_app_pids "")
  [ -n "$pids" ] && [ "$pids" != "$1" ] && [ "$(echo "$pids" | grep -c .)" = 1 ] \
    && grep -q "enabling callback for user daemon and pid: $pids\$" "$R/tmp/services-daemon-next.log"
}

services_logind_called() {  # <method>: the logind stand-in was called so
  busctl --address="$services_bus" call org.freedesktop.login1 /org/freedesktop/login1 \
    org.freedesktop.DBus.Mock GetMethodCalls s "$1" 2> /dev/null | grep -qv '^a(tav) 0$'
}

services_checks() {  # <student deb>: leaves /proc and /run of the root unmounted
  step "the student services: confinement"
  services_peer_debs "$1"
  in_root dpkg --purge orlune-student > /dev/null 2>&1 || true
  in_root dpkg -i /tmp/orlune-student-peer.deb > "$R/tmp/services-install.log" 2>&1 \
    || { cat "$R/tmp/services-install.log"; echo "FAILED: installing the package with the test application"; return 1; }
  check "the daemon's unit scores at most $daemon_score_aim" services_score_within orlune-studentd.service "$daemon_score_aim"
  check "the helper's unit scores at most $helper_score_aim" services_score_within orlune-studenthelper.service "$helper_score_aim"
  in_root dpkg --purge orlune-student > /dev/null 2>&1 || true

  umount "$R/run" "$R/proc"
  # shellcheck source=scripts/package-checks/booted.sh
  source "$root/scripts/package-checks/booted.sh"
  local status=0
  booted_checks || status=$?
  [ "$status" = 2 ] || return "$status"
  echo "NOT BOOTED: systemd-nspawn --boot cannot boot the root here; the services are checked through chroot instead"
  mount -t proc proc "$R/proc"
  mount -t tmpfs -o mode=0755 tmpfs "$R/run"
  mkdir -p "$R/run/dbus"
  status=0
  services_chroot_checks || status=$?
  umount "$R/run" "$R/proc"
  return "$status"
}

services_chroot_checks() {
  step "the student services through chroot: an upgrade with the application running, the idle helper, removal"
  services_pids=()
  in_root debconf-set-selections <<'EOF'
orlune-student orlune-student/startup-type select 0
orlune-student orlune-student/allow-open-enrollment boolean false
EOF
  in_root dpkg -i /tmp/orlune-student-peer.deb > "$R/tmp/services-install.log" 2>&1 \
    || { cat "$R/tmp/services-install.log"; echo "FAILED: installing the package with the test application"; return 1; }

  services_start_buses
  services_start_daemon services-daemon-n.log
  check "the daemon of version N starts the application for the console user (startup type 0)" \
    wait_for 60 bash -c "grep -q 'enabling callback for user daemon' '$R/tmp/services-daemon-n.log'"
  local old_pids
  old_pids=$(services_app_pids "")
  check "one copy of the application runs" test "$(echo "$old_pids" | grep -c .)" = 1

  in_root dpkg -i /tmp/orlune-student-peer-next.deb > "$R/tmp/services-upgrade.log" 2>&1 \
    || { cat "$R/tmp/services-upgrade.log"; echo "FAILED: upgrading with the application running"; return 1; }
  check "the running copy now runs a replaced program" test "$(services_app_pids " (deleted)")" = "$old_pids"
  # The package's postinst restarts the daemon under systemd; here it is done by hand.
  kill "$services_daemon_pid"
  wait "$services_daemon_pid" 2> /dev/null || true
  local restarted=$SECONDS
  services_start_daemon services-daemon-next.log
  check "the new daemon ends the copy of the replaced program" wait_for 30 services_no_replaced_copy
  check "the new daemon starts the installed program in its place and watches it" \
    wait_for 30 services_watches_a_new_copy "$old_pids"
  check "the daemon answers the new copy's 'isAppRunning' (the asking copy is the second)" \
    test "$(services_ask_as_user com.zelto.studentdaemon isAppRunning isAppRunning)" = "reply 1"
  check "the daemon takes the new copy's log-off" \
    test "$(services_ask_as_user com.zelto.studentdaemon control 2)" = "reply "
  check "the daemon passes the log-off on to logind" wait_for 20 services_logind_called TerminateSession
  echo "the application answered $((SECONDS - restarted)) s after the new daemon started"
  # No further start over a minute: one restart, one decision without a copy.
  sleep 60
  check "over a minute, the new daemon restarted the application once" \
    test "$(grep -c 'Restarting app after its program was replaced' "$R/tmp/services-daemon-next.log")" = 1
  check "over a minute, the new daemon asked for no other start" \
    test "$(grep -c 'pid is 0 for user daemon' "$R/tmp/services-daemon-next.log")" = 1

  services_activate orlune-studenthelper services-helper.log
  local helper_pid=$services_last_pid
  check "the helper accepts a change from the console user's student application" \
    test "$(services_ask_as_user com.zelto.studenthelper changeStartupPreferences 1)" = "reply succeded"
  local asked=$SECONDS
  check "the helper ends by itself within its idle time after the change" \
    wait_for $((helper_idle_seconds + helper_idle_margin)) bash -c "! kill -0 $helper_pid 2> /dev/null"
  echo "the helper ended $((SECONDS - asked)) s after the change (idle time $helper_idle_seconds s)"
  if kill -0 "$helper_pid" 2> /dev/null || [ $((SECONDS - asked)) -gt $((helper_idle_seconds + helper_idle_margin)) ]; then
    echo "the helper's log:"
    tail -n 30 "$R/tmp/services-helper.log"
  fi

  # systemd stops the daemon before the removal; here it is done by hand.
  kill "$services_daemon_pid"
  wait "$services_daemon_pid" 2> /dev/null || true
  check "the application still runs before the removal" test -n "$(services_app_pids "")"
  in_root dpkg --remove orlune-student > "$R/tmp/services-remove.log" 2>&1 \
    || { cat "$R/tmp/services-remove.log"; echo "FAILED: removing with the application running"; return 1; }
  check "removing the package ended the application" \
    test -z "$(services_app_pids "")$(services_app_pids " (deleted)")"
  in_root dpkg --purge orlune-student > /dev/null 2>&1 || true
  kill "${services_pids[@]}" 2> /dev/null || true
  wait "${services_pids[@]}" 2> /dev/null || true
}
