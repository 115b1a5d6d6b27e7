# shellcheck shell=bash
# The installation's settings in the clean root, sourced by
# scripts/test-package inside the root's private mounts (R, check, step,
# in_root, settings, settings_hold and the three packages' names come from
# there) once the packages have been purged.
#
# - Which values the machine file holds after each path through the real
#   maintainer scripts: the file's value x the debconf answer x installing,
#   upgrading or reconfiguring without questions. A value the file holds
#   wins; a key it lacks takes the debconf answer, else the question's
#   default. A binary property list is read as the XML form is; a file cut
#   short, or holding its values as strings, cannot be read: the answers are
#   written, and the file is first kept beside it as .unreadable, which the
#   terminal is told.
# - That the configuration step asks both questions at priority high, and
#   none once they are preseeded.
# - That the options step run by hand says what it did, and leaves the
#   computer's settings alone.
# - That a machine file kept elsewhere through a symbolic link, or a FIFO in
#   its place, is left as it is; that one nested too deep is kept aside and
#   replaced; that open enrolment as a number is read as the application
#   reads it.
# - That an installation without recommended packages has what the
#   services need.

# apt installs, as an administrator does: the questions' script runs before
# the package is unpacked, and again when it is configured. The root is
# thrown away afterwards: dpkg need not flush every file it unpacks.
apt_install() {  # <deb in /tmp of the root>
  in_root apt-get install -y -q --no-install-recommends --allow-downgrades -o Dpkg::Options::=--force-unsafe-io \
    "/tmp/$1" > "$R/tmp/apt.log" 2>&1 \
    || { cat "$R/tmp/apt.log"; return 1; }
}
put_machine_file() {  # none | absent | true | false | binary | truncated | strings
  rm -rf "$R/etc/orlune"
  [ "$1" != none ] || return 0
  case $1 in
    binary)  # true's values, as a program of another system may write them
      mkdir -p "$R/etc/orlune"
      /usr/bin/python3 -c "import plistlib, sys
plistlib.dump({'AllowOpenEnrollment': True, 'NetworkSettings': 'kept', 'StartupType': 2}, open(sys.argv[1], 'wb'),
              fmt=plistlib.FMT_BINARY)" "$R$settings"
      return 0 ;;
    truncated)  # true's file, cut short
      put_machine_file true
      head -c 200 "$R$settings" > "$R$settings.cut" && mv "$R$settings.cut" "$R$settings"
      return 0 ;;
  esac
  local entries='	<key>NetworkSettings</key>
	<string>kept</string>'
  case $1 in
    true) entries="	<key>AllowOpenEnrollment</key>
	<true/>
$entries
	<key>StartupType</key>
	<integer>2</integer>" ;;
    false) entries="	<key>AllowOpenEnrollment</key>
	<false/>
$entries
	<key>StartupType</key>
	<integer>1</integer>" ;;
    strings) entries="	<key>AllowOpenEnrollment</key>
	<string>yes</string>
$entries
	<key>StartupType</key>
	<string>2</string>" ;;
  esac
  mkdir -p "$R/etc/orlune"
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n<plist version="1.0">\n<dict>\n%s\n</dict>\n</plist>\n' \
    "$entries" > "$R$settings"
}
set_answers() {  # unset | true | false
  case $1 in
    unset)  # debconf forgets the package's answers; the next run of its
            # scripts brings the questions back with their defaults
      echo PURGE | in_root debconf-communicate orlune-student > /dev/null 2>&1 || true ;;
    true)
      printf '%s\n' 'orlune-student orlune-student/startup-type select 1' \
        'orlune-student orlune-student/allow-open-enrollment boolean true' | in_root debconf-set-selections ;;
    false)
      printf '%s\n' 'orlune-student orlune-student/startup-type select 2' \
        'orlune-student orlune-student/allow-open-enrollment boolean false' | in_root debconf-set-selections ;;
  esac
}
# "<startup type> <open enrolment>" the case must end with: the file's values
# where it holds them (true: 2 true, false: 1 false), else the answers
# (true: 1 true, false: 2 false), else the defaults of the version installed.
expected_values() {  # <file> <answer> <default startup type>
  case $1 in
    true | binary) echo "2 true" ;;
    false) echo "1 false" ;;
    *) case $2 in
         true) echo "1 true" ;;
         false) echo "2 false" ;;
         *) echo "$3 false" ;;
       esac ;;
  esac
}
values_now() {
  [ -f "$R$settings" ] || { echo "no file"; return 0; }
  /usr/bin/python3 -c "
import plistlib, sys
d = plistlib.load(open(sys.argv[1], 'rb'))
oe = d.get('AllowOpenEnrollment')
print(d.get('StartupType'), 'true' if oe is True else 'false' if oe is False else oe,
      'kept' if d.get('NetworkSettings') == 'kept' else 'lost')" "$R$settings"
}
keep_put_file() {  # <file>: what was put, to compare a kept copy with
  rm -f "$R/tmp/machine-put.plist"
  [ "$1" = none ] || cp "$R$settings" "$R/tmp/machine-put.plist"
}
installed_version() { in_root dpkg-query -W -f='${Version}' orlune-student 2>/dev/null || true; }
version_of() { dpkg-deb -f "$R/tmp/$1" Version; }

