"use strict";
// The reference of the exchange benchmark: a plain node-opcua client doing what the workbench
// does per exchange, with nothing in between: 50 values taken from its subscription's monitored
// items (V001 .. V050) and 50 writes, one awaited call per item (V051 .. V100).
//
//   node plain_client.js URL EXCHANGES    prints the mean milliseconds per exchange
const util = require("util");
for (const k of ["log", "info", "warn", "debug"]) {
  console[k] = (...a) => process.stderr.write(util.format(...a) + "\n");
}
const path = require("path");
const opcua = require(path.join(__dirname, "../../src/opc/bridge/node_modules/node-opcua"));
const { OPCUAClient, AttributeIds, DataType, TimestampsToReturn, ClientMonitoredItem } = opcua;

const name = (i) => `ns=1;s=V${String(i).padStart(3, "0")}`;

async function main() {
  const url = process.argv[2];
  const exchanges = Number(process.argv[3]);
  const client = OPCUAClient.create({
    endpointMustExist: false,
    securityMode: opcua.MessageSecurityMode.None,
    securityPolicy: opcua.SecurityPolicy.None,
    connectionStrategy: { maxRetry: 1 },
  });
  await client.connect(url);
  const session = await client.createSession();
  const subscription = await session.createSubscription2({
    requestedPublishingInterval: 500,
    requestedMaxKeepAliveCount: 10,
    publishingEnabled: true,
  });
  const cache = new Array(51).fill(undefined);
  for (let i = 1; i <= 50; ++i) {
    const item = await ClientMonitoredItem.create(
      subscription,
      { nodeId: name(i), attributeId: AttributeIds.Value },
      { samplingInterval: 500, discardOldest: true, queueSize: 1 },
      TimestampsToReturn.Neither,
    );
    item.on("changed", (dv) => (cache[i] = dv));
  }
  while (cache.slice(1).some((v) => v === undefined)) await new Promise((r) => setTimeout(r, 50));

  let sum = 0;
  const start = process.hrtime.bigint();
  for (let n = 0; n < exchanges; ++n) {
    for (let i = 1; i <= 50; ++i) sum += Number(cache[i].value.value);
    for (let i = 51; i <= 100; ++i) {
      const status = await session.write({
        nodeId: name(i),
        attributeId: AttributeIds.Value,
        value: { value: { dataType: DataType.Double, value: n + i / 1000 } },
      });
      if (!status.isGood()) throw new Error(`write of ${name(i)}: ${status.toString()}`);
    }
  }
  const ms = Number(process.hrtime.bigint() - start) / 1e6 / exchanges;
  process.stdout.write(`${ms} ${sum > 0 ? "ok" : "empty"}\n`);
  await subscription.terminate();
  await session.close();
  await client.disconnect();
}

main().catch((e) => {
  process.stderr.write(String(e && e.stack) + "\n");
  process.exit(1);
});
