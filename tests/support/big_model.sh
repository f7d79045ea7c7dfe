# Sourced by the benchmarks of the OpenFlight tools.
#
#   big_model FILE MB   makes FILE, an OpenFlight model of at least MB MB, by
#                       repeating the records of a real model (the shared tank
#                       model when it is there, else the sample model); sets
#                       $source_model to the model it repeats
big_model() {
  local file=$1 mb=$2 here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  source_model=$here/../shared/anchors/flt/osgearth/tank.FLT
  [ -f "$source_model" ] || source_model=$here/samples/flt/sample.flt
  cp "$source_model" "$file"
  chmod u+w "$file"
  # Doubling keeps every record whole: the model is a sequence of records.
  while [ "$(stat -c %s "$file")" -lt $((mb * 1024 * 1024)) ]; do
    cat "$file" "$file" >"$file.twice" && mv "$file.twice" "$file"
  done
}
