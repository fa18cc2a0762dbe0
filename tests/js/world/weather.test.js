// The weather from script: the manager's fields set from script, SetWeather showing one effect and
// fading the lights, and rain that is a particle emitter emitting while it shows.
const assert = require('../jsrt/assert');
const { frames } = require('../routines/frames');
const { SceneObject, Light, Light2D, ParticleEmitter, Vector2, Color } = native.Engine;
const { WeatherManager } = native;

exports['SetWeather shows the rain, whose emitter rains, and fades the lights'] = async () => {
  const weather = WeatherManager.Instance;
  assert.equal(WeatherManager.Instance, weather, 'one manager');
  const rainObject = SceneObject.Create('rain');
  const rain = ParticleEmitter.AddTo(rainObject);
  rain.rate = 120;
  rain.lifetime = 0.5;
  rain.direction = new Vector2(0, -1);
  rain.startColor = new Color(0.7, 0.8, 1, 1);
  const snow = SceneObject.Create('snow');
  weather.goRain = rainObject;
  weather.goSnow = snow;
  weather.globalLight2D = Light2D.AddTo(SceneObject.Create('2D light'));
  weather.globalLight3D = Light.AddTo(SceneObject.Create('3D light'));
  assert.equal(weather.goRain.name + ' ' + weather.goBigRain, 'rain null');

  weather.SetWeather(1);
  assert.equal(rainObject.activeSelf + ' ' + snow.activeSelf, 'true false');
  await new Promise((resolve) => setTimeout(resolve, 2100));  // the fades last 2 s
  assert.equal(weather.globalLight3D.color.r, 0);
  assert.equal(weather.globalLight2D.color.r, 0.5);
  assert.equal(rain.particleCount > 40, true, rain.particleCount + ' drops');

  weather.SetWeather(0);
  assert.equal(rainObject.activeSelf + ' ' + rain.particleCount, 'false 0');
  await frames(10);
  assert.equal(rain.particleCount, 0, 'hidden rain emits nothing');
};

exports['a particle emitter keeps its fields and refuses nothing it can live with'] = () => {
  const emitter = ParticleEmitter.AddTo(SceneObject.Create('spray'));
  assert.equal(emitter.emitting + ' ' + emitter.rate + ' ' + emitter.maxParticles, 'true 10 1000');
  emitter.area = new Vector2(2, 1);
  emitter.endColor = new Color(0, 0, 1, 0);
  assert.equal(emitter.area.x + ' ' + emitter.endColor.a, '2 0');
  emitter.SetSprite(null);
  emitter.Clear();
  assert.equal(emitter.particleCount, 0);
};
