# shellcheck shell=bash
# The student computer's workstation record, by which Avahi announces it to
# the teachers' network browsers, sourced by scripts/test-package:
#   - through chroot (avahi_package_checks): the record is a configuration
#     file of its own in /etc/avahi/services; an upgrade from a former
#     package, which linked it there from /usr/share/orlune/avahi, leaves the
#     file in place of the link; a record the administrator deleted stays
#     deleted across an upgrade; removing keeps it, purging removes it;
#   - in the root booted with systemd-nspawn --boot (avahi_booted_checks,
#     from booted.sh): Debian's avahi-daemon, started by its own unit and
#     chrooted into /etc/avahi as the package leaves it, announces the
#     student computer, and a second computer on the same link finds it with
#     avahi-browse under the student's host name and address.
#
# The second computer is the namespace of the test command itself: the root
# boots in a network namespace of its own (avahi_network_up), joined to the
# test command's by a veth pair, with addresses of a subnet of its own.
# There this machine's avahi-daemon runs on a private system bus, with its
# own /run and host name and no service file, and avahi-browse asks it.
#
# Uses from scripts/test-package: R, root, check, step, wait_for, in_root;
# from booted.sh: booted_run.

readonly avahi_record=/etc/avahi/services/orlune-student.service
readonly avahi_former_target=/usr/share/orlune/avahi/orlune-student.service
readonly avahi_source=OrluneStudent/data/avahi/orlune-student.service
# The link between the test command (the teacher's computer) and the root.
readonly avahi_teacher_link=orl-teacher0
readonly avahi_teacher_address=10.79.0.1
readonly avahi_student_address=10.79.0.2
readonly avahi_teacher_name=orlune-teacher

# ---------------------------------------------------------------- chroot

avahi_former_deb() {  # <student deb> <output deb>: the package as former versions shipped the record, a link
  local dir version
  dir=$(mktemp -d)
  dpkg-deb -R "$R/tmp/$1" "$dir/pkg"
  # A package that links the record already is taken as it is.
  if [ ! -L "$dir/pkg$avahi_record" ]; then
    mkdir -p "$dir/pkg$(dirname "$avahi_former_target")"
    mv "$dir/pkg$avahi_record" "$dir/pkg$avahi_former_target"
    ln -s "$avahi_former_target" "$dir/pkg$avahi_record"
    sed -i "\|^$avahi_record\$|d" "$dir/pkg/DEBIAN/conffiles"
    [ -s "$dir/pkg/DEBIAN/conffiles" ] || rm -f "$dir/pkg/DEBIAN/conffiles"
    rm -f "$dir/pkg/DEBIAN/preinst"
    (cd "$dir/pkg" && sed -i "\| ${avahi_record#/}\$|d" DEBIAN/md5sums \
      && md5sum "${avahi_former_target#/}" >> DEBIAN/md5sums)
  fi
  version=$(sed -n 's/^Version: //p' "$dir/pkg/DEBIAN/control")
  sed -i "s/^Version: .*/Version: $version~link1/" "$dir/pkg/DEBIAN/control"
  dpkg-deb -Zgzip -z1 --root-owner-group -b "$dir/pkg" "$R/tmp/$2" > /dev/null
  rm -rf "$dir"
}

avahi_record_is_the_file() {  # the record is a regular file, the tree's own
  if [ -L "$R$avahi_record" ] || ! cmp -s "$R$avahi_record" "$root/$avahi_source"; then
    ls -l "$R$avahi_record" 2>&1
    return 1
  fi
}

avahi_record_is_conffile() {
  in_root dpkg-query -W -f='${Conffiles}\n' orlune-student | grep -q "^ $avahi_record [0-9a-f]\{32\}\$"
}

avahi_dpkg() {  # <log name> <command...>: a package command in the root, its output shown when it fails
  local log=$R/tmp/$1.log
  shift
  in_root "$@" > "$log" 2>&1 || { tail -n 40 "$log"; return 1; }
}

