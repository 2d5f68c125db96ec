#!/usr/bin/env bash
# Renders the icon's PNGs from its SVG (rsvg-convert, Debian package librsvg2-bin), and the
# Windows icon morvik.ico (16, 32, 48 and 256 pixels, each as a PNG inside, as Windows takes
# them) for the exe's resources. The PNGs and the .ico are committed, so the build does not
# need the tool; run this after changing dist/icons/morvik.svg.
set -euo pipefail
icons="$(cd "$(dirname "$0")/../dist/icons" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for size in 16 32; do
  rsvg-convert --width="$size" --height="$size" "$icons/morvik.svg" --output="$icons/morvik-$size.png"
  cp "$icons/morvik-$size.png" "$scratch/$size.png"
done
for size in 48 256; do
  rsvg-convert --width="$size" --height="$size" "$icons/morvik.svg" --output="$scratch/$size.png"
done
python3 - "$scratch" "$icons/morvik.ico" <<'PY'
import struct, sys
folder, out = sys.argv[1], sys.argv[2]
sizes = [16, 32, 48, 256]
images = [open(f"{folder}/{size}.png", "rb").read() for size in sizes]
data = struct.pack("<HHH", 0, 1, len(sizes))
offset = 6 + 16 * len(sizes)
for size, image in zip(sizes, images):
    side = 0 if size == 256 else size  # 0 stands for 256
    data += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
    offset += len(image)
open(out, "wb").write(data + b"".join(images))
PY
