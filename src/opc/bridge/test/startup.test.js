"use strict";
// What the bridge and the demo plant say when they start: node --test src/opc/bridge/test
const test = require("node:test");
const assert = require("node:assert");
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");
const opcua = require("node-opcua");

const root = path.join(__dirname, "..", "..", "..", "..");

function freePort() {
  return new Promise((resolve) => {
    const srv = net.createServer().listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

// Runs a program until its standard output shows `ready`, then calls `work` and stops it;
// resolves with what it wrote to standard error.
function runUntilReady(args, env, work) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, args, { env: { ...process.env, ...env } });
    let out = "";
    let err = "";
    let started = false;
    child.stderr.on("data", (d) => { err += d; });
    child.stdout.on("data", async (d) => {
      out += d;
      if (started || !/ready/.test(out)) return;
      started = true;
      try {
        await work();
      } catch (e) {
        reject(e);
      }
      child.kill("SIGTERM");
    });
    child.on("error", reject);
    child.on("exit", () => (started ? resolve(err) : reject(new Error(`no ready: ${err}`))));
    setTimeout(() => child.kill("SIGKILL"), 30000).unref();
  });
}

test("the bridge starts without the library's start-up warning", async () => {
  const pki = fs.mkdtempSync(path.join(os.tmpdir(), "vantrel-bridge-test-"));
  try {
    const err = await runUntilReady([path.join(root, "src", "opc", "bridge", "bridge.js")],
      { VANTREL_OPC_PKI: pki }, async () => {
        // The library checks its RSA support a moment after it is loaded.
        await new Promise((r) => setTimeout(r, 1500));
      });
    assert.doesNotMatch(err, /W27|security-revert/);
  } finally {
    fs.rmSync(pki, { recursive: true, force: true });
  }
});

test("the demo plant lets its tags be sampled at its own pace", async () => {
  const port = await freePort();
  let interval;
  await runUntilReady([path.join(root, "examples", "opc_plant", "plant.js"), "--port", String(port),
    "--minute-ms", "200"], {}, async () => {
    const client = opcua.OPCUAClient.create({ endpointMustExist: false });
    await client.connect(`opc.tcp://127.0.0.1:${port}`);
    const session = await client.createSession();
    const dv = await session.read({ nodeId: "ns=1;s=TI301.PV", attributeId: opcua.AttributeIds.MinimumSamplingInterval });
    interval = dv.value.value;
    await session.close();
    await client.disconnect();
  });
  // A model minute every 200 ms, ten plant steps to the minute.
  assert.strictEqual(interval, 20);
});
