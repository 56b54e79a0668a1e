#!/usr/bin/env bash
# Every header the Release build of the plug-ins and the renderer reads and every library they
# link must come from a package that `deps.sh run` installs, or that one of them pulls in:
# otherwise run.sh works here only because the test bench brought the package.
#   run_list_covers_build.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
root=$(realpath "$(dirname "$0")/../..")
targets=(KorrinDrift_VST3 KorrinDrift_LV2 KorrinDrift_Standalone korrin-render)

commands=$(ninja -C "$build" -t commands "${targets[@]}")
mapfile -t objects < <(grep -oE -- ' -o [^ ]+\.o( |$)' <<<"$commands" | awk '{print $2}' | sort -u)
[ ${#objects[@]} -gt 0 ] || { echo "no compile commands found for ${targets[*]}"; exit 1; }

# Headers, from the compiler's own dependency lists: those outside the project's folders.
deps=$(ninja -C "$build" -t deps "${objects[@]}")
if grep -q "deps not found\|#deps 0" <<<"$deps"; then
  grep "deps not found\|#deps 0" <<<"$deps" | head -n 5
  echo "some objects have no recorded headers: build them first"
  exit 1
fi
mapfile -t headers < <(awk '/^    \// {print $1}' <<<"$deps" | grep -v "^$root/\|^$build/" | sort -u)

# Libraries, from the link commands: -lNAME as the linker finds it, and absolute paths.
links=$(grep -v -- ' -c ' <<<"$commands" | grep -- ' -o ')
libraries=()
for word in $(grep -oE -- '(^| )(-l[^ ]+|/[^ ]+\.(so|a))( |$)' <<<"$links" | sort -u); do
  case "$word" in
    -l*)
      name=${word#-l}
      file=$(g++ -print-file-name="lib$name.so")
      [ "$file" != "lib$name.so" ] || file=$(g++ -print-file-name="lib$name.a")
      [ "$file" != "lib$name.a" ] || { echo "the linker's -l$name was not found"; exit 1; }
      libraries+=("$file") ;;
    "$root"/* | "$build"/*) ;;
    *) libraries+=("$word") ;;
  esac
done

# Each file's package, from one dpkg query per form of the paths: as written, with its
# links resolved, and without /usr (merged /usr). dpkg prints "pkg[, pkg...]: path".
declare -A owner=()
files=("${headers[@]}" "${libraries[@]}")
for form in plain resolved unmerged; do
  queries=()
  declare -A asked=()
  for f in "${files[@]}"; do
    [ -z "${owner[$f]:-}" ] || continue
    case $form in
      plain) q=$(realpath -m --no-symlinks "$f") ;;
      resolved) q=$(realpath -m "$f") ;;
      unmerged) q=$(realpath -m "$f") && q=${q#/usr} ;;
    esac
    queries+=("$q")
    asked[$q]+="$f"$'\n'
  done
  [ ${#queries[@]} -gt 0 ] || break
  while IFS= read -r line; do
    path=${line##*: }
    names=$(sed 's/:[a-z0-9]*\(,\|$\)/\1/g; s/, /\n/g' <<<"${line%: *}")
    while IFS= read -r f; do [ -z "$f" ] || owner[$f]=$names; done <<<"${asked[$path]:-}"
  done < <(dpkg -S "${queries[@]}" 2>/dev/null | grep '^[^ ]*: /' || true)
  unset asked
done
declare -A packages=()
unowned=()
for f in "${files[@]}"; do
  if [ -n "${owner[$f]:-}" ]; then
    while read -r name; do packages[$name]=1; done <<<"${owner[$f]}"
  else
    unowned+=("$f")
  fi
done
if [ ${#unowned[@]} -gt 0 ]; then
  printf '  %s\n' "${unowned[@]}" | head -n 20
  echo "${#unowned[@]} files the build reads belong to no package"
  exit 1
fi

mapfile -t run_list < <("$root/scripts/deps.sh" --list run)
closure=$(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances "${run_list[@]}" | grep -v '^ ' | sed 's/:[a-z0-9]*$//' | sort -u)
outside=()
for p in "${!packages[@]}"; do
  grep -qx "$p" <<<"$closure" || outside+=("$p")
done
echo "${#headers[@]} system headers and ${#libraries[@]} libraries from ${#packages[@]} packages"
if [ ${#outside[@]} -gt 0 ]; then
  for p in "${outside[@]}"; do
    echo "  $p, for example $(for f in "${files[@]}"; do grep -qx "$p" <<<"${owner[$f]}" && { echo "$f"; break; }; done)"
  done
  echo "${#outside[@]} packages the build needs are neither in deps.sh's run list nor pulled in by it"
  exit 1
fi
echo "all of them are in deps.sh's run list or pulled in by it"
