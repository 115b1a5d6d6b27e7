# shellcheck shell=bash
# The student package's services in the clean root booted with
# systemd-nspawn --boot, sourced by scripts/package-checks/services.sh: the
# root's own systemd starts the daemon and the helper through their socket
# units with their confinement on, logind holds an X11 session of a pupil on
# seat0 (a service with PAMName=login, as a display manager opens one),
# polkitd answers the helper and the pupil's own service manager runs the
# application, the IPC test peer packed at its installed path. Checked:
#   - the daemon starts the application for the console user, answers it,
#     and passes its log-off to logind, which ends the session;
#   - an upgrade N -> N+1 while the application runs: the new daemon starts
#     the installed program once in place of the replaced one, and asks for
#     no other start over a minute;
#   - the helper writes the machine file for the pupil's application, ends
#     by itself when idle, and its socket starts it again on the next request;
#   - the logged-in pupil's service manager reads the application's user
#     unit anew on the upgrade, and after the removal no longer lists it;
#   - the configuration step keeps a machine file it cannot read beside the
#     new one and says so on the terminal, the helper does so too and says so
#     in the system log; a binary file is read; the options step run by hand
#     changes nothing the configuration step takes;
#   - a stopped service manager of the pupil holds the configuration step
#     up only for its bound, and is named on the terminal;
#   - the helper makes /etc/orlune again when an administrator removed it;
#   - Debian's avahi-daemon, as its unit starts it, announces the student
#     computer to a second computer on a veth link (avahi.sh);
#   - a session whose display is named late (booted_late_display_checks):
#     the starts of the application without a display stay few over a
#     bounded time, and once the display is named the application runs
#     within seconds, although the unit's own limit of starts was spent;
#   - removing the package ends the application, asked to end, and leaves
#     the same program run in another mount namespace alone; purging leaves
#     neither /run/orlune nor the pupil's single-instance lock.
# No service manager runs as process 1 of this machine: the container is
# neither registered with machined nor given a scope of its own.
#
# Uses from scripts/test-package: R, check, step, wait_for, in_root; from
# services.sh: helper_idle_seconds, helper_idle_margin and the peer debs.

readonly booted_user=pupil
readonly booted_uid=1000

booted_run_stdin() {  # <command...>: in the booted root, as root, with a plain environment
  nsenter --target "$booted_leader" --mount --uts --ipc --net --pid --cgroup -- \
    /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

booted_run() {  # <command...>: the same, reading nothing
  booted_run_stdin "$@" < /dev/null
}

booted_dpkg() {  # <log name> <command...>: a package command, its output shown when it fails
  local log=$R/var/tmp/orlune-checks/$1
  shift
  booted_run "$@" > "$log" 2>&1 || { tail -n 40 "$log"; return 1; }
}

booted_as_app() {  # <service> <key> <value>: as the pupil's student application, run by the pupil's service manager
  booted_run systemd-run --quiet --machine="$booted_user@.host" --user --wait --pipe \
    /usr/bin/orlune-student send /run/orlune "$1" "$2" "$3" 20000 0
}

booted_find_leader() {  # sets booted_leader: the container's process 1, once it runs systemd
  booted_leader=$(pgrep -P "$booted_nspawn" -x systemd | head -n 1 || true)
  [ -n "$booted_leader" ]
}

booted_manager_answers() {
  case $(booted_run systemctl is-system-running 2>&1 || true) in
    initializing | starting | running | degraded | maintenance | stopping) return 0 ;;
  esac
  return 1
}

# The root's network: loopback alone, unless avahi.sh links it to the test
# command's namespace (avahi_network_up).
booted_network=(--private-network)