step "the settings after each path: the machine file x the debconf answer x the path"
default_now=0   # the startup type's default in version N; N+1's is 1
default_next=1
table_case() {  # <path> <file> <answer>
  local path=$1 file=$2 answer=$3 default=$default_now want got log=apt.log
  case $path in
    install)
      in_root dpkg --purge orlune-student > /dev/null 2>&1 || true
      put_machine_file "$file"
      set_answers "$answer"
      keep_put_file "$file"
      apt_install "$student_deb" || return 1 ;;
    upgrade)
      [ "$(installed_version)" = "$(version_of "$student_deb")" ] || apt_install "$student_deb" || return 1
      put_machine_file "$file"
      set_answers "$answer"
      keep_put_file "$file"
      apt_install "$next_deb" || return 1
      default=$default_next ;;
    reconfigure)
      [ "$(installed_version)" = "$(version_of "$student_deb")" ] || apt_install "$student_deb" || return 1
      put_machine_file "$file"
      set_answers "$answer"
      keep_put_file "$file"
      log=reconfigure.log
      in_root dpkg-reconfigure -f noninteractive orlune-student > "$R/tmp/reconfigure.log" 2>&1 \
        || { cat "$R/tmp/reconfigure.log"; return 1; } ;;
  esac
  want="$(expected_values "$file" "$answer" "$default")"
  # Every other key of a file that can be read is kept.
  case $file in none | truncated) want="$want lost" ;; *) want="$want kept" ;; esac
  got=$(values_now)
  [ "$got" = "$want" ] || { echo "$path, file $file, answer $answer: got '$got', want '$want'"; return 1; }
  unreadable_kept "$file" "$log"
}
# A file that cannot be read is kept as it was beside the new one, and the
# terminal is told; any other leaves no such copy and says nothing of it.
unreadable_kept() {  # <file> <log of the path>
  local copies
  copies=$(find "$R/etc/orlune" -maxdepth 1 -name '*.unreadable*' -printf '%f\n' | sort | paste -sd ' ')
  case $1 in
    truncated | strings)
      [ "$copies" = "com.zelto.orlune-student.plist.unreadable" ] \
        || { echo "file $1: copies '$copies', not the one .unreadable"; return 1; }
      cmp -s "$R/tmp/machine-put.plist" "$R$settings.unreadable" \
        || { echo "file $1: the copy differs from the file that was there"; return 1; }
      grep -qF "The machine settings file $settings cannot be read wholly" "$R/tmp/$2" \
        || { echo "file $1: the terminal was not told:"; cat "$R/tmp/$2"; return 1; } ;;
    *)
      [ -z "$copies" ] || { echo "file $1: copies '$copies' of a file that could be read"; return 1; }
      ! grep -qF "cannot be read wholly" "$R/tmp/$2" \
        || { echo "file $1: the terminal was told of an unreadable file:"; cat "$R/tmp/$2"; return 1; } ;;
  esac
}
for path in install reconfigure upgrade; do
  for file in none absent true false binary truncated strings; do
    for answer in unset true false; do
      check "settings table: $path, machine file $file, debconf $answer" table_case "$path" "$file" "$answer"
    done
  done
done

