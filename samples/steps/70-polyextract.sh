# The polygon extractors on the small sample model: the first vertex of every
# polygon (polygons.LOC), and the first three vertices of the polygons that a
# name file lists, as C arrays (polygons.C); then on a real model when the
# shared models are there.
cp "$root/samples/flt/sample.flt" polygons.flt
step "$bin/PolySpot" polygons.flt
step cat polygons.LOC
printf 'p1\np2\n' > polygon_names.txt
step "$bin/PolyPoints" polygons -fpolygon_names.txt -w
step cat polygons.C

anchor_tank=$root/../shared/anchors/flt/osgearth/tank.FLT
if [ -f "$anchor_tank" ]; then
  cp "$anchor_tank" tank.FLT
  step "$bin/PolySpot" tank -n2s19_xhigh_f38
  step cat tank.LOC
  step "$bin/PolyPoints" tank
else
  echo "(no shared OpenFlight models; the real-model steps are left out)"
fi
