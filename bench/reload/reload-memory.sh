#!/usr/bin/env bash
# Resident memory of a project that unloads and reloads its level again and again: 500 scripted
# units, each with a kinematic body, a sprite in the level's 2D layer and a sound it plays, and a
# state table that names its unit and holds a callback bound to it, as game scripts do. The project
# prints the process's resident size after each load, once the level has run a few frames.
# A step of a few MB once, in the first reloads, is free heap blocks and not memory in use: freed heap
# memory stays with the process for the next allocations (returning it would make every reload
# fault its level back in), and a new physics world's 3.6 MB pool does not always fit the hole the
# last one left.
# Usage: bash bench/reload/reload-memory.sh [Kestrun binary] [units] [reloads]
# (defaults: build-bench/Kestrun, 500, 10; run from the top of the repository).
set -euo pipefail
cd "$(dirname "$0")/../.."
binary=$(realpath "${1:-build-bench/Kestrun}")
units=${2:-500}
reloads=${3:-10}
core=$(realpath data/core)
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT

python3 - "$game" "$units" <<'PY'
import struct, sys
folder, units = sys.argv[1], int(sys.argv[2])
items = []
for i in range(units):
    x, z = (i % 25) * 2.0, (i // 25) * 2.0
    items.append('<MObject=<MItem=<Id="Unit%d"><UId=%d><Active><ScriptUnit=<Script="unit.nut"><Class="Unit">>'
                 '<PhysicItem=<Mode="Kinematic"><Shapes=<PhysicShape=<Type="Box">>>>>'
                 '<Object=<Item=<Position=<X=%.1f><Y=0.0><Z=%.1f>>>>>' % (i, i + 1, x, z))
open(folder + '/level.nms', 'w').write('<NML=1.0>\n<Scene=<Items=' + ''.join(items) + '>>\n')
texture = bytearray(18); texture[2] = 2; texture[12] = 8; texture[14] = 8; texture[16] = 32; texture[17] = 0x28
open(folder + '/unit.tga', 'wb').write(bytes(texture) + bytes([40, 80, 160, 255]) * 64)
samples = b''.join(struct.pack('<h', (k % 64) * 256 - 8192) for k in range(4800))
wav = b'WAVE' + b'fmt ' + struct.pack('<IHHIIHH', 16, 1, 1, 48000, 96000, 2, 16) + b'data' + struct.pack('<I', len(samples)) + samples
open(folder + '/unit.wav', 'wb').write(b'RIFF' + struct.pack('<I', len(wav)) + wav)
PY

cat > "$game/unit.nut" <<'NUT'
if (!("sprites" in getroottable())) ::sprites <- 0;
class Unit {
  step = 0.0; state = null;
  function OnSetup(item) {
    state = { owner = this, path = array(8, 0.0), onHit = function() { step = 0.0; }.bindenv(this) };
    local ui = SceneGetUI(ItemGetScene(item));
    UIAddSprite(ui, ++::sprites, EngineLoadTexture(g_engine, "unit.tga"), 0, 0, 8, 8);
    MixerSoundStart(g_mixer, EngineLoadSound(g_engine, "unit.wav"));
  }
  function OnUpdate(item) {
    step += 0.01;
    local at = ItemGetPosition(item);
    ItemSetPosition(item, Vector(at.x, sin(step), at.z));
  }
}
NUT

cat > "$game/game.nut" <<NUT
function Resident() {
  local status = file("/proc/self/status", "r"), text = "";
  local bytes = status.readblob(16384);
  status.close();
  foreach (byte in bytes) text += byte.tochar();
  local at = text.find("VmRSS:");
  foreach (word in split(text.slice(at + 6, text.find("\n", at)), " \t"))
    if (word.len() > 0) return word.tointeger();
  return 0;
}
class Game {
  loads = 0; frames = 0; level = null;
  function OnSetup(p) { Load(p); }
  function Load(p) {
    level = ProjectInstantiateScene(p, "level.nms");
    ProjectAddLayer(p, level, 1.0);
    loads++; frames = 0;
  }
  function OnUpdate(p) {
    if (++frames < 30) return;
    print(format("load %d: %.1f MB resident", loads, Resident() / 1024.0));
    if (loads == $((reloads + 1))) { ProjectEnd(p); return; }
    ProjectUnloadScene(p, level);
    Load(p);
  }
}
NUT
printf '<NML=1.0>\n<Environment=<Name="Reload"><ScriptUnit=<Script="game.nut"><Class="Game">>>\n' > "$game/game.ngp"

cd "$game"
# Script lines and errors; the refused sounds (the level starts more than there are channels) are
# not what is measured.
"$binary" game.ngp -P -r none -m file -Mf mix.wav -CC "$core" -log_level 'S!' |
  sed -n 's/^\[[S!]\] //p' | grep -v '^All channels in use'
