// The inspector annotations as scripts see them: settings only, no behaviour.
const assert = require('../jsrt/assert');
const { EnumFlagAttribute, LocalizedTextKeyAttribute } = native.Keelson;

exports['EnumFlagAttribute names its enum, or none'] = () => {
  assert.equal(new EnumFlagAttribute().enumName, null);
  const named = new EnumFlagAttribute('ShipParts');
  assert.equal(named.enumName, 'ShipParts');
  named.enumName = 'Sails';
  assert.equal(named.enumName, 'Sails');
  assert.throws(() => new EnumFlagAttribute(1, 2), 'invalid arguments to Keelson.EnumFlagAttribute constructor');
};

exports['LocalizedTextKeyAttribute keeps ShowKeyField, read-only'] = () => {
  assert.equal(new LocalizedTextKeyAttribute(true).ShowKeyField, true);
  const hidden = new LocalizedTextKeyAttribute(false);
  assert.equal(hidden.ShowKeyField, false);
  assert.throws(() => {
    'use strict';
    hidden.ShowKeyField = true;
  }, 'setting getter-only property "ShowKeyField"');
  assert.equal(hidden.ShowKeyField, false);
};
