"use strict";
// The simulated fired heater itself, without a server: its valves, its wandering feed and the
// first-order-plus-dead-time responses of its four measurements, stepped 0.1 model minute at a
// time. plant.js serves it over OPC UA; step_test.js records a step test of it.
//
// The plant is not the model: the fuel's effect on the outlet temperature is 10 % stronger than
// the heater model (examples/heater.flt) says.

// Inputs at the heater's operating point, and where the plant starts.
const nominal = { FIC101: 5, FIC102: 50, HIC103: 50, FI201: 100, TI202: 250 };
const start = { FIC101: 5, FIC102: 50, HIC103: 50, FI201: 108, TI202: 250 };
// Outputs at the operating point, and the standard deviation of their measurement noise.
const base = { TI301: 380, AI302: 3, PI303: -45, TI304: 590 };
const noise = { TI301: 0.05, AI302: 0.005, PI303: 0.05, TI304: 0.05 };
// input, output, gain, time constant (min), dead time (min).
const relations = [
  ["FIC101", "TI301", 13.2, 8, 2],
  ["FIC101", "AI302", -0.5, 3, 1],
  ["FIC101", "PI303", -1.5, 2, 0],
  ["FIC101", "TI304", 14, 10, 2],
  ["FIC102", "TI301", -0.15, 8, 2],
  ["FIC102", "AI302", 0.08, 2, 1],
  ["FIC102", "PI303", 0.2, 1, 0],
  ["FIC102", "TI304", -0.2, 10, 2],
  ["HIC103", "AI302", 0.03, 2, 0],
  ["HIC103", "PI303", -0.8, 1, 0],
  ["FI201", "TI301", -0.4, 6, 3],
  ["FI201", "TI304", -0.3, 8, 3],
  ["TI202", "TI301", 0.8, 5, 2],
  ["TI202", "TI304", 0.5, 6, 2],
];
const valveLag = 0.5; // min
const dt = 0.1; // model minutes per plant step
const historySteps = 64; // covers the longest dead time
const inputs = Object.keys(nominal);
const manipulated = ["FIC101", "FIC102", "HIC103"];
const outputs = Object.keys(base);

// A heater whose noise and wandering feed come from `seed`, so that two heaters of one seed
// behave alike. `sp` holds the valves' set points; `pv` the tags after the last step.
function createHeater(seed) {
  let s = seed >>> 0;
  function random() {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  }
  function gauss() {
    const u = Math.max(random(), 1e-12);
    return Math.sqrt(-2 * Math.log(u)) * Math.cos(2 * Math.PI * random());
  }

  const state = {
    time: 0,
    index: 0,
    sp: { FIC101: start.FIC101, FIC102: start.FIC102, HIC103: start.HIC103 },
    u: { ...start },
    history: Object.fromEntries(inputs.map((n) => [n, new Array(historySteps).fill(start[n])])),
    // Each relation's output, settled at the starting inputs.
    y: relations.map(([i, , k]) => k * (start[i] - nominal[i])),
    drift: { TI301: 0, AI302: 0, PI303: 0, TI304: 0 },
    feedPhase: 0,
    pv: {},
  };

  function delayed(input, minutes) {
    const back = Math.min(historySteps - 1, Math.round(minutes / dt));
    const h = state.history[input];
    return h[(state.index - back + historySteps * 2) % historySteps];
  }

  function step() {
    state.time += dt;
    state.index = (state.index + 1) % historySteps;
    // The valves follow their set points; the feed wanders around its start and the inlet
    // temperature drifts slowly.
    for (const mv of manipulated) {
      state.u[mv] += (dt / (valveLag + dt)) * (state.sp[mv] - state.u[mv]);
    }
    state.feedPhase += dt / 40;
    state.u.FI201 = start.FI201 + 3 * Math.sin(state.feedPhase) + 0.05 * gauss();
    state.u.TI202 = Math.min(262, Math.max(238, state.u.TI202 + 0.02 * gauss()));
    for (const n of inputs) state.history[n][state.index] = state.u[n];
    relations.forEach(([i, , k, T, delay], r) => {
      const target = k * (delayed(i, delay) - nominal[i]);
      state.y[r] += (dt / (T + dt)) * (target - state.y[r]);
    });
    for (const out of outputs) {
      state.drift[out] = 0.999 * state.drift[out] + 0.2 * noise[out] * gauss();
    }
    const pv = { ...state.u };
    for (const out of outputs) {
      let v = base[out] + state.drift[out] + noise[out] * gauss();
      relations.forEach(([, o], r) => {
        if (o === out) v += state.y[r];
      });
      pv[out] = v;
    }
    state.pv = pv;
  }

  return {
    sp: state.sp,
    step,
    pv: () => state.pv,
    time: () => state.time,
  };
}

module.exports = { createHeater, dt, inputs, manipulated, outputs, nominal, relations };
