# The color registrar on the sample QIM objects (those of samples/qim/, or
# the registrar's own in samples/colorreg/ until that folder exists): first
# one object, then every QIM file of the folder, which keeps the numbers of
# the colors already listed and adds the new ones. The list is left in
# qim/color.lst beside the objects.
qimdir="$root/samples/qim"
[ -d "$qimdir" ] || qimdir="$root/samples/colorreg"
mkdir -p qim
cp -r "$qimdir"/. qim/
cd qim
first=""
for f in *; do
  case "${f,,}" in *.qim) first=$f; break ;; esac
done
if [ -n "$first" ]; then
  step "$bin/HueLedger" color.lst "$first"
  step od -A d -t x4 color.lst
fi
step "$bin/HueLedger" color.lst
step od -A d -t x4 color.lst
cd ..
