"use strict";
// The demo's recorded step test is what step_test.js makes of the simulated heater, so that
// the table and the plant it claims to come from never part: node --test examples/opc_plant/test
const test = require("node:test");
const assert = require("node:assert");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");

const here = path.join(__dirname, "..");

test("the committed step test is the script's output", () => {
  const made = execFileSync(process.execPath, [path.join(here, "step_test.js")], {
    encoding: "utf8",
  });
  const kept = fs.readFileSync(path.join(here, "..", "heater_step_test.txt"), "utf8");
  assert.strictEqual(made, kept);
});
