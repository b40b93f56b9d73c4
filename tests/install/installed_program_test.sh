#!/usr/bin/env bash
# The installation as a user gets it. `cmake --install` puts everything into a fresh prefix; then,
# in a mount namespace of the test's own where an empty tmpfs covers the build tree and the source
# tree, the installed programs run from another folder (the data folder): quillon-dbinit creates
# a SQLite database through a data source the test defines, and the program and a news viewer
# start, open their pictures and pages from the prefix, and quit cleanly on SIGTERM. strace shows
# which files they opened. The Debian package, made by scripts/package with no locale set, holds
# the same files, the workstation's settings file as a conffile and the documents a package
# carries, depends on what they need, and passes lintian without an error and without the tags
# of a package built or stripped otherwise than Debian's own. Installed into a scratch root
# (dpkg --root), it makes the cashiers' group, the settings file and the database's folder; a
# user outside the group is told why nothing starts, on SQLite and on the test run's PostgreSQL
# server; a user in it reaches both by the README's data source, with the password written as
# administrators write it and no ODBC driver registered for PostgreSQL, quillon-render's print job
# too; removing and purging it leave only what the README names. Two packages of this build, made
# as from two commits of a scratch clone of the source tree, carry rising versions; with apt, into
# another scratch root, the second upgrades the first, its programs and maintainer scripts in
# place, and gives the group a SQLite database one cashier made -rw-r--r--, so that a second
# cashier saves.
#   installed_program_test.sh BUILD_DIR SOURCE_DIR ODBC_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
odbc=$3
failures=0
fail() {
  printf 'FAILED: %s\n' "$*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d /tmp/quillon-installed.XXXXXX)
# QUILLON_KEEP_INSTALLED=1 keeps the folder (prefix, traces, output) to look into.
if [ -n "${QUILLON_KEEP_INSTALLED:-}" ]; then
  echo "keeping $work" >&2
else
  trap 'rm -rf "$work"' EXIT
fi
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; exit 1; }

# --- What goes where. ---
for program in quillon quillon-dbinit quillon-render zixun zixunright; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
done
[ ! -e "$prefix/bin/quillon-icons" ] || fail "the build's icon tool was installed"
libdir=$(dirname "$(find "$prefix" -name libplatform.so -print -quit)")
[ "$(basename "$libdir")" = quillon ] || fail "the private libraries are not in a folder of their own: $libdir"
for lib in platform_base dataview platform interface zentor; do
  [ -f "$libdir/lib$lib.so" ] || fail "lib$lib.so is not installed"
done
share=$prefix/share/quillon
for program in quillon quillon-dbinit quillon-render zixun zixunright; do
  page=$prefix/share/man/man1/$program.1.gz
  if [ -f "$page" ]; then
    zcat "$page" | grep -q "^\.TH ${program^^} \"1\"" || fail "the manual page of $program is no section 1 page"
    # The programs that read the installation settings name their files.
    case $program in
      quillon | quillon-dbinit | quillon-render)
        for named in /etc/xdg/quillon/quillon.ini XDG_CONFIG_DIRS '~/.config/quillon/quillon.ini' '[Printer]' QUILLON_SETTINGS; do
          zcat "$page" | grep -qF -- "$named" || fail "the manual page of $program does not name $named"
        done ;;
    esac
  else
    fail "$program has no manual page"
  fi
done
for file in copyright changelog.gz; do
  [ -f "$prefix/share/doc/quillon/$file" ] || fail "share/doc/quillon/$file is not installed"
done
# dpkg wants the changelog compressed at the highest level, without a name or a time in the
# header (gzip -9n): the flags byte (3) names no file, the time (4-7) is zero, and XFL (8) is 2.
# shellcheck disable=SC2207
header=($(od -An -tu1 -N9 "$prefix/share/doc/quillon/changelog.gz"))
[ "${header[3]}" = 0 ] && [ "${header[4]}${header[5]}${header[6]}${header[7]}" = 0000 ] && [ "${header[8]}" = 2 ] ||
  fail "the changelog is not compressed as gzip -9n does: ${header[*]}"
zcat "$prefix/share/doc/quillon/changelog.gz" | head -n 1 | grep -q '^quillon (' ||
  fail "the changelog does not begin with the package's entry"
for file in db/schema.sql db/seed.sql db/views.sql db/demo.sql html/title.html html/bottom.html html/help.html \
  images/xtdl.bmp images/bback2.bmp images/Quillon.ico images/login.jpg resource/zixun.bmp resource/min.bmp; do
  [ -f "$share/$file" ] || fail "share/quillon/$file is not installed"
done
[ ! -e "$share/images/resource" ] || fail "the pop-ups' pictures are installed twice"
desktop=$prefix/share/applications/quillon.desktop
[ -f "$desktop" ] || fail "the desktop entry is not installed"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
fi
grep -qx 'Icon=quillon' "$desktop" || fail "the desktop entry names another icon"
for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/quillon.png
  if [ ! -f "$icon" ]; then
    fail "no ${size}x${size} icon"
    continue
  fi
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  # shellcheck disable=SC2207
  header=($(od -An -tu1 -N24 "$icon"))
  width=$(( (header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19] ))
  height=$(( (header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23] ))
  [ "${header[1]}${header[2]}${header[3]}" = 807871 ] || fail "the ${size}x${size} icon is no PNG"
  [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "the ${size}x${size} icon is ${width}x${height}"
done
for program in quillon quillon-dbinit zixun; do
  runpath=$(readelf -d "$prefix/bin/$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  case $runpath in
    '$ORIGIN/'*) ;;
    *) fail "bin/$program finds its libraries through '$runpath'" ;;
  esac
done

