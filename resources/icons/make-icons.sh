#!/usr/bin/env bash
# Renders quillora.svg into the committed PNG set and the Windows icon. Run it
# after changing the picture; the build only uses the results.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" quillora.svg --output "quillora-$size.png"
done

# One 32x32 image in 256 colours: a palette and a 1-bit mask, so transparency
# is all or nothing.
convert quillora-32.png -channel A -threshold 50% +channel -colors 256 -type PaletteAlpha quillora.ico
