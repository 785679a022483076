"use strict";
// A session's own logic, without a server: the endpoint it picks, its time limits, when its
// values count as live, and the reads and writes of its items with a stand-in for the library's
// session.
const test = require("node:test");
const assert = require("node:assert");
const path = require("node:path");
const { DataType, MessageSecurityMode, SecurityPolicy } = require("node-opcua");
const { Session, chooseEndpoint, untilDeadline, linkWord } = require(path.join(__dirname, "..", "session.js"));
const { E_FAIL, OPC_E_BADTYPE } = require(path.join(__dirname, "..", "protocol.js"));

const { SignAndEncrypt, Sign, None } = MessageSecurityMode;

test("the most secure mode the server offers, with its strongest policy", async (t) => {
  const cases = [
    ["encrypted over signed", [[Sign, SecurityPolicy.Basic256Sha256], [SignAndEncrypt, SecurityPolicy.Basic128Rsa15]],
      [SignAndEncrypt, SecurityPolicy.Basic128Rsa15]],
    ["the strongest policy of a mode", [[Sign, SecurityPolicy.Basic256], [Sign, SecurityPolicy.Aes256_Sha256_RsaPss]],
      [Sign, SecurityPolicy.Aes256_Sha256_RsaPss]],
    ["signed over none", [[None, SecurityPolicy.None], [Sign, SecurityPolicy.Basic256Sha256]],
      [Sign, SecurityPolicy.Basic256Sha256]],
    ["none when that is all", [[None, SecurityPolicy.None]], [None, SecurityPolicy.None]],
    ["nothing offered", [], null],
  ];
  for (const [name, offered, want] of cases) {
    await t.test(name, () => {
      const find = (mode, policy) => offered.find(([m, p]) => m === mode && p === policy) || null;
      assert.deepStrictEqual(chooseEndpoint(find), want);
    });
  }
});

test("a deadline missed says so, and what comes late is handed over", async () => {
  const late = [];
  let settle;
  const slow = new Promise((r) => { settle = r; });
  await assert.rejects(untilDeadline(slow, Date.now() + 20, "connect", (v) => late.push(v)),
    (e) => e.timedOut === true && /connect timed out/.test(e.message));
  settle("a session");
  await new Promise((r) => setImmediate(r));
  assert.deepStrictEqual(late, ["a session"]);
  assert.strictEqual(await untilDeadline(Promise.resolve(5), Date.now() + 1000, "read"), 5);
});

// A session as open() leaves it, on a stand-in for the library's session.
function openSession(write) {
  const s = new Session("opc.tcp://127.0.0.1:4840");
  s.session = { write };
  s.alive = true;
  s.heardAt = Date.now();
  s.subscription = { publishingInterval: 500 };
  s.items.set(1, { dataType: DataType.Int16, value: "7", quality: 0xc0 });
  s.items.set(2, { dataType: DataType.Double, value: "2.5", quality: 0x40 });
  return s;
}

test("values read are live while the server is heard from", async (t) => {
  await t.test("live", () => {
    const s = openSession();
    assert.deepStrictEqual(s.read([2, 1, 9]), [
      { code: 0, value: "2.5", quality: 0x40 }, { code: 0, value: "7", quality: 0xc0 }, { code: E_FAIL },
    ]);
    assert.deepStrictEqual(linkWord(s), { live: true });
  });
  await t.test("silent past its publishing intervals", () => {
    const s = openSession();
    s.staleAfter = 2500;
    s.heardAt = Date.now() - 3000;
    assert.deepStrictEqual(s.read([1]), [{ code: 0, value: "7", quality: 0x00 }]);
    assert.deepStrictEqual(linkWord(s), { live: false, reason: "the server has sent nothing for 2.5 s" });
  });
  await t.test("a request unanswered", () => {
    const s = openSession();
    s.unanswered("a write got no answer");
    assert.deepStrictEqual(s.read([1]), [{ code: 0, value: "7", quality: 0x00 }]);
    assert.deepStrictEqual(linkWord(s), { live: false, reason: "a write got no answer" });
  });
});

test("writes convert each text to its node's type and fail item by item", async () => {
  const written = [];
  const s = openSession(async (w) => {
    written.push(w.value.value.value);
    return { value: 0 };
  });
  const results = await s.write([[1, "-32768"], [1, "32768"], [2, "1e3"], [9, "1"], [2, 5], "x"]);
  assert.deepStrictEqual(results, [
    { code: 0 }, { code: OPC_E_BADTYPE }, { code: 0 }, { code: E_FAIL }, { code: E_FAIL }, { code: E_FAIL },
  ]);
  assert.deepStrictEqual(written, [-32768, 1000]);
});

test("a write the server refuses or fails ends the session's live values", async (t) => {
  await t.test("a bad status is the item's code", async () => {
    const s = openSession(async () => ({ value: 0x80340000 }));
    assert.deepStrictEqual(await s.write([[1, "1"]]), [{ code: -2144075776 }]);
    assert.ok(s.live());
  });
  await t.test("a failure drops the session", async () => {
    const s = openSession(async () => { throw new Error("socket closed"); });
    assert.deepStrictEqual(await s.write([[1, "1"], [2, "1"]]), [{ code: E_FAIL }, { code: E_FAIL }]);
    assert.deepStrictEqual(linkWord(s), { live: false, reason: "a write failed (socket closed)" });
  });
});