# --- The Debian package: the same files under /usr, and every package they need at run time. ---
# As the README has it made, by a caller without a locale (a bare machine, cron, env -i): some
# pictures have Chinese names.
env -u LANG -u LC_ALL -u LC_CTYPE -u LANGUAGE bash "$source/scripts/package" "$build" "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
deb=$(find "$work/package" -maxdepth 1 -name 'quillon_*.deb' -print -quit)
[ -n "$deb" ] || { cat "$work/cpack.log" >&2; exit 1; }
# Its version is the project's followed by the tree's commit count, and by the time it was made
# when the tree has changes not committed (resources/package/version.cmake).
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
version=$(dpkg-deb -f "$deb" Version)
[[ $version =~ ^${project_version//./\\.}\.[0-9]+(\+[0-9]{14})?$ ]] || fail "the package has version $version"
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "quillon_${version}_${arch}.deb" ] || fail "the package is named $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Package)" = quillon ] || fail "the package is called $(dpkg-deb -f "$deb" Package)"
# Its changelog opens with its own entry, compressed as the other.
packaged_changelog() { dpkg-deb --fsys-tarfile "$1" | tar -xO ./usr/share/doc/quillon/changelog.gz; }
[ "$(packaged_changelog "$deb" | zcat | head -n 1)" = "quillon ($version) unstable; urgency=medium" ] ||
  fail "the package's changelog opens with: $(packaged_changelog "$deb" | zcat | head -n 1)"
# shellcheck disable=SC2207
header=($(packaged_changelog "$deb" | od -An -tu1 -N9))
[ "${header[3]}" = 0 ] && [ "${header[4]}${header[5]}${header[6]}${header[7]}" = 0000 ] && [ "${header[8]}" = 2 ] ||
  fail "the package's changelog is not compressed as gzip -9n does: ${header[*]}"
# Every file belongs to root, under /usr but for the workstation's settings file, a conffile.
strays=$(dpkg-deb -c "$deb" | awk '$2 != "root/root" || ($6 != "./" && $6 !~ /^\.\/usr\// && $6 !~ /^\.\/etc\/(xdg\/(quillon\/(quillon\.ini)?)?)?$/)' | head -n 5)
[ -z "$strays" ] || fail "the package holds files of another owner or outside /usr: $strays"
dpkg-deb -e "$deb" "$work/control"
[ "$(cat "$work/control/conffiles" 2>/dev/null)" = /etc/xdg/quillon/quillon.ini ] ||
  fail "the package's conffiles are: $(cat "$work/control/conffiles" 2>/dev/null)"
! grep -l ldconfig "$work/control"/* >/dev/null || fail "the maintainer scripts call ldconfig: $(grep -l ldconfig "$work/control"/*)"
# The same files as `cmake --install` puts into a prefix.
dpkg-deb -x "$deb" "$work/unpacked"
listing() { (cd "$1" && find . \( -type f -o -type l \) -print | LC_ALL=C sort); }
difference=$(diff <(listing "$prefix") <(listing "$work/unpacked/usr" | grep -vx './share/lintian/overrides/quillon') | head -n 10) ||
  fail "the package's files differ from the installation's: $difference"
# Its dependencies, alternatives split: each a package name.
depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/([^)]*)//; s/^ *//; s/ *$//' | sort -u)
needs() { grep -qx "$1" <<<"$depends"; }
# What the programs open without linking it: the ODBC drivers and the driver manager's
# configuration, the web engine's helper process, the toolkit's Chinese texts, the CJK faces that
# stand in for 宋体 and 黑体, and the printing tools the README has the user run.
for package in odbcinst libsqliteodbc odbc-postgresql libqt6webenginecore6-bin qt6-translations-l10n \
  fonts-arphic-uming fonts-noto-cjk cups-client; do
  needs "$package" || fail "the package does not depend on $package"
done
# Every library a packaged program or library links, found where this machine has it: its package
# is a dependency (dpkg-shlibdeps computed them).
while read -r elf; do
  resolved=$(LD_LIBRARY_PATH= ldd "$elf" 2>/dev/null || true)
  for soname in $(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    [ -e "$work/unpacked/usr/lib/quillon/$soname" ] && continue
    # "libx.so.1 => /path (address)", or the loader's own "/path/ld-linux….so.2 (address)".
    path=$(awk -v so="$soname" '($1 == so && $2 == "=>") {print $3} (substr($1, length($1) - length(so)) == "/" so) {print $1}' <<<"$resolved" | head -n 1)
    [ -n "$path" ] || { fail "${elf#"$work"/unpacked} links $soname, which is not found"; continue; }
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null || true)
    owner=${owner%%:*}
    [ -n "$owner" ] || continue
    needs "$owner" || fail "${elf#"$work"/unpacked} links $soname of $owner, which the package does not depend on"
  done
done < <(find "$work/unpacked/usr/bin" "$work/unpacked/usr/lib/quillon" -type f)
if grep -q -- '-dev$' <<<"$depends"; then
  fail "the package depends on a development package: $(grep -- '-dev$' <<<"$depends" | tr '\n' ' ')"
fi
# A name and an address on a host with a domain: mail to the maintainer goes somewhere.
maintainer_form='^[^<]+ <[^@ ]+@[^@ ]+\.[a-z]+>$'
[[ "$(dpkg-deb -f "$deb" Maintainer)" =~ $maintainer_form ]] ||
  fail "the package's maintainer is $(dpkg-deb -f "$deb" Maintainer)"
# What Debian's own checker says of it: no error (warnings and notes are its advice), and none
# of what a package built and stripped as Debian builds and strips its own never shows.
if command -v lintian >/dev/null; then
  # 1: it found errors; anything else but 0: it could not look.
  status=0
  lintian -I --allow-root --fail-on error "$deb" >"$work/lintian.out" 2>&1 || status=$?
  case $status in
    0) ;;
    1) fail "lintian reports errors: $(grep '^E: ' "$work/lintian.out" | head -n 10)" ;;
    *) fail "lintian did not run: $(head -n 5 "$work/lintian.out")" ;;
  esac
  tags=$(grep -E ': (hardening-no-[a-z-]+|binary-has-unneeded-section|package-contains-documentation-outside-usr-share-doc|maintscript-calls-ldconfig|non-standard-file-perm|non-standard-dir-perm|maintainer-script-[a-z-]+|command-in-maintainer-script[a-z-]*)( |$)' "$work/lintian.out" | head -n 10 || true)
  [ -z "$tags" ] || fail "lintian says: $tags"
