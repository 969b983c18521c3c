// Checks a binary glTF file with the Khronos validator and prints one line:
//   "<errors> errors, <warnings> warnings, <meshes> meshes: <name> <r>,<g>,<b>; ..."
// naming each mesh and the base colour of its material (three decimals); then, given the VRML
// scene of the same pieces, whether each piece's colour is its figure's (glTF's factors are
// linear, the scene's colours sRGB); then each error.
// Usage: node validate.js FILE.glb [SCENE.wrl]
const fs = require('fs');
const validator = require('gltf-validator');

const file = process.argv[2];
const bytes = new Uint8Array(fs.readFileSync(file));
validator.validateBytes(bytes).then((report) => {
  const issues = report.issues;
  const length = new DataView(bytes.buffer).getUint32(12, true);
  const json = JSON.parse(Buffer.from(bytes.subarray(20, 20 + length)).toString('utf8'));
  const meshes = (json.meshes || []).map((mesh) => {
    const material = json.materials[mesh.primitives[0].material];
    const colour = material.pbrMetallicRoughness.baseColorFactor.slice(0, 3);
    return mesh.name + ' ' + colour.map((c) => c.toFixed(3)).join(',');
  });
  console.log(`${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
              `${meshes.length} meshes: ${meshes.join('; ')}`);
  if (process.argv[3]) {
    const scene = fs.readFileSync(process.argv[3], 'utf8');
    const figures = [...scene.matchAll(/diffuseColor ([\d.]+) ([\d.]+) ([\d.]+)/g)].map(
      (m) => m.slice(1, 4).map(Number));
    const linear = (c) => (c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4));
    const wrong = (json.meshes || []).filter((mesh) => {
      const piece = Number(mesh.name.replace('piece ', ''));
      const colour = json.materials[mesh.primitives[0].material].pbrMetallicRoughness.baseColorFactor;
      const figure = figures[piece - 1] || [];
      return !figure.every((c, k) => Math.abs(linear(c) - colour[k]) < 0.002);
    });
    console.log(wrong.length === 0 && figures.length === (json.meshes || []).length
      ? 'the colours of the scene'
      : `other colours than the scene's: ${wrong.map((mesh) => mesh.name).join(', ')}`);
  }
  for (const message of issues.messages) console.log(JSON.stringify(message));
}, (error) => {
  console.log(`not read: ${error}`);
  process.exit(1);
});
