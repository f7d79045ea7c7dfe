# The object list printer on a small list of two objects: one model with two
# levels of detail and a slot, one without level-of-detail records.
cp "$root/samples/objectlist/objects.lst" objects.lst
step "$bin/LedgerShow" objects.lst
