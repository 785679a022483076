"use strict";
// The bridge's answers to requests that need no server: every failure in the one shape, with a
// negative code, and the reads and writes of a session it does not have.
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const pki = fs.mkdtempSync(path.join(os.tmpdir(), "vantrel-bridge-test-"));
process.env.VANTREL_OPC_PKI = pki;
const { handle } = require(path.join(__dirname, "..", "bridge.js"));
const { E_FAIL, E_INVALIDARG } = require(path.join(__dirname, "..", "protocol.js"));

test.after(() => fs.rmSync(pki, { recursive: true, force: true }));

test("requests that fail are answered with ok false and a negative code", async (t) => {
  const cases = [
    ["an unknown op", { op: "format" }, E_INVALIDARG, /unknown op/],
    ["an op from the prototype", { op: "toString" }, E_INVALIDARG, /unknown op/],
    ["a connect without a url", { op: "connect", session: "s1" }, E_INVALIDARG, /bad request/],
    ["a connect without a session", { op: "connect", url: "opc.tcp://127.0.0.1:4840" }, E_INVALIDARG, /bad request/],
    ["a group of no session", { op: "addGroup", session: "none", group: 1 }, E_FAIL, /no session/],
    ["an item of no session", { op: "addItem", session: "none", group: 1, item: 1, nodeId: "ns=1;s=a" },
      E_FAIL, undefined],
    ["an item without a node", { op: "addItem", session: "none", group: 1, item: 1 }, E_INVALIDARG, /bad request/],
    ["a read without items", { op: "read", session: "none" }, E_INVALIDARG, /bad request/],
    ["a write of no list", { op: "write", session: "none", items: "1" }, E_INVALIDARG, /bad request/],
    ["trusting an unknown certificate", { op: "trust", thumbprint: "00" }, E_FAIL, /no such rejected/],
  ];
  for (const [name, req, code, message] of cases) {
    await t.test(name, async () => {
      const reply = await handle(req);
      assert.strictEqual(reply.ok, false);
      assert.strictEqual(reply.code, code);
      if (message) assert.match(reply.message, message);
      else assert.strictEqual(reply.message, undefined);
    });
  }
});

test("reads and writes of a session the bridge does not have fail item by item", async () => {
  assert.deepStrictEqual(await handle({ op: "read", session: "none", items: [1, 2] }), {
    ok: true, results: [{ code: E_FAIL }, { code: E_FAIL }], live: false, reason: "no session",
  });
  assert.deepStrictEqual(await handle({ op: "write", session: "none", items: [[1, "5"]] }), {
    ok: true, results: [{ code: E_FAIL }], live: false, reason: "no session",
  });
  assert.deepStrictEqual(await handle({ op: "read", session: "none", items: [] }), {
    ok: true, results: [], live: false, reason: "no session",
  });
});

test("closing a session the bridge does not have, and a ping, succeed", async () => {
  assert.deepStrictEqual(await handle({ op: "close", session: "none" }), { ok: true });
  assert.deepStrictEqual(await handle({ op: "ping" }), { ok: true });
});
