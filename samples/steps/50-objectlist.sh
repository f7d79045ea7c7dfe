# The object registrar and the object list printer on the converted samples,
# in qim/ beside the garden gate that the converter's step made (gate.QIV).
# The gate's far level (two slots, no lamp) and a lamp post (a sphere, a
# switch, a script and two dynamic vertices) from samples/objectlist/ get
# their colors and are converted too. make_lod_model writes the OpenFlight
# models: the garden gate with two levels of detail whose external references
# name the levels, and the lamp post, which has no level records and is its
# own single level; RecordView shows the gate's references (it has no layout
# for level-of-detail records) and RecordHex those records. ModelLedger
# registers the list's gate, then the lamp post with -s (ID and description
# typed on the console) into the same list; the gate takes the largest values
# of its levels and the slot centers of the far level. LedgerShow prints the
# list in ID order.
if [ ! -f qim/gate.QIV ]; then
  mkdir -p qim
  cp -r "$root/samples/qim"/. qim/
  (cd qim && "$bin/QIMtoQIV" gate > /dev/null)
fi
cp "$root"/samples/objectlist/* qim/
cd qim
step "$bin/HueLedger" color.lst gate_lo.qim
step "$bin/HueLedger" color.lst lamppost.qim
step "$bin/QIMtoQIV" gate_lo
step "$bin/QIMtoQIV" lamppost
step "$bin/make_lod_model" gardengate.flt 150 lods/gate.flt 600.5 lods/gate_lo.flt
step "$bin/make_lod_model" lamppost.flt
step "$bin/RecordView" gardengate.flt
step "$bin/RecordHex" gardengate.flt 73
step cat models.lst
step "$bin/ModelLedger" models.lst -oobjects.lst
step sh -c "printf '7\nLamp post by the gate\n' | '$bin/ModelLedger' lamppost -s -i"
step "$bin/LedgerShow" objects.lst
cd ..