booted_boot() {  # boots the root; false when it cannot be booted here
  booted_log=$(dirname "$R")/nspawn.log
  systemd-nspawn --quiet --boot --keep-unit --register=no "${booted_network[@]}" --console=passive \
    --link-journal=no --settings=no --resolv-conf=off --timezone=off -D "$R" > "$booted_log" 2>&1 &
  booted_nspawn=$!
  local state
  if ! wait_for 60 booted_find_leader; then
    echo "systemd-nspawn --boot started no service manager:"
    tail -n 20 "$booted_log"
    return 1
  fi
  # The service manager answers once its bus is up, then waits for the boot.
  if ! wait_for 120 booted_manager_answers; then
    echo "the booted root's service manager does not answer:"
    tail -n 20 "$booted_log"
    return 1
  fi
  state=$(booted_run timeout 180 systemctl is-system-running --wait 2>&1 || true)
  case $state in
    running) ;;
    degraded)
      echo "the booted root is degraded before the packages are installed:"
      booted_run systemctl --failed --no-pager || true ;;
    *)
      echo "the booted root did not come up ('$state'):"
      tail -n 20 "$booted_log"
      return 1 ;;
  esac
}

booted_end() {
  if [ -n "${booted_nspawn:-}" ]; then
    # systemd-nspawn asks the container's systemd to power off on SIGTERM.
    kill -TERM "$booted_nspawn" 2> /dev/null || true
    wait_for 60 bash -c "! kill -0 $booted_nspawn 2> /dev/null" || kill -KILL "$booted_nspawn" 2> /dev/null || true
    wait "$booted_nspawn" 2> /dev/null || true
    booted_nspawn=
  fi
  avahi_network_down
}