else
  fail "lintian is not installed (Debian package lintian)"
fi

# --- Each package of a changed tree installs over the last. ---
# Two packages of this build, made as from two commits of a scratch clone of the source tree: in a
# mount namespace of their own the clone stands where the build's source tree was (the build
# itself in its place when it lies inside), so cpack takes the version, the maintainer scripts and
# the delivered files from the clone, and the programs from this build. The second commit changes
# a maintainer script. Both are installed with apt into a scratch root further on.
clone=$work/clone
deb_first= deb_second=
source_version() { cmake -DSOURCE_DIR="$1" -DPROJECT_VERSION="$project_version" -P "$clone/resources/package/version.cmake"; }
package_clone() {
  local out=$1 keep=$work/build-kept inner=
  mkdir -p "$out" "$keep"
  case $build/ in
    "$source"/*) inner=${build#"$source"/}; mkdir -p "$clone/$inner" ;;
  esac
  unshare "${as_root[@]}" --mount --propagation private bash -c '
    set -e
    mount --bind "$1" "$5"
    mount --bind "$3" "$2"
    [ -z "$4" ] || mount --bind "$5" "$2/$4"
    LC_ALL=C.UTF-8 cpack --config "$6/CPackConfig.cmake" -G DEB -B "$7"
  ' package "$build" "$source" "$clone" "$inner" "$keep" "$build" "$out" >"$out/cpack.log" 2>&1 ||
    { fail "no package from the scratch clone: $(tail -n 5 "$out/cpack.log")"; return 1; }
  packaged=$(find "$out" -maxdepth 1 -name 'quillon_*.deb' -print -quit)
  [ -n "$packaged" ] || { fail "cpack made no package of the scratch clone: $(tail -n 5 "$out/cpack.log")"; return 1; }
}
# The test runs as root; anyone else maps themselves to root in a user namespace for the mounts.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(--map-root-user)
if ! git -c safe.directory='*' clone -q "$source" "$clone" 2>"$work/clone.out"; then
  fail "the source tree cannot be cloned for the upgrade: $(cat "$work/clone.out")"
elif package_clone "$work/first"; then
  deb_first=$packaged
  first=$(dpkg-deb -f "$deb_first" Version)
  printf '# The second build.\n' >>"$clone/resources/package/postinst"
  git -C "$clone" -c user.name=Tester -c user.email=tester@quillon.example.org commit -q -a -m "A second build" ||
    fail "the scratch clone took no commit"
  package_clone "$work/second" && deb_second=$packaged
  second=$(dpkg-deb -f "$deb_second" Version 2>/dev/null || true)
  dpkg --compare-versions "$second" gt "$first" || fail "the second build's version $second is not above the first's $first"
  if [ "$(git -C "$clone" rev-parse --is-shallow-repository)" = false ]; then
    count=$(git -C "$clone" rev-list --count HEAD)
    [ "$first" = "$project_version.$((count - 1))" ] && [ "$second" = "$project_version.$count" ] ||
      fail "the builds of commits $((count - 1)) and $count have versions $first and $second"
  fi
  # A change not committed yet: above the last commit's build, below the next commit's.
  printf '# not committed\n' >>"$clone/README.md"
  changed=$(source_version "$clone")
  dpkg --compare-versions "$changed" gt "$second" || fail "a changed tree's version $changed is not above $second"
  if [ -n "${count:-}" ]; then
    dpkg --compare-versions "$changed" lt "$project_version.$((count + 1))" ||
      fail "a changed tree's version $changed is above the next commit's"
  fi
  # A tree without its history: the project's version, 0 and the time.
  mkdir -p "$work/exported"
  [[ $(source_version "$work/exported") =~ ^${project_version//./\\.}\.0\+[0-9]{14}$ ]] ||
    fail "a tree without history has version $(source_version "$work/exported")"
fi

# The test run's PostgreSQL server, for the package installed into the scratch root: a database
# of its own there, and the port the README's data source names.
pg_port= pg_database= pg_role= hba=
pg() { psql -X -q -t -A -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$pg_port" -U quillon -d postgres "$@"; }
pg_cleanup() {
  if [ -n "$hba" ]; then
    cat "$work/pg_hba.conf" >"$hba"
    pg -c 'select pg_reload_conf()' >/dev/null 2>&1 || true
  fi
  [ -z "$pg_database" ] || dropdb -h 127.0.0.1 -p "$pg_port" -U quillon --if-exists "$pg_database" 2>/dev/null || true
  [ -z "$pg_role" ] || pg -c "drop role if exists $pg_role" >/dev/null 2>&1 || true
}
if [ -n "${QUILLON_TEST_PG:-}" ]; then
  pg_port=$(sed -n 's/.*[Pp]ort=\([0-9]*\).*/\1/p' <<<"$QUILLON_TEST_PG")
  pg_database=installed_$$ pg_role=installed_$$
  trap 'pg_cleanup; [ -n "${QUILLON_KEEP_INSTALLED:-}" ] || rm -rf "$work"' EXIT
  # The workstation's user logs in with its password, as on the README's server; the test server
  # trusts everyone else, so a rule for this user alone goes first in its pg_hba.conf, and goes
  # again at the end.
  if pg -c "create role $pg_role login password 'Kassa-2026'" 2>"$work/createdb.out" &&
    createdb -h 127.0.0.1 -p "$pg_port" -U quillon -O "$pg_role" "$pg_database" 2>"$work/createdb.out" &&
    file=$(pg -c 'show hba_file' 2>"$work/createdb.out") && cp "$file" "$work/pg_hba.conf" && hba=$file &&
    { printf 'host all %s 127.0.0.1/32 scram-sha-256\n' "$pg_role"; cat "$work/pg_hba.conf"; } >"$hba" &&
    [ "$(pg -c 'select pg_reload_conf()' 2>"$work/createdb.out")" = t ]; then
    :
  else
    fail "the test server refused a database and a user for the package: $(cat "$work/createdb.out")"
    pg_database=
  fi
elif [ "${QUILLON_REQUIRE_PG:-}" = 1 ]; then
  fail "QUILLON_TEST_PG is not set, but the PostgreSQL checks are required"
else
  echo "no PostgreSQL server (QUILLON_TEST_PG): the installed package is not connected to one" >&2
fi

# --- The installed programs, with the build and source trees out of reach. ---
mkdir -p "$work/data" "$work/odbc" "$work/home" "$work/runtime" "$work/elsewhere"
chmod 700 "$work/runtime"
cp "$odbc/odbcinst.ini" "$work/odbc/odbcinst.ini"
cat >"$work/odbc/odbc.ini" <<INI
[Quillon]
Driver=SQLite3
Database=$work/data/quillon.db
INI
# A [Printer] block pasted into the data folder, where it is not read: the program says so.
printf '[Option]\r\nbs=MZ\r\n[Printer]\r\nQueue=receipts\r\n' >"$work/data/Quillon.ini"
# A page of the data folder's own is shown instead of the delivered one.
mkdir -p "$work/data/html"
printf '<html><body>own bottom page</body></html>\n' >"$work/data/html/bottom.html"
: >"$work/settings.ini"
# A sanitized build reads its leak suppressions from the source tree, which is about to vanish.
if [[ ${LSAN_OPTIONS:-} =~ suppressions=([^:]*) ]]; then
  cp "${BASH_REMATCH[1]}" "$work/lsan.supp"
  LSAN_OPTIONS=${LSAN_OPTIONS/${BASH_REMATCH[1]}/$work/lsan.supp}
fi
touch "$work/installed"

cat >"$work/inside.sh" <<'INSIDE'
set -Eeuo pipefail
# A step that fails unexpectedly ends the checks here: say which.
trap 'echo "FAILED: inside.sh line $LINENO: $BASH_COMMAND" >&2' ERR
failures=0
fail() {
  printf 'FAILED: %s\n' "$*" >&2
  failures=$((failures + 1))
}
# The build tree may lie inside the source tree: cover it first.
mount -t tmpfs -o size=1m,mode=755 quillon-out-of-reach "$build"
[ "$build" = "$source" ] || mount -t tmpfs -o size=1m,mode=755 quillon-out-of-reach "$source"
if [ -e "$build/CMakeCache.txt" ] || [ -e "$source/CMakeLists.txt" ]; then
  echo "the build or source tree is still in reach" >&2
  exit 1
fi

# What every program sees: no display, nothing of the test run's environment. The data sources
# and drivers are those of $odbc_folder, the workstation's settings under $config_dirs (the
# machine's own when unset).
odbc_folder=$work/odbc config_dirs=
run() {
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
    ODBCSYSINI="$odbc_folder" QUILLON_SETTINGS="$work/settings.ini" ${config_dirs:+XDG_CONFIG_DIRS="$config_dirs"} \
    ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
    ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} "$@"
}

