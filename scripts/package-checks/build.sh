# shellcheck shell=bash
# Checks of the package build itself, sourced by scripts/test-package once
# dpkg-buildpackage has built the packages in $work/src (a copy of the tree
# at $root): what the build leaves in the tree, the packages each needs,
# that a build names its compiler cache and that no analytics property is
# built in unless the builder names one.

# A package build leaves no file that git would show as new: every file the
# copy holds now was copied from the tree, or is one .gitignore ignores.
build_left_nothing_new() {
  local left
  left=$(comm -13 <(cd "$root" && git ls-files --cached --others --exclude-standard | sort) \
    <(cd "$work/src" && find . -type f -printf '%P\n' | sort) \
    | { git -C "$root" check-ignore --no-index --stdin -v -n || true; } | sed -n 's/^::\t//p')
  [ -z "$left" ] || { echo "new after the build, not ignored:"; echo "$left"; return 1; }
}
check "a package build leaves no new file git would show" build_left_nothing_new

# The README builds the packages after installing ORLUNE_BUILD_PACKAGES:
# dpkg-buildpackage wants build-essential besides every Build-Depends.
build_list_complete() {
  local pkg missing=0
  for pkg in build-essential $(orlune_control_build_depends "$root/debian/control"); do
    if ! printf '%s\n' "${ORLUNE_BUILD_PACKAGES[@]}" | grep -qx -- "$pkg"; then
      echo "ORLUNE_BUILD_PACKAGES lacks $pkg"; missing=1
    fi
  done
  return $missing
}
check "the README's package list holds build-essential and every build dependency" build_list_complete

# What each package cannot work without is a dependency; the Avahi daemon
# (the teacher's network browser, the student computer found by it), which
# each can do without, is recommended.
names_in() {  # <deb> <field>: the package names of a relation field, one a line
  dpkg-deb -f "$1" "$2" | tr ',|' '\n\n' | sed -e 's/(.*//' -e 's/[[:space:]]//g' -e '/^$/d'
}
relation_holds() {  # <deb> <field> <package...>
  local deb=$1 field=$2 pkg ok=0; shift 2
  for pkg in "$@"; do
    names_in "$deb" "$field" | grep -qx -- "$pkg" || { echo "$(basename "$deb"): $field lacks $pkg"; ok=1; }
  done
  return $ok
}
check "orlune-student depends on the system bus, logind, a user session bus and polkit's daemon" \
  relation_holds "$student_deb" Depends dbus-system-bus libpam-systemd dbus-user-session polkitd
check "orlune-teacher recommends the Avahi daemon for its network browser" \
  relation_holds "$teacher_deb" Recommends avahi-daemon
check "orlune-student recommends the Avahi daemon, which announces it to the teachers' network browsers" \
  relation_holds "$student_deb" Recommends avahi-daemon
# Debian's avahi-daemon runs chrooted into /etc/avahi: the workstation
# record is a file of its own in the services folder there, no link out of
# it, and a configuration file, so that one an administrator deleted stays
# deleted.
record_shipped() {
  local record=etc/avahi/services/orlune-student.service dir ok=0
  dir=$(mktemp -d)
  dpkg-deb -x "$student_deb" "$dir"
  if [ -L "$dir/$record" ] || ! cmp -s "$dir/$record" "$root/OrluneStudent/data/avahi/orlune-student.service"; then
    echo "/$record is not the tree's record as a file of its own: $(ls -l "$dir/$record" 2>&1)"; ok=1
  fi
  dpkg-deb --info "$student_deb" conffiles 2> /dev/null | grep -qx "/$record" \
    || { echo "/$record is not a configuration file of the package"; ok=1; }
  rm -rf "$dir"
  return $ok
}
check "orlune-student ships its workstation record as a configuration file in Avahi's services folder" record_shipped

# debhelper runs the build with a HOME of its own: the rules name the
# compiler cache from the builder's.
rules_ccache_dir() {
  (cd "$work/src" && env -u CCACHE_DIR HOME=/builder-home make --no-print-directory -s -f debian/rules \
    --eval 'orlune-show-ccache-dir: ; @echo "$$CCACHE_DIR"' orlune-show-ccache-dir)
}
check "debian/rules names the compiler cache in the builder's home" \
  test "$(rules_ccache_dir)" = /builder-home/.cache/orlune-ccache

# Analytics go nowhere unless the build names a property; this one names none.
no_property_built_in() {
  local program found=0
  for program in usr/bin/orlune-student usr/bin/orlune-teacher; do
    if grep -aqE 'UA-[0-9]+-[0-9]+' "$work/src/debian/tmp/$program"; then
      echo "/$program holds an analytics property: $(grep -aoE 'UA-[0-9]+-[0-9]+' "$work/src/debian/tmp/$program" | sort -u | paste -sd ' ')"
      found=1
    fi
  done
  return $found
}
check "a build that names no analytics property builds none into the applications" no_property_built_in
