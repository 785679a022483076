"use strict";
// The OPC UA server of the exchange benchmark: node server.js PORT PKI_DIR serves the Doubles
// V001 .. V100 (namespace 1, string identifiers), readable and writable, with the security mode
// None; prints "ready" once it listens and ends when its standard input closes.
const util = require("util");
for (const k of ["log", "info", "warn", "debug"]) {
  console[k] = (...a) => process.stderr.write(util.format(...a) + "\n");
}
const path = require("path");
const opcua = require(path.join(__dirname, "../../src/opc/bridge/node_modules/node-opcua"));
const { OPCUAServer, DataType, Variant, OPCUACertificateManager } = opcua;

async function main() {
  const server = new OPCUAServer({
    port: Number(process.argv[2]),
    hostname: "127.0.0.1",
    serverCertificateManager: new OPCUACertificateManager({ rootFolder: process.argv[3] }),
    securityModes: [opcua.MessageSecurityMode.None],
    securityPolicies: [opcua.SecurityPolicy.None],
    allowAnonymous: true,
  });
  await server.initialize();
  const ns = server.engine.addressSpace.getOwnNamespace();
  const folder = ns.addObject({
    organizedBy: server.engine.addressSpace.rootFolder.objects,
    browseName: "Bench",
  });
  for (let i = 1; i <= 100; ++i) {
    const name = "V" + String(i).padStart(3, "0");
    ns.addVariable({
      componentOf: folder,
      nodeId: `s=${name}`,
      browseName: name,
      dataType: DataType.Double,
      accessLevel: "CurrentRead | CurrentWrite",
      userAccessLevel: "CurrentRead | CurrentWrite",
      value: new Variant({ dataType: DataType.Double, value: i }),
    });
  }
  await server.start();
  process.stdout.write("ready\n");
  process.stdin.resume();
  process.stdin.on("close", async () => {
    await server.shutdown(0);
    process.exit(0);
  });
}

main().catch((e) => {
  process.stderr.write(String(e && e.stack) + "\n");
  process.exit(1);
});