cd "$work/elsewhere"
for program in quillon quillon-dbinit quillon-render zixun zixunright; do
  run "$prefix/bin/$program" --version >version.out 2>&1 || fail "$program --version failed: $(cat version.out)"
  grep -q "^$program [0-9]" version.out || fail "$program --version said: $(cat version.out)"
  run "$prefix/bin/$program" --help >help.out 2>&1 || fail "$program --help failed: $(cat help.out)"
  grep -q "^Usage: .*$program" help.out || fail "$program --help said: $(cat help.out)"
done

# The package installed into a scratch root with dpkg, as apt installs it: the root holds the
# accounts of a fresh Debian system (base-passwd's), its maintainer scripts run outside it
# (there is no shell in it) and work on it through DPKG_ROOT. It makes the cashiers' group, the
# workstation's settings file and the database's folder; a user outside the group is told why
# the programs do not start, on either engine; a user in it reaches the database with the
# password written as administrators write it. Removing it keeps the settings; purging it
# leaves only the receipts' database and its group, which the README's lines then remove.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers" "$root/etc"
: >"$root/var/lib/dpkg/status"
cp /usr/share/base-passwd/group.master "$root/etc/group"
cp /usr/share/base-passwd/passwd.master "$root/etc/passwd"
dpkg_root() {
  dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless --log=/dev/null "$@" >"$work/dpkg.out" 2>&1
}
mode_of() { stat -c '%u:%g %a' "$1" 2>/dev/null || echo missing; }
group_id() { sed -n 's/^quillon:[^:]*:\([0-9][0-9]*\):.*/\1/p' "$root/etc/group"; }
# What the scratch root holds besides dpkg's own records and the accounts it started with.
left_in_root() {
  find "$root" -mindepth 1 -path "$root/var/lib/dpkg" -prune -o \( -path "$root/var" -o -path "$root/var/lib" -o -path "$root/etc" \
    -o -path "$root/etc/group" -o -path "$root/etc/group-" -o -path "$root/etc/passwd" \) -o -print | LC_ALL=C sort
}
# An unprivileged user (nobody's ids), in the group quillon (its number given) or in none, with
# a home and a data folder of its own and the scratch root's data sources and settings.
user=$work/user
mkdir -p "$user/data" "$user/runtime"
chown -R 65534:65534 "$user"
chmod 700 "$user/runtime"
chmod 711 "$work"
as_user() {
  local groups=(--clear-groups)
  [ -z "$1" ] || groups=(--groups="$1")
  shift
  setpriv --reuid=65534 --regid=65534 "${groups[@]}" --inh-caps=-all \
    env -i -C "$user/data" PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME="$user" XDG_RUNTIME_DIR="$user/runtime" \
    ODBCSYSINI="$root/etc" XDG_CONFIG_DIRS="$root/etc/xdg" "$@"
}
# The README's data source for each engine, in the scratch root's /etc/odbc.ini, with only the
# driver apt brings for the package's "libsqliteodbc | odbc-postgresql" registered: SQLite's.
sqlite_driver=$(sed -n 's/^Driver *= *//p' "$work/odbc/odbcinst.ini" | grep -m 1 sqlite3odbc || true)
define_source() {
  case $1 in
    sqlite) printf '[Quillon]\nDriver=SQLite3\nDatabase=/var/lib/quillon/quillon.db\n' ;;
    postgresql) printf '[Quillon]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%s\nDatabase=%s\nUsername=%s\n' \
      "$pg_port" "$pg_database" "$pg_role" ;;
  esac | sed "s|=/var/lib|=$root/var/lib|" >"$root/etc/odbc.ini"
}
# The README's lines for a workstation done with for good, in the scratch root: they must work
# whether the package is purged yet or not, and when run again.
readme_removal() {
  local out=$work/removal.out
  # getent asks the host's accounts; the scratch root's are its own file.
  { rm -rf "$root/var/lib/quillon" && if grep -q '^quillon:' "$root/etc/group"; then groupdel --prefix "$root" quillon; fi; } \
    >"$out" 2>&1 || fail "the README's removal lines failed: $(cat "$out")"
  [ -s "$out" ] && fail "the README's removal lines said: $(cat "$out")"
  rm -f "$out"
}
engines=(sqlite)
[ -z "$pg_database" ] || engines+=(postgresql)