avahi_package_checks() {  # <student deb> <next student deb>
  step "the workstation record: a configuration file, the upgrade from the former link"
  avahi_former_deb "$1" orlune-student-former.deb
  in_root dpkg --purge orlune-student > /dev/null 2>&1 || true
  check "a former package with the record linked from /usr/share/orlune/avahi installs" \
    avahi_dpkg avahi-former-install dpkg -i /tmp/orlune-student-former.deb
  check "it linked the record" test "$(readlink "$R$avahi_record")" = "$avahi_former_target"
  check "the upgrade to this package runs" avahi_dpkg avahi-upgrade dpkg -i "/tmp/$1"
  check "after the upgrade the record is the file itself, not a link" avahi_record_is_the_file
  check "the record is a configuration file of the package" avahi_record_is_conffile
  check "the former record under /usr/share/orlune is gone" test ! -e "$R$avahi_former_target"
  check "dpkg --verify finds the package as shipped" avahi_dpkg avahi-verify dpkg --verify orlune-student

  rm -f "$R$avahi_record"
  check "an upgrade with the record deleted by the administrator runs" \
    avahi_dpkg avahi-upgrade-deleted dpkg -i "/tmp/$2"
  check "the record the administrator deleted stays deleted" test ! -e "$R$avahi_record"
  check "a reinstallation of this package runs" avahi_dpkg avahi-reinstall dpkg -i "/tmp/$1"
  check "the record stays deleted" test ! -e "$R$avahi_record"
  in_root dpkg --purge orlune-student > /dev/null 2>&1 || true

  check "a fresh installation runs" avahi_dpkg avahi-install dpkg -i "/tmp/$1"
  check "a fresh installation puts the record in place" avahi_record_is_the_file
  check "removing the package runs" avahi_dpkg avahi-remove dpkg --remove orlune-student
  check "removing keeps the record, a configuration file" avahi_record_is_the_file
  check "purging the package runs" avahi_dpkg avahi-purge dpkg --purge orlune-student
  check "purging removes the record" test ! -e "$R$avahi_record"
}

# ---------------------------------------------------------------- booted

avahi_pids=()

avahi_in_netns() {  # <command...>: in the booted root's network namespace, with this machine's programs
  nsenter --net="$avahi_netns" -- "$@"
}

avahi_netns_made() {  # the holder runs in a network namespace of its own
  local made
  made=$(readlink "$avahi_netns" 2> /dev/null) || return 1
  [ "$made" != "$(readlink /proc/self/ns/net)" ]
}

# The root's own network namespace, joined to this one by a veth pair;
# sets avahi_netns (the path systemd-nspawn joins) and booted_network.
avahi_network_up() {
  unshare --net -- sleep infinity &
  avahi_netns_pid=$!
  avahi_pids+=("$avahi_netns_pid")
  avahi_netns=/proc/$avahi_netns_pid/ns/net
  wait_for 10 avahi_netns_made || return 1
  ip link add "$avahi_teacher_link" type veth peer name eth0 netns "$avahi_netns_pid" || return 1
  ip addr add "$avahi_teacher_address/24" dev "$avahi_teacher_link"
  ip link set "$avahi_teacher_link" up
  avahi_in_netns ip addr add "$avahi_student_address/24" dev eth0
  avahi_in_netns ip link set eth0 up
  avahi_in_netns ip link set lo up
  booted_network=(--network-namespace-path="$avahi_netns")
}

avahi_network_down() {
  [ "${#avahi_pids[@]}" = 0 ] || kill "${avahi_pids[@]}" 2> /dev/null || true
  wait "${avahi_pids[@]}" 2> /dev/null || true
  avahi_pids=()
  ip link del "$avahi_teacher_link" 2> /dev/null || true
  [ -z "${avahi_teacher_dir:-}" ] || rm -rf "$avahi_teacher_dir"
}

