#!/bin/bash
# Writes the real JPEG samples of both marker orders into the image decoder's
# samples (fuzz/imaging/corpus/image_file/): cjpeg's JFIF files, whose start
# of image is followed by APP0, and the same files with their APP0 segment
# dropped (the tables come first) or moved behind the first table, as
# cameras' and tools' baseline files often are. Needs cjpeg
# (libjpeg-turbo-progs) and python3; the committed files are its output.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/imaging/corpus/image_file
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 - "$tmp" <<'PY'
import sys
w, h = 24, 16
rgb = bytearray()
for y in range(h):
    for x in range(w):
        rgb += bytes(((x * 10) & 255, (y * 15) & 255, ((x + y) * 7) & 255))
open(sys.argv[1] + '/src.ppm', 'wb').write(b'P6\n%d %d\n255\n' % (w, h) + rgb)
grey = bytearray(((x * 10 + y * 5) & 255) for y in range(h) for x in range(w))
open(sys.argv[1] + '/src.pgm', 'wb').write(b'P5\n%d %d\n255\n' % (w, h) + grey)
PY
cjpeg -quality 90 "$tmp/src.ppm" >"$out/jpeg_app0_rgb"
cjpeg -quality 90 -grayscale "$tmp/src.pgm" >"$out/jpeg_app0_grey"
cjpeg -quality 90 -progressive "$tmp/src.ppm" >"$out/jpeg_app0_progressive"
# Drops the APP0 segment after the start of image (mode "drop") or moves it
# behind the segment that then comes first (mode "late").
reorder() {
    python3 - "$1" "$2" "$3" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
assert d[:4] == b'\xff\xd8\xff\xe0'
n = 2 + ((d[4] << 8) | d[5])
app0, rest = d[2:2 + n], d[2 + n:]
if sys.argv[3] == 'late':
    m = 2 + ((rest[2] << 8) | rest[3])
    rest = rest[:m] + app0 + rest[m:]
open(sys.argv[2], 'wb').write(d[:2] + rest)
PY
}
reorder "$out/jpeg_app0_rgb" "$out/jpeg_tables_first_rgb" drop
reorder "$out/jpeg_app0_grey" "$out/jpeg_tables_first_grey" drop
reorder "$out/jpeg_app0_progressive" "$out/jpeg_tables_first_progressive" drop
reorder "$out/jpeg_app0_rgb" "$out/jpeg_app0_late_rgb" late
for f in "$out"/jpeg_tables_first_* "$out"/jpeg_app0_late_rgb; do
    djpeg "$f" >/dev/null
done
