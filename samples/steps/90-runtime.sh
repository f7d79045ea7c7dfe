# The graphics interface library: a 32-bit host program loads ZELCORE with the
# test driver files and a test engine, lists drivers, devices and modes in the
# library's order (generic, Direct3D, Glide, then the others), and drives one
# device. The registry file shows the defaults the library wrote.
zel=$PWD/zel
modules=$bin/../tests/runtime/modules
mkdir -p "$zel"
for f in gen.zel zeld3d.zel gr3dfx.zel zelp2.zel vexel.zel zel565.dll; do
  cp "$modules/$f" "$zel/$f"
done
cat > "$zel/gen.zel.cfg" <<'CFG'
desktop 1024 768 0xF800 0x7E0 0x1F 16
device display 256
mode 640 480 0 0 0 8
mode 640 480 0xF800 0x7E0 0x1F 16
mode 800 600 0xF800 0x7E0 0x1F 16
CFG
cat > "$zel/zeld3d.zel.cfg" <<'CFG'
device primary 2048
mode 1024 768 0xFF0000 0xFF00 0xFF 32
CFG
cat > "$zel/zelp2.zel.cfg" <<'CFG'
device Permedia 1024
mode 640 480 0x7C00 0x3E0 0x1F 16
CFG
cat > "$zel/vexel.zel.cfg" <<'CFG'
name Vexel Accelerator
CFG
printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltrane\\Glimmerfall\\ZEL]\r\n"ZELRGBModel"="565"\r\n' > "$zel/registry.reg"
step env ZEL_REGISTRY_FILE="$zel/registry.reg" PATH="$zel:/usr/bin:/bin" "$bin/ZelHost" "$bin/../lib/ZELCORE.so"
step cat "$zel/registry.reg"
