# The palette registrar on the sample textures: every texture of the list gets
# the number of its palette (wall.gif and floor.lbm share one; photo.tga has
# none and keeps 0), then one more image is registered on its own with -s,
# which appends its palette and keeps the earlier numbers.
mkdir -p textures
cp "$root"/samples/textures/* textures/
step "$bin/SwatchLedger" textures/texture.lst -dtextures/
step od -A d -t d4 -N 32 PALETTE.LST
step "$bin/SwatchLedger" textures/banner.gif -s
step od -A d -t d4 -N 12 PALETTE.LST
