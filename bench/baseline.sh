#!/bin/bash
# The benchmark's baseline: the script a sysop would write to add the new archives of a
# file area to a PCBoard listing, using the stock Linux extractors.
#
#   baseline.sh LISTING DISKDIR [MAXLINES]
#
# For each archive the listing does not name yet (by NAME.EXT, any case): one extractor
# run into a fresh mktemp -d, one tr | cut | sed | head pipeline that turns FILE_ID.DIZ
# into listing lines, awk for the entry, rm -r. The listing is then copied to its .BAK
# and the new entries appended. The entries are byte for byte what KORVANE writes:
#   - bytes 32-255 kept, LF ends a line, other control bytes dropped (tr -d)
#   - each line cut to 45 bytes (cut -b) and trailing blanks removed (sed)
#   - blank lines skipped (sed), at most MAXLINES lines (head)
#   - NAME.EXT padded to 13, size right-aligned in 8, MM-DD-YY of the archive's time,
#     continuation lines 31 blanks and "| ", lines ending in CR LF (awk)
set -u
export LC_ALL=C
shopt -s nullglob nocaseglob

listing=$1
dir=${2%/}
maxlines=${3:-24}

# Names in the listing's first 13 columns, upper-cased, trailing blanks removed.
declare -A listed
while IFS= read -r name; do
  [[ -n $name ]] && listed[$name]=1
done < <(cut -b1-13 "$listing" | tr -d '\r' | tr a-z A-Z | sed 's/ *$//')

new=$(mktemp)
for archive in "$dir"/*; do
  file=${archive##*/}
  name=${file^^}
  case $name in *.ZIP | *.ARJ | *.LZH | *.ARC | *.PAK | *.ZOO) ;; *) continue ;; esac
  [[ -n ${listed[$name]-} ]] && continue

  tmp=$(mktemp -d)
  case $name in
    *.ZIP) unzip -qq -C -j -o "$archive" FILE_ID.DIZ -d "$tmp" ;;
    *.ARJ) arj e -y "$archive" "$tmp/" FILE_ID.DIZ ;;
    *.LZH) lhasa -xqw="$tmp" "$archive" file_id.diz FILE_ID.DIZ ;;
    *.ARC | *.PAK) (cd "$tmp" && nomarch -U "$archive" FILE_ID.DIZ) ;;
    *.ZOO) unar -q -f -D -o "$tmp" "$archive" FILE_ID.DIZ ;;
  esac </dev/null >/dev/null 2>&1

  diz=("$tmp"/file_id.di[z])
  if [[ ${#diz[@]} -gt 0 && -f ${diz[0]} ]]; then
    read -r size mtime < <(stat -c '%s %Y' "$archive")
    printf -v date '%(%m-%d-%y)T' "$mtime"
    tr -d '\000-\011\013-\037' < "${diz[0]}" | cut -b1-45 | sed 's/ *$//; /^$/d' |
      head -n "$maxlines" |
      awk -v name="$name" -v size="$size" -v date="$date" '
        NR == 1 { printf "%-13s%8s  %s  %s\r\n", name, size, date, $0; next }
                { printf "%31s| %s\r\n", "", $0 }' >> "$new"
  fi
  rm -r "$tmp"
done

backup=$listing
[[ ${listing##*/} == *.* ]] && backup=${listing%.*}
if [[ -s $new ]]; then
  cp "$listing" "$backup.BAK"
  cat "$new" >> "$listing"
fi
rm -f "$new"
