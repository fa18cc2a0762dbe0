// A configuration table through ResourceManager: load it, read it, give it back.
const { ResourceManager } = native.Keelson;

const table = 'fleet.json';

exports.loadFleet = async function loadFleet() {
  await ResourceManager.LoadConfigAsset(table);
  const asset = ResourceManager.LoadConfig(table);
  if (!asset) throw new Error('the config table ' + table + ' did not load');
  try {
    return JSON.parse(asset.text);
  } finally {
    ResourceManager.ReleaseConfigAsset(table);
  }
};
