"use strict";
// Preloaded into the bridge by the tests (node -r fault_injector.js bridge.js): on SIGUSR2 it
// throws from a callback of its own, as the OPC UA library does when a connection breaks while
// it rebuilds a session.
process.on("SIGUSR2", () => {
  setImmediate(() => {
    throw new Error("expecting a valid session here");
  });
});
