"use strict";
// A small OPC UA server for the integration tests: node test_server.js PORT PKI_DIR.
// Variables in namespace 1: FIC101.PV and FIC101.SP (Double), Count (Int32), Run (Boolean), Text (String).
// Prints "ready" when it listens. Commands on standard input, one per line:
//   set NAME VALUE [good|uncertain|bad]   changes a variable's value and status; answers "done"
//   get NAME                              answers the variable's value
// Only the security mode None is offered, unless a third argument "secure" asks for Sign and
// SignAndEncrypt (Basic256Sha256) too; the server accepts any client certificate.
const util = require("util");
for (const k of ["log", "info", "warn", "debug"]) {
  console[k] = (...a) => process.stderr.write(util.format(...a) + "\n");
}
const path = require("path");
const readline = require("readline");
const opcua = require(path.join(__dirname, "../../src/opc/bridge/node_modules/node-opcua"));
const { OPCUAServer, DataType, StatusCodes, Variant, OPCUACertificateManager } = opcua;

const port = Number(process.argv[2]);
const pki = process.argv[3];
const secure = process.argv[4] === "secure";

const STATUS = {
  good: StatusCodes.Good,
  uncertain: StatusCodes.UncertainLastUsableValue,
  bad: StatusCodes.BadCommunicationError,
};

async function main() {
  const serverCertificateManager = new OPCUACertificateManager({
    rootFolder: path.join(pki, "server"),
    automaticallyAcceptUnknownCertificate: true,
  });
  const server = new OPCUAServer({
    port,
    hostname: "127.0.0.1",
    serverCertificateManager,
    securityModes: secure
      ? [opcua.MessageSecurityMode.None, opcua.MessageSecurityMode.Sign, opcua.MessageSecurityMode.SignAndEncrypt]
      : [opcua.MessageSecurityMode.None],
    securityPolicies: secure
      ? [opcua.SecurityPolicy.None, opcua.SecurityPolicy.Basic256Sha256]
      : [opcua.SecurityPolicy.None],
    allowAnonymous: true,
  });
  await server.initialize();
  const ns = server.engine.addressSpace.getOwnNamespace();
  const folder = ns.addObject({ organizedBy: server.engine.addressSpace.rootFolder.objects, browseName: "Plant" });
  const vars = {};
  const add = (name, dataType, value) => {
    vars[name] = ns.addVariable({
      componentOf: folder,
      nodeId: `s=${name}`,
      browseName: name,
      dataType,
      accessLevel: "CurrentRead | CurrentWrite",
      userAccessLevel: "CurrentRead | CurrentWrite",
      value: new Variant({ dataType, value }),
    });
  };
  add("FIC101.PV", DataType.Double, 12.5);
  add("FIC101.SP", DataType.Double, 0);
  add("Count", DataType.Int32, 7);
  add("Run", DataType.Boolean, true);
  add("Text", DataType.String, "hello");
  await server.start();
  process.stdout.write("ready\n");

  const rl = readline.createInterface({ input: process.stdin });
  rl.on("line", (line) => {
    const [cmd, name, value, status] = line.trim().split(/\s+/);
    const v = vars[name];
    if (!v) return;
    if (cmd === "get") {
      process.stdout.write(`${v.readValue().value.value}\n`);
      return;
    }
    if (cmd !== "set") return;
    const dataType = v.dataTypeObj ? v.dataTypeObj.basicDataType : v.getBasicDataType();
    let val = value;
    if (dataType === DataType.Boolean) val = value === "true";
    else if (dataType !== DataType.String) val = Number(value);
    v.setValueFromSource(new Variant({ dataType, value: val }), STATUS[status || "good"]);
    process.stdout.write("done\n");
  });
  rl.on("close", async () => {
    await server.shutdown(0);
    process.exit(0);
  });
}

main().catch((e) => {
  process.stderr.write(String(e && e.stack) + "\n");
  process.exit(1);
});
