"use strict";
// The bridge's lines: the one shape of a failed request's reply, the requests read from lines,
// and the order in which one session's requests run.
const test = require("node:test");
const assert = require("node:assert");
const path = require("node:path");
const {
  E_FAIL, E_INVALIDARG, OPC_E_BADTYPE, failure, badRequest, parseRequest, replyTo, thrownReply, serialiser,
} = require(path.join(__dirname, "..", "protocol.js"));

test("a failed request is answered with ok false, a negative code and any words", async (t) => {
  const cases = [
    ["a code alone", failure(E_FAIL), { ok: false, code: E_FAIL }],
    ["a code and why", failure(OPC_E_BADTYPE, "an array"), { ok: false, code: OPC_E_BADTYPE, message: "an array" }],
    ["an unsigned status code, as signed", failure(0x80340000), { ok: false, code: -2144075776 }],
    ["with a certificate", failure(E_FAIL, "not trusted", { certificate: { thumbprint: "ab" } }),
      { ok: false, code: E_FAIL, message: "not trusted", certificate: { thumbprint: "ab" } }],
    ["a bad request", badRequest("no items"), { ok: false, code: E_INVALIDARG, message: "bad request: no items" }],
    ["a thrown error", thrownReply({ id: 4 }, new Error("read timed out")),
      { id: 4, ok: false, code: E_FAIL, message: "read timed out" }],
    ["a thrown text", thrownReply({ id: 5 }, "gone"), { id: 5, ok: false, code: E_FAIL, message: "gone" }],
  ];
  for (const [name, reply, want] of cases) {
    await t.test(name, () => {
      assert.deepStrictEqual(reply, want);
      assert.ok(reply.code < 0);
    });
  }
});

test("a reply carries its request's id", () => {
  assert.deepStrictEqual(replyTo({ id: 7, op: "ping" }, { ok: true }), { id: 7, ok: true });
});

test("only a JSON object on a line is a request", async (t) => {
  const cases = [
    ["an object", '{"id":1,"op":"ping"}', { id: 1, op: "ping" }],
    ["not JSON", '{"id":1', null],
    ["an array", "[1,2]", null],
    ["a number", "42", null],
    ["null", "null", null],
    ["empty", "", null],
  ];
  for (const [name, line, want] of cases) {
    await t.test(name, () => assert.deepStrictEqual(parseRequest(line), want));
  }
});

test("one session's requests run in the order they came, a failure stopping none", async () => {
  const inOrder = serialiser();
  const done = [];
  const pause = (ms) => new Promise((r) => setTimeout(r, ms));
  await Promise.allSettled([
    inOrder("s1", async () => { await pause(30); done.push("s1 first"); }),
    inOrder("s1", async () => { done.push("s1 second"); throw new Error("refused"); }),
    inOrder("s1", async () => { done.push("s1 third"); }),
    inOrder("s2", async () => { done.push("s2 meanwhile"); }),
  ]);
  assert.deepStrictEqual(done, ["s2 meanwhile", "s1 first", "s1 second", "s1 third"]);
});
