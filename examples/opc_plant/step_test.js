"use strict";
// A recorded step test of the simulated heater (heater.js, the plant that plant.js serves): the
// three valves' set points are stepped up and down at random moments, often several at once,
// while the feed and its temperature wander on their own, and every model minute the tags are
// written as one line of a text table that the value table reads:
//
//   node examples/opc_plant/step_test.js [--minutes 480] [--seed 4] > examples/heater_step_test.txt
//
// The first line holds the column titles (the demo heater's variable names); each later line a
// minute of the test. The MV columns hold the set points the test wrote, as a controller writes
// them; the others what the plant measured.
const { createHeater, dt, inputs, manipulated, nominal, outputs } = require("./heater");

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  if (i < 0 || i + 1 >= process.argv.length) return fallback;
  const v = Number(process.argv[i + 1]);
  if (!Number.isInteger(v) || v <= 0) {
    process.stderr.write(`step_test: --${name} wants a positive whole number\n`);
    process.exit(2);
  }
  return v;
}
const minutes = option("minutes", 480);
let seed = option("seed", 4) >>> 0;

// The moves' own generator, apart from the plant's noise.
function random() {
  seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
  return seed / 4294967296;
}

// How far each set point steps from the operating point, and how long it holds a value (min).
const amplitude = { FIC101: 0.4, FIC102: 10, HIC103: 8 };
const shortestHold = 10;
const longestHold = 30;

const heater = createHeater(seed);
const nextMove = Object.fromEntries(manipulated.map((mv) => [mv, 20 + Math.floor(random() * 20)]));
const columns = ["Время", ...manipulated, ...inputs.filter((n) => !manipulated.includes(n)), ...outputs];
const digits = { FIC101: 3, FIC102: 2, HIC103: 2, FI201: 2, TI202: 2, TI301: 2, AI302: 3, PI303: 2, TI304: 2 };
const lines = [columns.join(" ")];
const stepsPerMinute = Math.round(1 / dt);
for (let minute = 0; minute < minutes; ++minute) {
  for (const mv of manipulated) {
    if (minute < nextMove[mv]) continue;
    const sign = heater.sp[mv] > nominal[mv] ? -1 : heater.sp[mv] < nominal[mv] ? 1 : random() < 0.5 ? -1 : 1;
    heater.sp[mv] = nominal[mv] + sign * amplitude[mv];
    nextMove[mv] = minute + shortestHold + Math.floor(random() * (longestHold - shortestHold));
  }
  for (let k = 0; k < stepsPerMinute; ++k) heater.step();
  const pv = heater.pv();
  const value = (n) => (manipulated.includes(n) ? heater.sp[n] : pv[n]).toFixed(digits[n]);
  lines.push([String(minute + 1), ...columns.slice(1).map(value)].join(" "));
}
process.stdout.write(lines.join("\n") + "\n");
