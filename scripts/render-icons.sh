#!/usr/bin/env bash
# Renders the icon's PNGs from its SVG (rsvg-convert, Debian package librsvg2-bin). The PNGs are
# committed, so the build does not need the tool; run this after changing dist/icons/morvik.svg.
set -euo pipefail
icons="$(cd "$(dirname "$0")/../dist/icons" && pwd)"
for size in 16 32; do
  rsvg-convert --width="$size" --height="$size" "$icons/morvik.svg" --output="$icons/morvik-$size.png"
done
