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
const { createHeater, dt, inputs, manipulated, outputs } = require("./heater");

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
const seed = option("seed", 1);

const heater = createHeater(seed);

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
  heater.step();
  for (const mv of manipulated) {
    variable(`${mv}.SP`, () => heater.sp[mv], (x) => (heater.sp[mv] = x));
  }
  for (const n of [...inputs, ...outputs]) variable(`${n}.PV`, () => heater.pv()[n]);
  await server.start();
  process.stdout.write(`ready opc.tcp://127.0.0.1:${port}\n`);

  let nextLog = logEvery;
  setInterval(() => {
    heater.step();
    if (heater.time() + 1e-9 >= nextLog) {
      nextLog += logEvery;
      const f = (n, d) => heater.pv()[n].toFixed(d);
      process.stdout.write(
        `t=${heater.time().toFixed(0)} min  TI301=${f("TI301", 2)} AI302=${f("AI302", 3)} ` +
          `PI303=${f("PI303", 2)} TI304=${f("TI304", 2)}  FIC101.SP=${heater.sp.FIC101.toFixed(3)} ` +
          `FIC102.SP=${heater.sp.FIC102.toFixed(2)} HIC103.SP=${heater.sp.HIC103.toFixed(2)} ` +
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