if dpkg_root --install "$deb"; then
  gid=$(group_id)
  if [ -z "$gid" ]; then
    fail "the package made no group quillon: $(cat "$work/dpkg.out")"
    gid=0
  elif [ "$gid" -ge 1000 ]; then
    fail "the group quillon has the user-range number $gid, not a system group's"
  fi
  settings=$root/etc/xdg/quillon/quillon.ini
  [ "$(mode_of "$settings")" = "0:$gid 640" ] || fail "the settings file is $(mode_of "$settings"), not root:quillon 640"
  [ "$(mode_of "$root/var/lib/quillon")" = "0:$gid 2770" ] || fail "/var/lib/quillon is $(mode_of "$root/var/lib/quillon"), not root:quillon 2770"
  dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Conffiles}\n' quillon | grep -q '^ /etc/xdg/quillon/quillon.ini ' ||
    fail "the settings file is no conffile"
  # It sets nothing, and its section lines are in force: taking the # off a setting sets it.
  set_lines=$(grep -vE '^[[:blank:]]*([#;]|\[|$)' "$settings" || true)
  [ -z "$set_lines" ] || fail "the delivered settings file sets something: $set_lines"
  for section in Printer Database; do
    grep -qx "\[$section\]" "$settings" || fail "the delivered settings file has no [$section] in force"
  done
  for program in quillon quillon-dbinit quillon-render zixun zixunright; do
    run "$root/usr/bin/$program" --version >version.out 2>&1 || fail "the packaged $program --version failed: $(cat version.out)"
    grep -q "^$program [0-9]" version.out || fail "the packaged $program --version said: $(cat version.out)"
  done
  rm -f version.out
  printf '[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%s\nSetup=%s\n' "$sqlite_driver" "$sqlite_driver" >"$root/etc/odbcinst.ini"
  # As administrators write it: blanks around "=" and one after the password.
  printf '# the server\x27s password\n[Database]\nPassword = Kassa-2026 \n' >>"$settings"

  outside="无法读取本工作站的设置文件 /etc/xdg/quillon/quillon.ini"
  for engine in "${engines[@]}"; do
    define_source "$engine"
    # Outside the group: quillon-dbinit and the program name the file and what to do.
    as_user "" "$root/usr/bin/quillon-dbinit" --connect DSN=Quillon --if-missing >"$work/dbinit.out" 2>&1 && status=0 || status=$?
    [ "$status" != 0 ] || fail "quillon-dbinit ran for a user outside the group on $engine"
    grep -q "^quillon-dbinit: 无法读取本工作站的设置文件 $settings：用户 nobody 没有读取它的权限。请管理员把该用户加入 quillon 组（usermod -a -G quillon nobody），该用户退出并重新登录后再启动本程序。" "$work/dbinit.out" ||
      fail "quillon-dbinit told a user outside the group on $engine: $(cat "$work/dbinit.out")"
    # The program's own process: the shell's, which setpriv and env hand on by exec.
    sh -c 'echo $$ >"$0"; exec "$@"' "$work/outside.pid" setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all \
      env -i -C "$user/data" PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$user" XDG_RUNTIME_DIR="$user/runtime" \
      ODBCSYSINI="$root/etc" XDG_CONFIG_DIRS="$root/etc/xdg" QT_QPA_PLATFORM=offscreen "$root/usr/bin/quillon" >"$work/outside.out" 2>&1 &
    started=$!
    said="^quillon: 无法读取本工作站的设置文件 $settings：用户 nobody 没有读取它的权限。请管理员把该用户加入 quillon 组"
    for ((i = 0; i < 600; i++)); do
      grep -q "$said" "$work/outside.out" && break
      kill -0 "$started" 2>/dev/null || break
      sleep 0.2
    done
    grep -q "$said" "$work/outside.out" ||
      fail "the program did not tell a user outside the group why on $engine: $(head -n 5 "$work/outside.out")"
    # It waits on its message box, shown on no screen; it ends on SIGTERM as on its closing.
    kill -TERM "$started" 2>/dev/null || true
    for ((i = 0; i < 150; i++)); do
      kill -0 "$started" 2>/dev/null || break
      sleep 0.2
    done
    kill -0 "$started" 2>/dev/null && { fail "the program did not end on SIGTERM"; kill -KILL "$started"; }
    wait "$started" 2>/dev/null || true
    if grep -q 'fe_sendauth\|unixODBC' "$work/outside.out"; then
      fail "the program tried the database for a user outside the group on $engine: $(head -n 5 "$work/outside.out")"
    fi
    # In the group: the database is reached, the password read as written.
    if as_user "$gid" "$root/usr/bin/quillon-dbinit" --connect DSN=Quillon --if-missing >"$work/dbinit.out" 2>&1; then
      grep -qx 'quillon-dbinit: database created' "$work/dbinit.out" || fail "quillon-dbinit said on $engine: $(cat "$work/dbinit.out")"
    else
      fail "quillon-dbinit did not reach the $engine database for a user in the group: $(cat "$work/dbinit.out")"
    fi
    # The README's print job of a stored receipt reaches it the same way: this one is not stored.
    as_user "$gid" "$root/usr/bin/quillon-render" --print-job MZ2026121600001 "$user/data/receipt.prn" --connect DSN=Quillon \
      >"$work/render.out" 2>&1 && fail "quillon-render printed a receipt never stored on $engine"
    grep -qx 'quillon-render: no stored receipt has the serial MZ2026121600001' "$work/render.out" ||
      fail "quillon-render did not reach the $engine database for a user in the group: $(cat "$work/render.out")"
  done
  [ -f "$root/var/lib/quillon/quillon.db" ] || fail "a user in the group made no database in /var/lib/quillon"
  if [ -n "$pg_database" ]; then
    # The server asks for the password: a wrong one is refused, so the right one was sent.
    sed -i 's/^Password = .*/Password = wrong/' "$settings"
    as_user "$gid" "$root/usr/bin/quillon-dbinit" --connect DSN=Quillon --if-missing >"$work/dbinit.out" 2>&1 &&
      fail "the PostgreSQL server took a wrong password: $(cat "$work/dbinit.out")"
    as_user "$gid" "$root/usr/bin/quillon-render" --print-job MZ2026121600001 "$user/data/receipt.prn" --connect DSN=Quillon \
      >"$work/render.out" 2>&1 && fail "quillon-render printed a receipt never stored with a wrong password"
    grep -q '^quillon-render: cannot connect to DSN=Quillon;PWD=\*\*\*\*' "$work/render.out" ||
      fail "quillon-render did not send the password it read: $(cat "$work/render.out")"
  fi
  rm -f "$work/dbinit.out" "$work/render.out" "$work/outside.out" "$root/etc/odbc.ini" "$root/etc/odbcinst.ini"

  # Removed, the administrator's settings and the receipts stay; purged, only the receipts.
  printf '[Printer]\nQueue=receipts\n' >>"$settings"
  dpkg_root --remove quillon || fail "dpkg --remove failed: $(cat "$work/dpkg.out")"
  grep -q '^Queue=receipts' "$settings" 2>/dev/null || fail "dpkg --remove took the administrator's settings"
  [ -n "$(group_id)" ] || fail "dpkg --remove took the group"
  dpkg_root --purge quillon || fail "dpkg --purge failed: $(cat "$work/dpkg.out")"
  left=$(left_in_root)
  [ "$left" = "$(printf '%s\n' "$root/var/lib/quillon" "$root/var/lib/quillon/quillon.db")" ] ||
    fail "purging the package left other than the receipts' database: $left"
  [ "$(group_id)" = "$gid" ] || fail "purging the package took the group that owns the receipts' database"
  readme_removal
  left=$(left_in_root)
  [ -z "$left" ] || fail "the README's removal lines left behind: $left"
  cmp -s "$root/etc/group" /usr/share/base-passwd/group.master || fail "the accounts differ after removal: $(diff "$root/etc/group" /usr/share/base-passwd/group.master)"

  # A workstation whose database is elsewhere (PostgreSQL), its settings file given to root alone
  # by dpkg-statoverride: the package leaves the override as registered; purged, only the group
  # is left (files it owns may live elsewhere), which the README's lines then remove, as they do
  # when run a second time.
  dpkg-statoverride --root "$root" --add root root 600 /etc/xdg/quillon/quillon.ini || fail "dpkg-statoverride --add failed"
  if dpkg_root --install "$deb"; then
    [ "$(mode_of "$settings")" = "0:0 600" ] || fail "the package did not honour the registered override: the settings file is $(mode_of "$settings")"
    dpkg-statoverride --root "$root" --remove /etc/xdg/quillon/quillon.ini || fail "dpkg-statoverride --remove failed"
    dpkg_root --purge quillon || fail "purging the package again failed: $(cat "$work/dpkg.out")"
    left=$(left_in_root)
    [ -z "$left" ] || fail "purging a package that kept no database left behind: $left"
    [ -n "$(group_id)" ] || fail "purging a package that kept no database took its system group"
    readme_removal
    readme_removal
    cmp -s "$root/etc/group" /usr/share/base-passwd/group.master || fail "the README's removal lines left the group: $(diff "$root/etc/group" /usr/share/base-passwd/group.master)"
  else
    fail "installing the package again failed: $(cat "$work/dpkg.out")"
  fi