step "the questions' priority"
# The teletype frontend asks on standard output and reads the answers from
# standard input (here the first choice, then no); debconf's developer log
# tells for each question whether it was asked.
install_asking() {  # <log>
  printf '1\nno\n' | in_root env DEBIAN_FRONTEND=teletype DEBCONF_DEBUG=developer TERM=dumb \
    timeout 600 dpkg -i "/tmp/$student_deb" > "$R/tmp/$1" 2>&1 || { cat "$R/tmp/$1"; return 1; }
}
asked_at_high() {  # <log> <question>
  grep -A1 -F "<-- INPUT high orlune-student/$2" "$R/tmp/$1" | grep -q -- '--> 0 question will be asked'
}
in_root dpkg --purge orlune-student > /dev/null 2>&1 || true
check "a normal installation runs" install_asking priority-asked.log
check "the answers given were written" settings_hold "d.get('StartupType') == 0 and d.get('AllowOpenEnrollment') is False"
check "a normal installation asks the startup type at priority high" asked_at_high priority-asked.log startup-type
check "a normal installation asks about open enrolment at priority high" \
  asked_at_high priority-asked.log allow-open-enrollment
in_root dpkg --purge orlune-student > /dev/null 2>&1 || true
set_answers true
check "a preseeded installation runs" install_asking priority-preseeded.log
check "a preseeded installation asks nothing" bash -c "
  test \"\$(grep -c -- '--> 30 question skipped' '$R/tmp/priority-preseeded.log')\" = 2 &&
  ! grep -q -- '--> 0 question will be asked' '$R/tmp/priority-preseeded.log'"
check "the preseeded answers were written" settings_hold "d.get('StartupType') == 1 and d.get('AllowOpenEnrollment') is True"

step "orlune-student-options run by the administrator"
cp "$R$settings" "$R/tmp/machine-before.plist" || true
options_by_hand() {
  in_root env HOME=/root orlune-student-options --startup-type 2 --allow-open-enrollment yes \
    > "$R/tmp/options.out" 2>&1 || { cat "$R/tmp/options.out"; return 1; }
}
check "orlune-student-options as root exits 0" options_by_hand
check "it says where it saved, that the computer's settings are unchanged and how to change them" bash -c "
  grep -qF '/root/.com.zelto.orlune-student.plist' '$R/tmp/options.out' &&
  grep -qF '$settings are unchanged' '$R/tmp/options.out' &&
  grep -qF 'dpkg-reconfigure orlune-student' '$R/tmp/options.out' || { cat '$R/tmp/options.out'; false; }"
check "it does not say that the configuration step takes the saved choice" bash -c "
  ! grep -qiE 'configuration step|takes them' '$R/tmp/options.out' || { cat '$R/tmp/options.out'; false; }"
check "the computer's settings are as they were" cmp "$R/tmp/machine-before.plist" "$R$settings"
# What the message says holds: the configuration step does not take the
# saved choice (2, yes); the computer keeps its values (1, true).
check "a reconfiguration afterwards keeps the computer's values, not the saved choice" bash -c "
  chroot '$R' dpkg-reconfigure -f noninteractive orlune-student > '$R/tmp/options-reconfigure.log' 2>&1 &&
  test \"\$(chroot '$R' orlune-student-options --print | paste -sd ' ')\" = 'StartupType=1 AllowOpenEnrollment=true'"
check "orlune-student-options --print prints the computer's values" \
  test "$(in_root orlune-student-options --print | paste -sd ' ')" = "StartupType=1 AllowOpenEnrollment=true"

step "machine files that are no plain settings file"
# Each is put in the machine file's place and the package reconfigured: a
# symbolic link (the file kept elsewhere) and a FIFO are left as they are,
# and the terminal says so; a file nested 65,000 arrays deep is kept as
# .unreadable and replaced; open enrolment written as the number 1 is read
# as the student application reads it, on.
cp -a "$R/etc/orlune" "$R/tmp/orlune-before-forms"
reconfigure_logged() {  # <log>
  in_root timeout 300 dpkg-reconfigure -f noninteractive orlune-student > "$R/tmp/$1" 2>&1 \
    || { cat "$R/tmp/$1"; return 1; }
}
told() {  # <log> <text>
  grep -qF "$2" "$R/tmp/$1" || { echo "the terminal was not told '$2':"; cat "$R/tmp/$1"; return 1; }
}
put_machine_file true
mkdir -p "$R/srv/cfg"
mv "$R$settings" "$R/srv/cfg/orlune.plist"
cp "$R/srv/cfg/orlune.plist" "$R/tmp/linked-before.plist"
ln -s /srv/cfg/orlune.plist "$R$settings"
set_answers false
check "a reconfiguration with the machine file a symbolic link runs" reconfigure_logged forms-link.log
check "the link stays, leading where it led" test "$(readlink "$R$settings")" = /srv/cfg/orlune.plist
check "the file it leads to is unchanged" cmp "$R/tmp/linked-before.plist" "$R/srv/cfg/orlune.plist"
check "the terminal is told that the link is left as it is" \
  told forms-link.log "The machine settings file $settings is a symbolic link to /srv/cfg/orlune.plist"
