"use strict";
// A simulated fired heater served over OPC UA, for running the heater demo closed loop:
//
//   node examples/opc_plant/plant.js [--port 4840] [--minute-ms 200] [--seed 1] [--log-every 10]
//
// The tags (namespace 1, string identifiers) are those of examples/heater_opc.flt:
//   FIC101.SP, FIC102.SP, HIC103.SP   set points of fuel gas, combustion air and stack damper,
//                                     written by the workbench (Double);
//   FIC101.PV, FIC102.PV, HIC103.PV   the valves' measured flows and position (they follow their
//                                     set points with a short lag);
//   FI201.PV, TI202.PV                the feed flow and its inlet temperature: measured
//                                     disturbances that drift on their own;
//   TI301.PV, AI302.PV, PI303.PV, TI304.PV
//                                     outlet temperature, excess O2, firebox draft and tube skin
//                                     temperature, each the sum of first-order-plus-dead-time
//                                     responses to the inputs, an unmeasured drift and noise.
//
// One model minute of the heater passes every --minute-ms milliseconds (200 by default, the
// interval of `vantrel-cli run --opc --interval 200`). The plant starts away from the heater's
// operating point (more feed than the model's nominal), so that its outlet temperature is below
// range until the controller acts. Every --log-every model minutes it prints the tags on one line.
// Only the security mode None is offered: the plant is a local demonstration.
const util = require("util");
// The library's start-up warning W27 (this Node refuses RSA PKCS#1 v1.5, which only the
// deprecated security policies use; the plant offers None) is left out.
const startupWarning = /NODE-OPCUA-W27|--security-revert=CVE-2023-46809/;
for (const k of ["log", "info", "warn", "debug"]) {
  console[k] = (...a) => {
    const text = util.format(...a);
    if (!startupWarning.test(text)) process.stderr.write(text + "\n");
  };
}
const path = require("path");
const opcua = require(path.join(__dirname, "../../src/opc/bridge/node_modules/node-opcua"));
const { OPCUAServer, DataType, StatusCodes, Variant, OPCUACertificateManager } = opcua;

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  if (i < 0 || i + 1 >= process.argv.length) return fallback;
  const v = Number(process.argv[i + 1]);
  if (!Number.isFinite(v) || v <= 0) {
    process.stderr.write(`plant: --${name} wants a positive number\n`);
    process.exit(2);
  }
  return v;
}
const port = option("port", 4840);
const minuteMs = option("minute-ms", 200);
const logEvery = option("log-every", 10);
let seed = option("seed", 1) >>> 0;

// A small seeded generator, so that two runs with the same seed see the same plant.
function random() {
  seed = (seed + 0x6d2b79f5) >>> 0;
  let t = seed;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
function gauss() {
  const u = Math.max(random(), 1e-12);
  return Math.sqrt(-2 * Math.log(u)) * Math.cos(2 * Math.PI * random());
}

// Inputs at the heater's operating point, and where the plant starts.
const nominal = { FIC101: 5, FIC102: 50, HIC103: 50, FI201: 100, TI202: 250 };
const start = { FIC101: 5, FIC102: 50, HIC103: 50, FI201: 108, TI202: 250 };
// Outputs at the operating point, and the standard deviation of their measurement noise.
const base = { TI301: 380, AI302: 3, PI303: -45, TI304: 590 };
const noise = { TI301: 0.05, AI302: 0.005, PI303: 0.05, TI304: 0.05 };
// input, output, gain, time constant (min), dead time (min). The plant is not the model: the
// fuel's effect on the outlet temperature is 10 % stronger than the heater model says.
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
const state = {
  time: 0,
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
  state.index = ((state.index || 0) + 1) % historySteps;
  // The valves follow their set points; the feed wanders around its start and the inlet
  // temperature drifts slowly.
  for (const mv of ["FIC101", "FIC102", "HIC103"]) {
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
  for (const out of Object.keys(base)) {
    state.drift[out] = 0.999 * state.drift[out] + 0.2 * noise[out] * gauss();
  }
  const pv = { ...state.u };
  for (const out of Object.keys(base)) {
    let v = base[out] + state.drift[out] + noise[out] * gauss();
    relations.forEach(([, o], r) => {
      if (o === out) v += state.y[r];
    });
    pv[out] = v;
  }
  state.pv = pv;
}

async function main() {
  const pki = path.join(require("os").tmpdir(), `vantrel-plant-pki-${process.getuid()}`);
  const server = new OPCUAServer({
    port,
    hostname: "127.0.0.1",
    serverCertificateManager: new OPCUACertificateManager({ rootFolder: pki }),
    securityModes: [opcua.MessageSecurityMode.None],
    securityPolicies: [opcua.SecurityPolicy.None],
    allowAnonymous: true,
  });
  await server.initialize();
  const ns = server.engine.addressSpace.getOwnNamespace();
  const folder = ns.addObject({
    organizedBy: server.engine.addressSpace.rootFolder.objects,
    browseName: "Heater",
  });
  // The tags change at every plant step: a server may sample them that often (a variable with a
  // getter is otherwise sampled once a second, and a client stepping faster sees repeats).
  const samplingMs = Math.max(10, Math.round(minuteMs * dt));
  const variable = (name, get, set) =>
    ns.addVariable({
      componentOf: folder,
      nodeId: `s=${name}`,
      browseName: name,
      dataType: DataType.Double,
      minimumSamplingInterval: samplingMs,
      accessLevel: set ? "CurrentRead | CurrentWrite" : "CurrentRead",
      userAccessLevel: set ? "CurrentRead | CurrentWrite" : "CurrentRead",
      value: {
        get: () => new Variant({ dataType: DataType.Double, value: get() }),
        set: set
          ? (v) => {
              const x = Number(v.value);
              if (!Number.isFinite(x)) return StatusCodes.BadOutOfRange;
              set(x);
              return StatusCodes.Good;
            }
          : undefined,
      },
    });
  step();
  for (const mv of ["FIC101", "FIC102", "HIC103"]) {
    variable(`${mv}.SP`, () => state.sp[mv], (x) => (state.sp[mv] = x));
  }
  for (const n of [...inputs, ...Object.keys(base)]) variable(`${n}.PV`, () => state.pv[n]);
  await server.start();
  process.stdout.write(`ready opc.tcp://127.0.0.1:${port}\n`);

  let nextLog = logEvery;
  setInterval(() => {
    step();
    if (state.time + 1e-9 >= nextLog) {
      nextLog += logEvery;
      const f = (n, d) => state.pv[n].toFixed(d);
      process.stdout.write(
        `t=${state.time.toFixed(0)} min  TI301=${f("TI301", 2)} AI302=${f("AI302", 3)} ` +
          `PI303=${f("PI303", 2)} TI304=${f("TI304", 2)}  FIC101.SP=${state.sp.FIC101.toFixed(3)} ` +
          `FIC102.SP=${state.sp.FIC102.toFixed(2)} HIC103.SP=${state.sp.HIC103.toFixed(2)} ` +
          `FI201=${f("FI201", 2)}\n`,
      );
    }
  }, minuteMs * dt);
  const stop = async () => {
    await server.shutdown(0);
    process.exit(0);
  };
  process.on("SIGINT", stop);
  process.on("SIGTERM", stop);
}

main().catch((e) => {
  process.stderr.write(String(e && e.stack) + "\n");
  process.exit(1);
});