booted_app_pids() {  # <"" or " (deleted)">: processes running the student application, as the root sees them
  booted_run sh -c 'for e in /proc/[0-9]*/exe; do
      [ "$(readlink "$e" 2> /dev/null)" = "$1" ] || continue
      p=${e#/proc/}; echo "${p%/exe}"
    done' sh "/usr/bin/orlune-student$1"
}

booted_expect() {  # <wanted output> <command...>: says what the command printed when it differs
  local want=$1 got
  shift
  got=$("$@" 2>&1 | paste -sd ' ') || true
  [ "$got" = "$want" ] || { echo "printed '$got', not '$want'"; return 1; }
}

booted_sorted() {  # <command...>: its lines sorted
  booted_run "$@" | sort
}

booted_no_replaced_copy() { [ -z "$(booted_app_pids " (deleted)")" ]; }

booted_new_app() {  # <pid of the former copy>: one copy runs, another than that
  booted_one_app && [ "$booted_app" != "$1" ]
}

booted_one_app() {  # sets booted_app: the one copy of the installed program
  booted_app=$(booted_app_pids "")
  [ -n "$booted_app" ] && [ "$(echo "$booted_app" | grep -c .)" = 1 ]
}

booted_daemon_lines() {  # <text>: lines of the daemon's current process that hold it
  local pid
  pid=$(booted_run systemctl show -p MainPID --value orlune-studentd.service)
  booted_run journalctl --no-pager -o cat "_PID=$pid" | grep -cF -- "$1" || true
}

booted_cursor() {  # the journal's position now
  booted_run journalctl -n 0 --show-cursor --no-pager | sed -n 's/^-- cursor: //p'
}

booted_user_starts() {  # <cursor>: how often the user's service manager started the application since then
  booted_run journalctl --no-pager -o cat --after-cursor="$1" | grep -c '^Started orlune-student.service' || true
}

booted_daemon_watches() {  # <pid>: the daemon's current process watches that copy
  [ "$(booted_daemon_lines "enabling callback for user $booted_user and pid: $1")" -ge 1 ]
}

booted_session() {  # the pupil's session, if logind lists one
  booted_run loginctl list-sessions --no-legend | awk -v u="$booted_user" '$3 == u { print $1; exit }'
}

booted_no_session() { [ -z "$(booted_session)" ]; }
booted_has_session() { [ -n "$(booted_session)" ]; }

booted_session_is_console() {  # <session>: an active local X11 session on seat0
  booted_expect "Active=yes Remote=no Seat=seat0 Type=x11" booted_sorted loginctl show-session "$1" \
    -p Seat -p Type -p Active -p Remote
}

booted_log_in() {  # <unit>: opens an X11 session of the pupil on seat0
  booted_run systemd-run --quiet --unit="$1" --property=PAMName=login --property=User="$booted_user" \
    --setenv=XDG_SEAT=seat0 --setenv=XDG_SESSION_TYPE=x11 --setenv=XDG_SESSION_CLASS=user /bin/sleep infinity
  wait_for 30 booted_has_session
}

booted_unit_state() {  # <unit>
  booted_run systemctl is-active "$1" || true
}

booted_helper_ended() {
  local state
  state=$(booted_unit_state orlune-studenthelper.service)
  [ "$state" = inactive ] || [ "$state" = failed ]
}

booted_user_manager() {  # <systemctl arguments...>: to the pupil's own service manager
  booted_run systemctl --user --machine="$booted_user@.host" "$@"
}

booted_put_machine_file() {  # binary | truncated | strings: type 2, open enrolment on; xml: type 1, off
  local path=$R/etc/orlune/com.zelto.orlune-student.plist
  rm -f "$path".unreadable*
  /usr/bin/python3 -c "import plistlib, sys
d = {'AllowOpenEnrollment': True, 'StartupType': 2}
kind = sys.argv[2]
if kind == 'strings':
    d = {'AllowOpenEnrollment': 'yes', 'StartupType': '2'}
if kind == 'xml':
    d = {'AllowOpenEnrollment': False, 'StartupType': 1}
data = plistlib.dumps(d, fmt=plistlib.FMT_BINARY if kind == 'binary' else plistlib.FMT_XML)
open(sys.argv[1], 'wb').write(data[:120] if kind == 'truncated' else data)" "$path" "$1"
  cp "$path" "$R/var/tmp/orlune-checks/machine-put.plist"
}

booted_kept_as() {  # <name>: the copy holds the file put by hand
  cmp -s "$R/var/tmp/orlune-checks/machine-put.plist" "$R/etc/orlune/$1"
}

booted_journal_has() {  # <journalctl selection> <text>: since the cursor in booted_since
  booted_run journalctl --sync
  booted_run journalctl --no-pager -o cat --after-cursor="$booted_since" "$1" | grep -qF -- "$2"
}

booted_journal_says() {  # the same, waiting for the journal to take the line in
  wait_for 30 booted_journal_has "$@" && return 0
  echo "the journal since then:"
  booted_run journalctl --no-pager --after-cursor="$booted_since" | tail -n 15
  return 1
}

booted_journal_tail() {
  echo "the booted root's journal (the services, logind, polkit and the pupil's service manager):"
  booted_run journalctl --no-pager -n 80 -u orlune-studentd.service -u orlune-studenthelper.service \
    -u systemd-logind.service -u polkit.service -u "user@$booted_uid.service" || true
}

# ---- a display named late (the daemon's fresh start at the display)
# The application's unit as the package ships it, its program ending at
# once with status 2 while the pupil's service manager has no DISPLAY, as
# the real application does ("No X display"): a drop-in runs the installed
# program only once DISPLAY is there.
readonly late_display_seconds=120
# Without a display the unit tries four times a second apart and the daemon
# starts it again after growing pauses: about 24 starts in these two
# minutes. A unit that tried every second, or a daemon that started it
# every few seconds, starts it far more often.
readonly late_display_max_starts=30
# Once the display is named: the daemon's start, and the unit's one try
# again a second later when DISPLAY reaches the pupil's service manager
# after logind has it. A start the unit's limit refused shows only after the
# daemon's polls (6 s).
readonly late_display_max_ms=4000

booted_limit_refused() {  # <cursor>: the pupil's service manager refused a start of the unit since then
  booted_run journalctl --no-pager -o cat --after-cursor="$1" \
    | grep -qF 'orlune-student.service: Start request repeated too quickly.'
}

booted_daemon_said_afresh() {
  booted_run journalctl --sync
  [ "$(booted_daemon_lines "starting the app afresh for user $booted_user")" -ge 1 ]
}

booted_late_display_checks() {
  step "a session whose display is named late, in the booted root"
  local dropin=$R/etc/systemd/user/orlune-student.service.d
  local machine=$R/etc/orlune/com.zelto.orlune-student.plist
  local kept=$R/var/tmp/orlune-checks/machine-before-late-display.plist
  local since lines starts session cursor given took
  cp -a "$machine" "$kept"
  printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<plist version="1.0">' '<dict>' \
    '<key>AllowOpenEnrollment</key><false/><key>StartupType</key><integer>0</integer>' '</dict>' '</plist>' \
    > "$machine"
  mkdir -p "$dropin"
  printf '%s\n' '[Service]' 'ExecStart=' \
    "ExecStart=/bin/sh -c 'test -n \"\$\$DISPLAY\" || exit 2; exec /usr/bin/orlune-student'" \
    > "$dropin/late-display.conf"
  # The pupil's service manager outlives the sessions before: a new one reads
  # the drop-in and has no DISPLAY, no copy and no starts of the unit yet.
  booted_run systemctl stop "user@$booted_uid.service"
  since=$(booted_cursor)
  check "logind opens a session of the pupil without a display" booted_log_in orlune-checks-late-display
  session=$(booted_session)
  sleep "$late_display_seconds"
  starts=$(booted_user_starts "$since")
  lines=$(booted_run journalctl --no-pager -o cat --after-cursor="$since" | wc -l)
  echo "without a display for $late_display_seconds s: the pupil's service manager started the application" \
    "$starts times, and the journal took $lines lines"
  check "without a display, the application was started at most $late_display_max_starts times" \
    test "$starts" -le "$late_display_max_starts"
  check "without a display, no copy of the application runs" booted_expect "" booted_app_pids ""

  # The display comes while the unit's limit is spent: at once after the
  # pupil's service manager refused a start.
  cursor=$(booted_cursor)
  check "the unit's limit of starts refuses a start without a display" wait_for 120 booted_limit_refused "$cursor"
  given=$(date +%s%N)
  booted_run /usr/local/bin/orlune_ipc_test_peer setdisplay "$session" :0 > /dev/null
  booted_user_manager set-environment DISPLAY=:0
  check "the application runs once the session's display is named" wait_for 30 booted_one_app
  took=$((($(date +%s%N) - given) / 1000000))
  echo "the application ran $took ms after the session's display was named (aim: about 1 s)"
  check "it ran within $late_display_max_ms ms" test "$took" -le "$late_display_max_ms"
  check "the daemon started it afresh at the display" wait_for 10 booted_daemon_said_afresh

  # The pupil logs off; the settings as before, the application as installed.
  cp -a "$kept" "$machine"
  booted_run systemctl stop orlune-checks-late-display.service || true
  check "the pupil's session named late ends" wait_for 30 booted_no_session
  booted_run systemctl stop "user@$booted_uid.service" || true
  rm -rf "$dropin"
}

booted_checks() {  # returns 2 when the root cannot be booted here
  step "the student services in the booted root: systemd, logind, polkit, an X11 session on seat0"
  local failed_before=$failures started
  mkdir -p "$R/var/tmp/orlune-checks"
  # nspawn mounts a fresh /tmp: the packages go where the root keeps them.
  cp "$R/tmp/$teacher_deb" "$R/tmp/orlune-student-peer.deb" "$R/tmp/orlune-student-peer-next.deb" \
    "$R/var/tmp/orlune-checks/"
  # The packages are the sanitizer build: at exit LeakSanitizer stops the
  # process's threads with ptrace, which the units' confinement refuses.
  # Leaks are looked for by the test suites; here the exit status counts.
  local unit
  for unit in orlune-studentd orlune-studenthelper; do
    mkdir -p "$R/etc/systemd/system/$unit.service.d"
    printf '[Service]\nEnvironment=ASAN_OPTIONS=detect_leaks=0\n' > "$R/etc/systemd/system/$unit.service.d/sanitizer.conf"
  done
  # The package asks the administrator's password for a change; the
  # school's administrator lets the pupil at the console change it instead.
  mkdir -p "$R/etc/polkit-1/rules.d"
  cat > "$R/etc/polkit-1/rules.d/50-orlune-checks.rules" <<'EOF'
polkit.addRule(function(action, subject) {
    if (action.id == "com.zelto.orlune.studenthelper.change-preferences" &&
        subject.user == "pupil" && subject.local && subject.active) {
        return polkit.Result.YES;
    }
});
EOF
  # The pupil's home is there already, with the data a purge must keep.
  in_root useradd --no-create-home --home-dir "/home/$booted_user" --uid "$booted_uid" "$booted_user"
  mkdir -p "$R/home/$booted_user"
  chown -R "$booted_uid:$booted_uid" "$R/home/$booted_user"

  started=$SECONDS
  avahi_network_up || echo "no network namespace with a veth pair here: the root boots with loopback alone"
  if ! booted_boot; then
    booted_end
    return 2
  fi
  echo "ok: the root boots with systemd-nspawn --boot (up after $((SECONDS - started)) s)"

  printf '%s\n' 'orlune-student orlune-student/startup-type select 0' \
    'orlune-student orlune-student/allow-open-enrollment boolean false' | booted_run_stdin debconf-set-selections
  check "apt installs both packages without recommended packages in the booted root" \
    booted_dpkg install.log apt-get install -y -q --no-install-recommends "/var/tmp/orlune-checks/$teacher_deb" \
      /var/tmp/orlune-checks/orlune-student-peer.deb
  check "the daemon runs under systemd with its confinement" \
    booted_expect "ActiveState=active NoNewPrivileges=yes PrivateNetwork=yes ProtectSystem=strict" \
      booted_sorted systemctl show -p ActiveState -p ProtectSystem -p NoNewPrivileges -p PrivateNetwork \
      orlune-studentd.service
  check "the helper's socket listens and its service waits for it" \
    booted_expect "active inactive" booted_run systemctl is-active orlune-studenthelper.socket \
      orlune-studenthelper.service
  check "no unit failed" booted_expect "" booted_run systemctl --failed --no-legend --plain
  avahi_booted_checks

  check "logind opens the pupil's X11 session on seat0" booted_log_in orlune-checks-session-1
  local session
  session=$(booted_session)
  check "the session is active, local, of type x11, on seat0" booted_session_is_console "$session"
  check "the daemon starts the application for the console user (startup type 0)" wait_for 60 booted_one_app
  local old_app=$booted_app
  check "the daemon watches the copy it started" wait_for 30 booted_daemon_watches "$old_app"
  check "the daemon answers the application's 'isAppRunning' (the asking copy is the second)" \
    booted_expect "reply 1" booted_as_app com.zelto.studentdaemon isAppRunning isAppRunning

  step "upgrading to N+1 in the booted root with the application running"
  local upgraded=$SECONDS before
  before=$(booted_cursor)
  check "the pupil's service manager runs the application's unit" \
    booted_expect "ActiveState=active NeedDaemonReload=no" booted_sorted systemctl --user \
      --machine="$booted_user@.host" show -p ActiveState -p NeedDaemonReload orlune-student.service
  check "dpkg upgrades the package with the application running" \
    booted_dpkg upgrade.log dpkg -i /var/tmp/orlune-checks/orlune-student-peer-next.deb
  check "the pupil's service manager read N+1's changed user unit" \
    booted_expect "NeedDaemonReload=no" booted_user_manager show -p NeedDaemonReload orlune-student.service
  check "the copy of the replaced program ended" wait_for 30 booted_no_replaced_copy
  check "the new daemon starts the installed program in its place" wait_for 30 booted_new_app "$old_app"
  check "the new daemon watches the new copy" wait_for 30 booted_daemon_watches "$booted_app"
  check "the daemon answers the new copy's 'isAppRunning'" \
    booted_expect "reply 1" booted_as_app com.zelto.studentdaemon isAppRunning isAppRunning
  echo "the application was answered $((SECONDS - upgraded)) s after the upgrade began"

  # The helper's checks fill part of the minute the daemon is watched for.
  check "the helper writes a change of the startup type for the pupil's application" \
    booted_expect "reply succeded" booted_as_app com.zelto.studenthelper changeStartupPreferences 1
  local asked=$SECONDS
  check "the machine file holds it, written by the helper" settings_hold "d.get('StartupType') == 1"
  check "polkit refuses the pupil's change from outside the console session" \
    booted_expect "reply failed" booted_run runuser -u "$booted_user" -- /usr/bin/orlune-student send /run/orlune \
      com.zelto.studenthelper changeStartupPreferences 2 20000 0
  check "the helper ends by itself within its idle time" \
    wait_for $((helper_idle_seconds + helper_idle_margin)) booted_helper_ended
  echo "the helper ended $((SECONDS - asked)) s after the change (idle time $helper_idle_seconds s)"
  check "the helper's socket starts it again for the next request" \
    booted_expect "reply succeded" booted_as_app com.zelto.studenthelper changeStartupPreferences 0
  check "the machine file holds the second change" settings_hold "d.get('StartupType') == 0"

  local left=$((60 - (SECONDS - upgraded)))
  [ "$left" -le 0 ] || sleep "$left"
  check "over a minute, the new daemon restarted the application once" \
    booted_expect 1 booted_daemon_lines 'Restarting app after its program was replaced'
  check "over a minute, the new daemon found the application missing once" \
    booted_expect 1 booted_daemon_lines "pid is 0 for user $booted_user"
  check "over a minute, the pupil's service manager started the application once" \
    booted_expect 1 booted_user_starts "$before"
  check "the copy started after the upgrade still runs" booted_expect "$booted_app" booted_app_pids ""

  check "the daemon takes the application's log-off" \
    booted_expect "reply " booted_as_app com.zelto.studentdaemon control 2
  local asked_off=$SECONDS
  check "logind ends the session" wait_for 20 booted_no_session
  echo "the session ended $((SECONDS - asked_off)) s after the log-off"

  step "machine files the reader cannot read, in the booted root"
  booted_since=$(booted_cursor)
  booted_put_machine_file binary
  check "a reconfiguration over a binary machine file runs" \
    booted_dpkg reconfigure-binary.log dpkg-reconfigure -f noninteractive orlune-student
  check "it read the binary file's values and kept no copy" bash -c "
    ! ls '$R'/etc/orlune/*.unreadable* > /dev/null 2>&1 && ! grep -q 'cannot be read' '$R/var/tmp/orlune-checks/reconfigure-binary.log'"
  check "the machine file holds the binary file's values" \
    booted_expect "StartupType=2 AllowOpenEnrollment=true" booted_run orlune-student-options --print
  booted_put_machine_file truncated
  check "a reconfiguration over a truncated machine file runs" \
    booted_dpkg reconfigure.log dpkg-reconfigure -f noninteractive orlune-student
  check "the truncated file is kept beside the new one" booted_kept_as com.zelto.orlune-student.plist.unreadable
  check "the terminal was told" grep -qF "cannot be read wholly" "$R/var/tmp/orlune-checks/reconfigure.log"
  check "the new file holds debconf's answers (the binary file's, taken on the reconfiguration before)" \
    booted_expect "StartupType=2 AllowOpenEnrollment=true" booted_run orlune-student-options --print

  step "orlune-student-options run by root in the booted root"
  booted_put_machine_file xml
  check "orlune-student-options as root saves its choice (type 2, open enrolment on)" \
    booted_dpkg options.log env HOME=/root orlune-student-options --startup-type 2 --allow-open-enrollment yes
  check "it says only what it did and how the computer's settings change" bash -c "
    grep -qF 'to /root/.com.zelto.orlune-student.plist.' '$R/var/tmp/orlune-checks/options.log' &&
    grep -qF 'dpkg-reconfigure orlune-student' '$R/var/tmp/orlune-checks/options.log' &&
    ! grep -qiE 'configuration step|takes them' '$R/var/tmp/orlune-checks/options.log' ||
    { cat '$R/var/tmp/orlune-checks/options.log'; false; }"
  check "a reconfiguration afterwards keeps the computer's values" \
    booted_dpkg reconfigure-after-options.log dpkg-reconfigure -f noninteractive orlune-student
  check "the machine file holds the computer's values (1, off), not the saved choice" \
    booted_expect "StartupType=1 AllowOpenEnrollment=false" booted_run orlune-student-options --print

  booted_late_display_checks

  step "removing the package in the booted root with the application running"
  check "logind opens a new session of the pupil" booted_log_in orlune-checks-session-2
  check "the daemon starts the application again" wait_for 60 booted_one_app

  # The pupil's service manager stopped: the configuration step asks it
  # within its bound, names it and goes on.
  local manager asked_at took
  manager=$(booted_run systemctl show -p MainPID --value "user@$booted_uid.service")
  booted_run sh -c 'kill -STOP "$1"' sh "$manager"
  asked_at=$SECONDS
  check "a reconfiguration with the pupil's service manager stopped runs" \
    booted_dpkg reconfigure-stuck.log timeout 150 dpkg-reconfigure -f noninteractive orlune-student
  took=$((SECONDS - asked_at))
  booted_run sh -c 'kill -CONT "$1"' sh "$manager"
  echo "the reconfiguration took $took s with the pupil's service manager stopped"
  check "it took no longer than one question's bound and a margin (30 s)" test "$took" -le 30
  check "the terminal named the pupil's service manager that did not answer" \
    grep -qF "the service manager of user $booted_user (uid $booted_uid, user@$booted_uid.service" \
    "$R/var/tmp/orlune-checks/reconfigure-stuck.log"

  # An administrator removes the settings folder while the helper is idle.
  check "the helper has ended by itself" wait_for $((helper_idle_seconds + helper_idle_margin)) booted_helper_ended
  rm -rf "$R/etc/orlune"
  check "with /etc/orlune removed, the helper takes a change from the pupil's application" \
    booted_expect "reply succeded" booted_as_app com.zelto.studenthelper changeStartupPreferences 1
  check "the helper made the folder again and wrote the change" settings_hold "d.get('StartupType') == 1"
  check "the helper's socket still listens" booted_expect active booted_run systemctl is-active \
    orlune-studenthelper.socket

  booted_since=$(booted_cursor)
  booted_put_machine_file strings
  check "the helper takes a change over a machine file holding its values as strings" \
    booted_expect "reply succeded" booted_as_app com.zelto.studenthelper changeStartupPreferences 1
  check "the helper kept that file beside the new one" booted_kept_as com.zelto.orlune-student.plist.unreadable
  check "the helper said so in the system log" booted_journal_says -uorlune-studenthelper.service \
    "(StartupType holds no integer from 0 to 2); a copy of it as it was is kept as"
  # The same program run in a mount namespace of its own stands for another
  # system's application on the same host (a container, a chroot).
  local elsewhere
  booted_run systemd-run --quiet --unit=orlune-checks-elsewhere --property=PrivateMounts=yes \
    /usr/bin/orlune-student idle
  elsewhere=$(booted_run systemctl show -p MainPID --value orlune-checks-elsewhere.service)
  booted_run runuser -u "$booted_user" -- touch "/run/user/$booted_uid/orlune-student.lock"
  check "dpkg removes the package with the application running" \
    booted_dpkg remove.log dpkg --purge orlune-student
  check "removing the package ended the application" \
    test -z "$({ booted_app_pids ""; booted_app_pids " (deleted)"; } | grep -vx "$elsewhere")"
  check "the removal asked the application to end, and it ended without being killed" bash -c "
    grep -q 'asked the student application (pid' '$R/var/tmp/orlune-checks/remove.log' &&
    ! grep -q 'killed the student application' '$R/var/tmp/orlune-checks/remove.log'"
  check "the removal left the same program run in another mount namespace alone" \
    booted_expect active booted_run systemctl is-active orlune-checks-elsewhere.service
  booted_run systemctl stop orlune-checks-elsewhere.service || true
  check "purge removes /run/orlune and the pupil's single-instance lock" \
    booted_run sh -c "! test -e /run/orlune && ! test -e /run/user/$booted_uid/orlune-student.lock"
  check "the pupil's service manager lists no failed unit" booted_expect "" booted_user_manager --failed --no-legend --plain
  check "the pupil's service manager holds no stale state of the application's unit" \
    booted_expect "ActiveState=inactive NeedDaemonReload=no" booted_sorted systemctl --user \
      --machine="$booted_user@.host" show -p ActiveState -p NeedDaemonReload orlune-student.service
  check "no unit of the package is left running" \
    booted_expect "inactive inactive inactive" booted_run systemctl is-active orlune-studentd.service \
      orlune-studentd.socket orlune-studenthelper.socket

  [ "$failures" = "$failed_before" ] || booted_journal_tail
  booted_end
  rm -rf "$R/var/tmp/orlune-checks" "$R/etc/polkit-1/rules.d/50-orlune-checks.rules"
  return 0
}
