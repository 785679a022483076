"use strict";
// A small OPC UA server for the integration tests: node ua_test_server.js PORT PKI_DIR [MODE [SESSIONS]].
// Variables in namespace 1: FIC101.PV and FIC101.SP (Double), Count (Int32), Run (Boolean), Text (String),
// Big (Int64), UBig (UInt64), Single (Float), Stamp (DateTime), two arrays Pair (Double[2] {1, 5})
// and One (Double[1] {7}), and two Doubles named by a GUID and by a ByteString (the NodeIds in
// GUID_ID and BYTES_ID below). 64-bit integers are set and got as exact decimal texts, a
// DateTime as an ISO 8601 text.
// Prints "ready" when it listens. Commands on standard input, one per line:
//   set NAME VALUE [good|uncertain|bad]   changes a variable's value and status; answers "done"
//   get NAME                              answers the variable's value
//   nsuri                                 answers the URI of namespace 1
//   sessions                              answers the number of sessions the server holds
//   logins                                answers the number of user names it was given
// The third argument picks the endpoints: "open" offers the security mode None only; "secure"
// Sign and SignAndEncrypt (Basic256Sha256) too; "sign" Sign alone; "user" SignAndEncrypt alone, with
// a user name and password required (user "op", password "s3cret-pass"). The server accepts any client
// certificate. "openuser" offers None alone and wants a user name. SESSIONS limits the sessions the
// server holds at once (by default 100).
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
const mode = process.argv[4] || "open";
const maxSessions = Number(process.argv[5] || 100);
let logins = 0;
const GUID_ID = "g=72962B91-FA75-4AE6-8D28-B404DC7DAF63";
const BYTES_ID = "b=AQID";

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
    securityModes: {
      secure: [opcua.MessageSecurityMode.None, opcua.MessageSecurityMode.Sign, opcua.MessageSecurityMode.SignAndEncrypt],
      sign: [opcua.MessageSecurityMode.Sign],
      user: [opcua.MessageSecurityMode.SignAndEncrypt],
    }[mode] || [opcua.MessageSecurityMode.None],
    securityPolicies: {
      secure: [opcua.SecurityPolicy.None, opcua.SecurityPolicy.Basic256Sha256],
      sign: [opcua.SecurityPolicy.Basic256Sha256],
      user: [opcua.SecurityPolicy.Basic256Sha256],
    }[mode] || [opcua.SecurityPolicy.None],
    allowAnonymous: mode !== "user" && mode !== "openuser",
    userManager: {
      isValidUser: (user, password) => {
        ++logins;
        return user === "op" && password === "s3cret-pass";
      },
    },
    serverCapabilities: { maxSessions },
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
  add("Big", DataType.Int64, "-5");
  add("UBig", DataType.UInt64, "5");
  add("Single", DataType.Float, 0.5);
  add("Stamp", DataType.DateTime, new Date("2024-03-05T07:08:09Z"));
  for (const [name, value] of [["Pair", [1, 5]], ["One", [7]]]) {
    vars[name] = ns.addVariable({
      componentOf: folder,
      nodeId: `s=${name}`,
      browseName: name,
      dataType: DataType.Double,
      valueRank: 1,
      arrayDimensions: [value.length],
      value: new Variant({ dataType: DataType.Double, arrayType: opcua.VariantArrayType.Array, value }),
    });
  }
  for (const [id, value] of [[GUID_ID, 41.5], [BYTES_ID, 42.5]]) {
    ns.addVariable({
      componentOf: folder,
      nodeId: id,
      browseName: id,
      dataType: DataType.Double,
      value: new Variant({ dataType: DataType.Double, value }),
    });
  }
  await server.start();
  process.stdout.write("ready\n");

  const rl = readline.createInterface({ input: process.stdin });
  rl.on("line", (line) => {
    const [cmd, name, value, status] = line.trim().split(/\s+/);
    if (cmd === "nsuri") {
      process.stdout.write(`${ns.namespaceUri}\n`);
      return;
    }
    if (cmd === "sessions") {
      process.stdout.write(`${server.currentSessionCount}\n`);
      return;
    }
    if (cmd === "logins") {
      process.stdout.write(`${logins}\n`);
      return;
    }
    const v = vars[name];
    if (!v) return;
    const dataType = v.dataTypeObj ? v.dataTypeObj.basicDataType : v.getBasicDataType();
    if (cmd === "get") {
      const got = v.readValue().value.value;
      let text = String(got);
      if (dataType === DataType.Int64) text = String(opcua.Int64ToBigInt(got));
      else if (dataType === DataType.UInt64) text = String(opcua.UInt64ToBigInt(got));
      else if (dataType === DataType.DateTime) text = got.toISOString();
      process.stdout.write(`${text}\n`);
      return;
    }
    if (cmd !== "set") return;
    let val = value;
    if (dataType === DataType.Boolean) val = value === "true";
    else if (dataType === DataType.DateTime) val = new Date(value);
    else if (dataType !== DataType.String && dataType !== DataType.Int64 && dataType !== DataType.UInt64) {
      val = Number(value);
    }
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
