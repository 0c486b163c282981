#!/usr/bin/env bash
# Fails when a text of the interface has no finished English translation, or when the
# translation holds a text the sources no longer have: Qt's lupdate reads the sources into
# a copy of translations/vexlora_en.ts, which must come out with nothing new, nothing
# unfinished and nothing obsolete.
set -euo pipefail
root=$1
lupdate=${2:-lupdate}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/translations/vexlora_en.ts" "$work/check.ts"
"$lupdate" "$root/src" -extensions cpp,h -ts "$work/check.ts" -locations none >"$work/lupdate.log" 2>&1
cat "$work/lupdate.log"
unfinished=$(grep -c 'type="unfinished"' "$work/check.ts" || true)
obsolete=$(grep -c 'type="vanished"\|type="obsolete"' "$work/check.ts" || true)
if [ "$unfinished" -ne 0 ] || [ "$obsolete" -ne 0 ]; then
    echo "translations/vexlora_en.ts is behind the sources: $unfinished texts without a finished translation, $obsolete no longer in the sources:"
    grep -B2 'type="unfinished"\|type="vanished"\|type="obsolete"' "$work/check.ts" | grep '<source>' || true
    exit 1
fi
echo "Every text of the interface has its English translation."