# The second computer: this machine's avahi-daemon in this namespace, with a
# private system bus, /run and host name of its own and no service file.
avahi_teacher_up() {
  avahi_teacher_dir=$(dirname "$R")/avahi-teacher
  rm -rf "$avahi_teacher_dir"
  mkdir -p "$avahi_teacher_dir/services"
  avahi_teacher_bus="unix:path=$avahi_teacher_dir/bus"
  cat > "$avahi_teacher_dir/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>$avahi_teacher_bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF
  dbus-daemon --config-file="$avahi_teacher_dir/bus.conf" --nofork > /dev/null 2>&1 &
  avahi_pids+=($!)
  wait_for 20 test -S "$avahi_teacher_dir/bus" || return 1
  # shellcheck disable=SC2016
  unshare --mount --uts --propagation private -- sh -c '
    mount -t tmpfs tmpfs /run && mkdir /run/avahi-daemon &&
    mount --bind "$1" /etc/avahi/services && hostname "$2" &&
    DBUS_SYSTEM_BUS_ADDRESS="$3" exec /usr/sbin/avahi-daemon -f /etc/avahi/avahi-daemon.conf \
      --no-drop-root --no-chroot --no-rlimits --no-proc-title' \
    sh "$avahi_teacher_dir/services" "$avahi_teacher_name" "$avahi_teacher_bus" > "$avahi_teacher_dir/daemon.log" 2>&1 &
  avahi_pids+=($!)
  wait_for 30 grep -q 'Server startup complete' "$avahi_teacher_dir/daemon.log"
}

avahi_student_daemon_pid() {
  booted_run systemctl show -p MainPID --value avahi-daemon.service
}

avahi_student_host() {  # the host name the root's avahi-daemon announces, from its journal
  booted_run journalctl --no-pager -o cat -u avahi-daemon.service \
    | sed -n 's/^Server startup complete\. Host name is \(.*\)\.local\. .*/\1/p' | tail -n 1
}

avahi_found_by_teacher() {  # <host name>: avahi-browse on the second computer resolves the student's record
  # -k: the service type as it is sent, not its description.
  DBUS_SYSTEM_BUS_ADDRESS=$avahi_teacher_bus timeout 20 avahi-browse -rptk _workstation._tcp 2> /dev/null \
    > "$avahi_teacher_dir/browse.txt" || true
  grep -q "^=;$avahi_teacher_link;IPv4;$1;_workstation\._tcp;local;$1\.local;$avahi_student_address;9;" \
    "$avahi_teacher_dir/browse.txt"
}

avahi_booted_checks() {  # with the packages installed in the booted root
  step "the workstation record in the booted root, found from a second computer"
  local host found_after started
  check "avahi-daemon is installed as Debian ships it" booted_run dpkg --verify avahi-daemon
  check "avahi-daemon runs under its own unit, without drop-ins" \
    booted_expect "ActiveState=active DropInPaths= FragmentPath=/lib/systemd/system/avahi-daemon.service" \
      booted_sorted systemctl show -p ActiveState -p FragmentPath -p DropInPaths avahi-daemon.service
  check "avahi-daemon runs chrooted into /etc/avahi" \
    booted_expect /etc/avahi booted_run readlink "/proc/$(avahi_student_daemon_pid)/root"
  host=$(avahi_student_host)
  check "the root's avahi-daemon names its host" test -n "$host"
  check "avahi-browse is installed here (scripts/deps.sh lists avahi-utils)" test -x /usr/bin/avahi-browse
  if ! avahi_teacher_up; then
    check "the second computer's avahi-daemon starts" false
    cat "$avahi_teacher_dir/daemon.log" 2> /dev/null || true
    return 0
  fi
  started=$SECONDS
  if wait_for 60 avahi_found_by_teacher "$host"; then
    found_after=$((SECONDS - started))
    check "the second computer finds the student computer '$host' at $avahi_student_address with avahi-browse" true
    echo "the student computer was found $found_after s after the second computer's avahi-daemon started"
  else
    check "the second computer finds the student computer '$host' at $avahi_student_address with avahi-browse" false
    echo "avahi-browse on the second computer printed:"
    cat "$avahi_teacher_dir/browse.txt"
    echo "the root's avahi-daemon said:"
    booted_run journalctl --no-pager -o cat -u avahi-daemon.service | tail -n 20
  fi
  check "the root's avahi-daemon loaded the record without a fault" avahi_record_loaded
}

avahi_record_loaded() {  # the root's avahi-daemon established the record and said nothing against it
  local lines
  lines=$(booted_run journalctl --no-pager -o cat -u avahi-daemon.service | grep -F orlune-student.service) || true
  if ! grep -qF '(/services/orlune-student.service) successfully established.' <<< "$lines" ||
    grep -qiE 'fail|error|no such file' <<< "$lines"; then
    echo "$lines"
    return 1
  fi
}
