#!/usr/bin/env bash
# Fails when a colour is written down in the interface's code outside ui/theme/: every
# colour the screens draw with comes from the active palette, so that both looks hold.
set -euo pipefail
ui=$1/src/ui
pattern='QColor\(\s*(0x|[0-9]|"|Qt::)|QColor::from(Rgb|Hsl|Hsv)F?\(\s*[0-9]|Qt::(white|black|red|green|blue|cyan|magenta|yellow|gray|darkGray|lightGray)\b|#[0-9A-Fa-f]{6}\b|#[0-9A-Fa-f]{3}\b"|(?<![.\w])rgba?\(|(color|background|border)[a-z-]*:[^;"]*\b(white|black|red|green|blue|gray|grey|silver)\b'
found=$(grep -rnP --include='*.cpp' --include='*.h' "$pattern" "$ui" | grep -v "^$ui/theme/" || true)
if [ -n "$found" ]; then
    echo "Colours written down outside ui/theme/ (take a palette token instead):"
    echo "$found"
    exit 1
fi
echo "No colour literal outside ui/theme/ in $(find "$ui" -name '*.cpp' -o -name '*.h' | wc -l) files."