else
  fail "dpkg --install failed: $(cat "$work/dpkg.out")"
fi

# The next build over the last, with apt, into a scratch root as a workstation has it: the
# packages the root would have are this machine's (its dpkg status, without their files), so apt
# finds every dependency of the package installed and installs the package alone; the
# maintainer scripts run outside the root and work on it through DPKG_ROOT. On the workstation
# two cashiers share a SQLite database that the first one made as an earlier build left it,
# -rw-r--r-- under the umask 022: the second cannot save until the next build is installed.
aptroot=$work/apt-root
apt_root() {
  apt-get -q -y -o Dir="$aptroot" -o Dir::State::status="$aptroot/var/lib/dpkg/status" -o Debug::NoLocking=1 \
    -o APT::Sandbox::User=root -o DPkg::Options::=--root="$aptroot" -o DPkg::Options::=--force-script-chrootless \
    -o DPkg::Options::=--force-not-root -o DPkg::Options::=--log=/dev/null "$@" >"$work/apt.out" 2>&1
}
apt_group_id() { sed -n 's/^quillon:[^:]*:\([0-9][0-9]*\):.*/\1/p' "$aptroot/etc/group"; }
# Another unprivileged user than nobody: an id this machine gives no one.
cashier2=65533
while getent passwd "$cashier2" >/dev/null || getent group "$cashier2" >/dev/null; do cashier2=$((cashier2 - 1)); done
second_user=$work/user2
mkdir -p "$second_user/runtime"
chown -R "$cashier2:$cashier2" "$second_user"
chmod 700 "$second_user/runtime"
# A cashier (user id, the group quillon's number) runs a program of the scratch root under the
# umask 022, from their own folder.
as_cashier() {
  local id=$1 home=$user
  [ "$id" = 65534 ] || home=$second_user
  shift
  setpriv --reuid="$id" --regid="$id" --groups="$(apt_group_id)" --inh-caps=-all \
    env -i -C "$home" PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME="$home" XDG_RUNTIME_DIR="$home/runtime" \
    ODBCSYSINI="$aptroot/etc" XDG_CONFIG_DIRS="$aptroot/etc/xdg" sh -c 'umask 022; exec "$@"' cashier "$@"
}
database=$aptroot/var/lib/quillon/quillon.db
save() { as_cashier "$1" sqlite3 "$database" "update dw set dwmc = dwmc" >"$work/save.out" 2>&1; }
if [ -n "$deb_first" ] && [ -n "$deb_second" ]; then
  mkdir -p "$aptroot/etc/apt/apt.conf.d" "$aptroot/etc/apt/preferences.d" "$aptroot/etc/apt/sources.list.d" \
    "$aptroot/var/lib/dpkg/info" "$aptroot/var/lib/dpkg/updates" "$aptroot/var/lib/dpkg/triggers" \
    "$aptroot/var/lib/apt/lists/partial" "$aptroot/var/cache/apt/archives/partial" "$aptroot/var/log/apt"
  : >"$aptroot/etc/apt/sources.list"
  cp /usr/share/base-passwd/group.master "$aptroot/etc/group"
  cp /usr/share/base-passwd/passwd.master "$aptroot/etc/passwd"
  dpkg-query -W -f='${db:Status-Abbrev}${binary:Package}\n' | sed -n 's/^ii *//p' | grep -vx 'quillon\(:.*\)\?' >"$work/host-packages" || true
  # Of this machine's packages, all but quillon itself, each with an empty list of files.
  awk -v RS= -v ORS='\n\n' '!/(^|\n)Package: quillon\n/' /var/lib/dpkg/status >"$aptroot/var/lib/dpkg/status"
  sed 's|$|.list|' "$work/host-packages" | (cd "$aptroot/var/lib/dpkg/info" && xargs touch)
  first=$(dpkg-deb -f "$deb_first" Version) second=$(dpkg-deb -f "$deb_second" Version)
  if apt_root install "$deb_first"; then
    gid=$(apt_group_id)
    [ "$(mode_of "$aptroot/var/lib/quillon")" = "0:$gid 2770" ] || fail "apt made /var/lib/quillon $(mode_of "$aptroot/var/lib/quillon")"
    printf '[Quillon]\nDriver=SQLite3\nDatabase=%s\n' "$database" >"$aptroot/etc/odbc.ini"
    printf '[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%s\nSetup=%s\n' "$sqlite_driver" "$sqlite_driver" >"$aptroot/etc/odbcinst.ini"
    # The first cashier's database, as an earlier build made it.
    as_cashier 65534 "$aptroot/usr/bin/quillon-dbinit" --connect DSN=Quillon --if-missing >"$work/dbinit.out" 2>&1 ||
      fail "the first cashier made no database: $(cat "$work/dbinit.out")"
    as_cashier 65534 chmod 644 "$database"
    save 65534 || fail "the first cashier cannot save: $(cat "$work/save.out")"
    save "$cashier2" && fail "the second cashier saved to a database that is the first one's alone"
    grep -q 'attempt to write a readonly database' "$work/save.out" || fail "the second cashier was told: $(cat "$work/save.out")"
    # quillon-dbinit cannot give another's database to the group, and says who can.
    as_cashier "$cashier2" "$aptroot/usr/bin/quillon-dbinit" --connect DSN=Quillon --if-missing >"$work/dbinit.out" 2>&1 &&
      fail "quillon-dbinit left the second cashier a database they cannot save to, and said nothing"
    # (The scratch root's group has a number this machine may give another name.)
    grep -q "^quillon-dbinit: $database (owner nobody, group [^,]*, mode 644) is not readable and writable by the group .*its owner or root can, by running quillon-dbinit --if-missing" "$work/dbinit.out" ||
      fail "quillon-dbinit told the second cashier: $(cat "$work/dbinit.out")"

    # A cashier's link in the folder to a database that is root's alone: the upgrade, run as root,
    # must not give that one to the group.
    sqlite3 "$work/root-only.db" "create table t(x)"
    chmod 600 "$work/root-only.db"
    as_cashier 65534 ln -s "$work/root-only.db" "$aptroot/var/lib/quillon/elsewhere.db"

    if apt_root install "$deb_second"; then
      grep -q "^Unpacking quillon ($second) over ($first)" "$work/apt.out" || fail "apt did not unpack the second build over the first: $(grep -i quillon "$work/apt.out" | head -n 5 || true)"
      grep -q "^quillon: /var/lib/quillon/quillon.db is now the group quillon's to read and write, mode 660 (it was mode 644)" "$work/apt.out" ||
        fail "the upgrade did not say it gave the database to the group: $(grep '^quillon: ' "$work/apt.out" || true)"
      [ "$(dpkg-query --admindir="$aptroot/var/lib/dpkg" -W -f='${Version} ${db:Status-Abbrev}' quillon)" = "$second ii " ] ||
        fail "the scratch root has quillon $(dpkg-query --admindir="$aptroot/var/lib/dpkg" -W -f='${Version} ${db:Status-Abbrev}' quillon)"
      # The second build's maintainer scripts and files, every one as the package has it.
      dpkg-deb -e "$deb_second" "$work/second-control"
      for script in postinst postrm; do
        cmp -s "$work/second-control/$script" "$aptroot/var/lib/dpkg/info/quillon.$script" || fail "the $script in place is not the second build's"
      done
      (cd "$aptroot" && md5sum --quiet -c var/lib/dpkg/info/quillon.md5sums) >"$work/md5.out" 2>&1 ||
        fail "the files in place are not the second build's: $(head -n 5 "$work/md5.out")"
      [ "$(zcat "$aptroot/usr/share/doc/quillon/changelog.gz" | head -n 1)" = "quillon ($second) unstable; urgency=medium" ] ||
        fail "the changelog in place opens with: $(zcat "$aptroot/usr/share/doc/quillon/changelog.gz" | head -n 1)"
      as_cashier "$cashier2" "$aptroot/usr/bin/quillon-dbinit" --version >"$work/version.out" 2>&1 || fail "the upgraded programs do not run: $(cat "$work/version.out")"
      # The database is the group's now: the second cashier saves, and the first still does.
      [ "$(stat -c '%g %a' "$database")" = "$gid 660" ] || fail "after the upgrade the database is $(mode_of "$database")"
      save "$cashier2" || fail "the second cashier cannot save after the upgrade: $(cat "$work/save.out")"
      save 65534 || fail "the first cashier cannot save after the upgrade: $(cat "$work/save.out")"
      [ "$(mode_of "$work/root-only.db")" = "0:0 600" ] || fail "the upgrade followed a cashier's link: $(mode_of "$work/root-only.db")"
      # Rights the administrator registered stay through an installation.
      dpkg-statoverride --root "$aptroot" --add '#65534' "#$gid" 640 /var/lib/quillon/quillon.db || fail "dpkg-statoverride --add failed"
      chmod 640 "$database"
      apt_root install --reinstall "$deb_second" || fail "apt could not install the second build again: $(tail -n 5 "$work/apt.out")"
      [ "$(stat -c '%a' "$database")" = 640 ] || fail "installing again overrode the registered rights of the database: $(mode_of "$database")"
    else
      fail "apt did not install the second build over the first: $(tail -n 5 "$work/apt.out")"
    fi
  else
    fail "apt did not install the first build into the scratch root: $(tail -n 5 "$work/apt.out")"
  fi
  rm -f "$work/dbinit.out" "$work/save.out" "$work/md5.out" "$work/version.out"