rm -rf "$R/srv/cfg"

put_machine_file none
mkdir -p "$R/etc/orlune"
mkfifo "$R$settings"
check "a reconfiguration with a FIFO in the machine file's place runs without waiting" reconfigure_logged forms-fifo.log
check "the FIFO stays" test -p "$R$settings"
check "the terminal is told that it is left as it is" told forms-fifo.log "is not a regular file (a FIFO)"
# An upgrade's questions are asked while the older version is still
# installed: its options step, standing in here, opens the path and waits.
mv "$R/usr/bin/orlune-student-options" "$R/tmp/orlune-student-options.kept"
printf '%s\n' '#!/bin/sh' "cat $settings > /dev/null" 'echo StartupType=2' > "$R/usr/bin/orlune-student-options"
chmod 755 "$R/usr/bin/orlune-student-options"
check "the questions' script with an older options step that waits on the FIFO ends at once" \
  bash -c "timeout 60 chroot '$R' env DEBIAN_FRONTEND=noninteractive /usr/share/debconf/frontend \
    /var/lib/dpkg/info/orlune-student.config configure 0.1 < /dev/null > '$R/tmp/forms-fifo-config.log' 2>&1 \
    || { cat '$R/tmp/forms-fifo-config.log'; false; }"
mv "$R/tmp/orlune-student-options.kept" "$R/usr/bin/orlune-student-options"

put_machine_file none
mkdir -p "$R/etc/orlune"
/usr/bin/python3 - "$R$settings" <<'EOF'
import sys
head = '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n'
keys = '<key>StartupType</key><integer>2</integer><key>AllowOpenEnrollment</key><true/><key>Extra</key>'
open(sys.argv[1], 'w').write(head + keys + '<array>' * 65000 + '</array>' * 65000 + '\n</dict>\n</plist>\n')
EOF
cp "$R$settings" "$R/tmp/machine-put.plist"
set_answers false
check "a reconfiguration with 65,000 nested arrays in the machine file runs" reconfigure_logged forms-deep.log
check "that file is kept as it was" cmp "$R/tmp/machine-put.plist" "$R$settings.unreadable"
check "the terminal is told" told forms-deep.log "The machine settings file $settings cannot be read wholly"
check "the answers are written in its place" settings_hold "d.get('StartupType') == 2 and d.get('AllowOpenEnrollment') is False"

put_machine_file none
mkdir -p "$R/etc/orlune"
printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<plist version="1.0">' '<dict>' \
  '<key>AllowOpenEnrollment</key><integer>1</integer><key>StartupType</key><integer>1</integer>' \
  '</dict>' '</plist>' > "$R$settings"
check "a reconfiguration with open enrolment as the number 1 runs" reconfigure_logged forms-number.log
check "open enrolment stays on, and no copy is kept" bash -c "
  ! ls '$R$settings'.unreadable* > /dev/null 2>&1 &&
  test \"\$(chroot '$R' orlune-student-options --print | paste -sd ' ')\" = 'StartupType=1 AllowOpenEnrollment=true'"
rm -rf "$R/etc/orlune"
cp -a "$R/tmp/orlune-before-forms" "$R/etc/orlune"

step "what the services need, installed without recommended packages"
check "the system bus (dbus)" test -x "$R/usr/bin/dbus-daemon" -a -f "$R/usr/share/dbus-1/system.conf"
check "logind's session registration (libpam-systemd)" \
  bash -c "ls '$R'/usr/lib/*/security/pam_systemd.so > /dev/null 2>&1"
check "the user's session bus (dbus-user-session)" test -f "$R/usr/lib/systemd/user/dbus.socket"
check "polkit's daemon (polkitd)" test -x "$R/usr/lib/polkit-1/polkitd"
