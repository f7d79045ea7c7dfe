# The converter on the sample object, the garden gate of samples/qim/ (a DOF,
# a switch, three textures, an animation script), in qim/ beside the color
# list that the color registrar's step left there; without that step, on a
# fresh copy of the sample with its own lists. Then the same conversion with
# every list named and the output renamed by -o, which gives the same bytes.
if [ ! -d qim ]; then
  mkdir -p qim
  cp -r "$root/samples/qim"/. qim/
fi
cd qim
step "$bin/QIMtoQIV" gate
step od -A d -t x4 -N 128 gate.QIV
step "$bin/QIMtoQIV" gate.qim -ogate-copy.bin -ttexture.lst -ccolor.lst
step cmp gate.QIV gate-copy.QIV
cd ..