fi
cd "$work/data"
if run "$prefix/bin/quillon-dbinit" --connect DSN=Quillon --demo >dbinit.out 2>&1; then
  grep -q 'database created with the demo rows' dbinit.out || fail "quillon-dbinit said: $(cat dbinit.out)"
else
  fail "quillon-dbinit failed: $(cat dbinit.out)"
fi
[ "$(sqlite3 quillon.db 'select count(*) from dw')" = 1 ] || fail "the database has no unit row"
run "$prefix/bin/quillon-dbinit" --connect DSN=Quillon --if-missing >dbinit.out 2>&1 || fail "quillon-dbinit --if-missing failed: $(cat dbinit.out)"
grep -q 'already exists' dbinit.out || fail "quillon-dbinit --if-missing said: $(cat dbinit.out)"
rm -f dbinit.out

# Starts a program under strace, waits until it has opened every file named, then asks it to
# terminate; true when it did all that and ended with exit code 0.
#   start_and_quit NAME TIMEOUT FILE... -- PROGRAM ARGUMENTS...
start_and_quit() {
  local name=$1 timeout=$2 trace=$work/$1.trace
  shift 2
  local wanted=()
  while [ "$1" != -- ]; do wanted+=("$1"); shift; done
  shift
  # The program's own process id: the shell's, which exec hands on.
  # One trace file per process (-ff): each call on one line, never interleaved with another's.
  run strace -ff --seccomp-bpf -qq -e trace=%file -e signal=none -o "$trace" \
    sh -c 'echo $$ >"$0"; exec "$@"' "$work/$name.pid" "$@" >"$work/$name.out" 2>&1 &
  local tracer=$! pid= missing file i
  for ((i = 0; i < timeout * 5; i++)); do
    [ -z "$pid" ] && [ -s "$work/$name.pid" ] && pid=$(cat "$work/$name.pid")
    missing=
    for file in "${wanted[@]}"; do
      grep -qhE "^open(at)?\(.*\"$file\", .*\) = [0-9]+$" "$trace".* 2>/dev/null || { missing=$file; break; }
    done
    [ -z "$missing" ] && break
    kill -0 "$tracer" 2>/dev/null || break
    sleep 0.2
  done
  [ -z "$missing" ] || fail "$name did not open $missing"
  [ -z "$pid" ] || kill -TERM "$pid" 2>/dev/null || true
  local status=0
  for ((i = 0; i < 300; i++)); do
    kill -0 "$tracer" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$tracer" 2>/dev/null; then
    fail "$name did not end after SIGTERM"
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$tracer" || status=$?
  [ "$status" = 0 ] || fail "$name ended with status $status: $(tail -n 20 "$work/$name.out")"
  # Nothing it looked for lies where the build or the sources were.
  local strays
  strays=$(grep -hF -e "\"$build" -e "\"$source" "$trace".* | head -n 5 || true)
  [ -z "$strays" ] || fail "$name looked into the build or source tree: $strays"
}

