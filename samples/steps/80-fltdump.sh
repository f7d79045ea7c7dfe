# The OpenFlight record printers and the vertex color stripper, on the small
# sample model and, when the shared models are there, on a real one.
cp "$root/samples/flt/sample.flt" sample.flt
step "$bin/RecordView" sample.flt
step "$bin/RecordHex" sample.flt 72
step "$bin/RecordHex" sample.flt > sample_hex.txt
step "$bin/HueClear" sample sample_nc
step "$bin/RecordHex" sample_nc.FLT 68

anchor_flt=$root/../shared/anchors/flt/vrjuggler/head.flt
if [ -f "$anchor_flt" ]; then
  cp "$anchor_flt" head.flt
  step "$bin/RecordView" head.flt > head_view.txt
  step "$bin/RecordHex" head.flt 67
  step "$bin/HueClear" head head_nc
else
  echo "(no shared OpenFlight models; the real-model steps are left out)"
fi