start_and_quit quillon 180 "$prefix/share/quillon/images/xtdl.bmp" "$prefix/share/quillon/images/bback2.bmp" \
  "$prefix/share/quillon/html/title.html" "$work/data/html/bottom.html" "Quillon.ini" -- \
  env QT_QPA_PLATFORM=offscreen "$prefix/bin/quillon"
grep -q "^quillon: $work/data/Quillon.ini has a \\[Printer\\] section, which is not read" "$work/quillon.out" ||
  fail "quillon did not say that the data folder's [Printer] section is not read: $(head -n 5 "$work/quillon.out")"
if grep -qhF "\"$prefix/share/quillon/html/bottom.html\"" "$work/quillon.trace".*; then
  fail "quillon looked for the delivered bottom page although the data folder has its own"
fi
start_and_quit zixun 120 "$prefix/share/quillon/resource/zixun.bmp" "$prefix/share/quillon/resource/min.bmp" -- \
  env QT_QPA_PLATFORM=offscreen "$prefix/bin/zixun" ""
exit "$failures"
INSIDE

export build source prefix work deb pg_port pg_database pg_role deb_first deb_second
export ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
inside=0
unshare "${as_root[@]}" --mount --propagation private bash "$work/inside.sh" || inside=$?
failures=$((failures + inside))

# The working data stayed in the data folder: nothing was written into the installation.
written=$(find "$prefix" -newer "$work/installed" -print | head -n 5)
[ -z "$written" ] || fail "the programs wrote into the installation: $written"
[ -f "$work/data/quillon.db" ] || fail "the database is not in the data folder"

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed programs: all checks passed"
