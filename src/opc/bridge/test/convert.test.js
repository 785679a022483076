"use strict";
// The bridge's value conversions: node --test src/opc/bridge/test
const test = require("node:test");
const assert = require("node:assert");
const path = require("path");
const { DataType, Variant, VariantArrayType, StatusCodes, coerceNodeId } = require("node-opcua");
const {
  quality, builtInOf, dataTypeName, itemRefusal, valueText, variantFor, floatText, dateTimeText, parseDateTime,
} = require(path.join(__dirname, "..", "convert.js"));

const scalar = (dataType, value) => new Variant({ dataType, arrayType: VariantArrayType.Scalar, value });

test("values read become the texts the client stores", async (t) => {
  const cases = [
    ["Int64 negative", scalar(DataType.Int64, [0xffffffff, 0xfffffffe]), "-2"],
    ["Int64 lowest", scalar(DataType.Int64, [0x80000000, 0]), "-9223372036854775808"],
    ["Int64 highest", scalar(DataType.Int64, [0x7fffffff, 0xffffffff]), "9223372036854775807"],
    ["UInt64 highest", scalar(DataType.UInt64, [0xffffffff, 0xffffffff]), "18446744073709551615"],
    ["UInt64 small", scalar(DataType.UInt64, [0, 42]), "42"],
    ["Float 0.1 at its own precision", scalar(DataType.Float, 0.1), "0.1"],
    ["Float 1/3", scalar(DataType.Float, 1 / 3), "0.33333334"],
    ["Float largest", scalar(DataType.Float, 3.4028234663852886e38), "3.4028235e+38"],
    ["Double keeps every digit", scalar(DataType.Double, 0.1), "0.1"],
    ["Double pi", scalar(DataType.Double, Math.PI), "3.141592653589793"],
    ["Int32 negative", scalar(DataType.Int32, -7), "-7"],
    ["Boolean", scalar(DataType.Boolean, true), "true"],
    ["String", scalar(DataType.String, "a;b"), "a;b"],
    ["DateTime", scalar(DataType.DateTime, new Date(2024, 2, 5, 7, 8, 9)), "05.03.2024 07:08:09"],
    ["Double array", new Variant({ dataType: DataType.Double, value: [1, 5] }), undefined],
    ["Double array of one", new Variant({ dataType: DataType.Double, value: [7] }), undefined],
    ["Int64 array", new Variant({ dataType: DataType.Int64, arrayType: VariantArrayType.Array,
      value: [[0, 1], [0, 2]] }), undefined],
    ["ByteString", scalar(DataType.ByteString, Buffer.from([1, 2])), undefined],
    ["empty", new Variant({}), undefined],
  ];
  for (const [name, variant, text] of cases) {
    await t.test(name, () => assert.strictEqual(valueText(variant), text));
  }
});

test("texts written become Variants of the node's type, range-checked", async (t) => {
  const cases = [
    ["Int64 negative", "-2", DataType.Int64, [0xffffffff, 0xfffffffe]],
    ["Int64 from a real text", "1e3", DataType.Int64, [0, 1000]],
    ["Int64 lowest", "-9223372036854775808", DataType.Int64, [0x80000000, 0]],
    ["Int64 past the highest", "9223372036854775808", DataType.Int64, undefined],
    ["Int64 fraction", "2.5", DataType.Int64, undefined],
    ["UInt64 highest", "18446744073709551615", DataType.UInt64, [0xffffffff, 0xffffffff]],
    ["UInt64 above 2^53", "9007199254740993", DataType.UInt64, [0x200000, 1]],
    ["UInt64 negative", "-1", DataType.UInt64, undefined],
    ["UInt64 past the highest", "18446744073709551616", DataType.UInt64, undefined],
    ["Float", "0.1", DataType.Float, Math.fround(0.1)],
    ["Float overflow", "3.5e38", DataType.Float, undefined],
    ["Float negative overflow", "-1e39", DataType.Float, undefined],
    ["Double overflow", "1e309", DataType.Double, undefined],
    ["Int16 past the highest", "32768", DataType.Int16, undefined],
    ["Byte", "255", DataType.Byte, 255],
    ["SByte negative", "-128", DataType.SByte, -128],
    ["Boolean", "1", DataType.Boolean, true],
    ["Boolean word", "yes", DataType.Boolean, undefined],
    ["String", "01.01.2022 00:00:01", DataType.String, "01.01.2022 00:00:01"],
    ["not a number", "abc", DataType.Double, undefined],
    ["an unknown type", "1", DataType.ByteString, undefined],
  ];
  for (const [name, text, dataType, value] of cases) {
    await t.test(name, () => {
      const v = variantFor(text, dataType);
      if (value === undefined) {
        assert.strictEqual(v, undefined);
        return;
      }
      assert.strictEqual(v.dataType, dataType);
      assert.strictEqual(v.arrayType, VariantArrayType.Scalar);
      assert.deepStrictEqual(v.value, value);
    });
  }
});

test("a DateTime written from the catalogue's text, and back", () => {
  const v = variantFor("05.03.2024 07:08:09", DataType.DateTime);
  assert.strictEqual(v.value.getTime(), new Date(2024, 2, 5, 7, 8, 9).getTime());
  assert.strictEqual(dateTimeText(v.value), "05.03.2024 07:08:09");
  for (const bad of ["31.02.2024 00:00:00", "2024-03-05", "05.03.2024 25:00:00", "x"]) {
    assert.strictEqual(parseDateTime(bad), undefined, bad);
  }
  assert.strictEqual(parseDateTime("5.3.2024 7:08").getTime(), new Date(2024, 2, 5, 7, 8).getTime());
});

test("every Float's shortest text reads back as the same Float", () => {
  for (const x of [0.1, 0.2, 1e-45, 1.17549435e-38, 123456.789, -0.3, 16777217, 3.4028235e38]) {
    const f = Math.fround(x);
    const text = floatText(f);
    assert.strictEqual(Math.fround(Number(text)), f, `${x} -> ${text}`);
    assert.ok(text.length <= String(f).length, `${x} -> ${text}`);
  }
});

test("qualities: good, uncertain, bad", () => {
  assert.strictEqual(quality(StatusCodes.Good), 0xc0);
  assert.strictEqual(quality(StatusCodes.UncertainLastUsableValue), 0x40);
  assert.strictEqual(quality(StatusCodes.BadCommunicationError), 0x00);
});

test("data types named directly, and those to look up", () => {
  assert.strictEqual(builtInOf(coerceNodeId(`i=${DataType.Float}`)), DataType.Float);
  assert.strictEqual(builtInOf(coerceNodeId("i=294")), null); // UtcTime, a DateTime
  assert.strictEqual(builtInOf(coerceNodeId("ns=2;i=11")), null);
  assert.strictEqual(dataTypeName(coerceNodeId("i=11")), "Double");
  assert.strictEqual(dataTypeName(coerceNodeId("ns=2;i=3002")), "ns=2;i=3002");
});

test("only single values of the built-in types are items", async (t) => {
  const cases = [
    ["Double scalar", DataType.Double, -1, scalar(DataType.Double, 1), null],
    ["Int64 of any rank holding a scalar", DataType.Int64, -2, scalar(DataType.Int64, [0, 1]), null],
    ["Double array by rank", DataType.Double, 1, undefined, /array of Double/],
    ["Double array by value", DataType.Double, -2,
      new Variant({ dataType: DataType.Double, value: [1, 5] }), /array of Double/],
    ["a structure", DataType.ExtensionObject, -1, undefined, /data type ExtensionObject is not a single/],
    ["a ByteString", DataType.ByteString, -1, undefined, /data type ByteString/],
  ];
  for (const [name, type, rank, variant, refusal] of cases) {
    await t.test(name, () => {
      const why = itemRefusal(type, DataType[type], rank, variant);
      if (refusal === null) assert.strictEqual(why, null);
      else assert.match(why, refusal);
    });
  }
});

test("every integer type takes its whole range and nothing past it", async (t) => {
  // [type, lowest, highest]; 64-bit values travel as [high, low] words.
  const ranges = [
    [DataType.SByte, -128n, 127n], [DataType.Byte, 0n, 255n],
    [DataType.Int16, -32768n, 32767n], [DataType.UInt16, 0n, 65535n],
    [DataType.Int32, -2147483648n, 2147483647n], [DataType.UInt32, 0n, 4294967295n],
    [DataType.Int64, -(2n ** 63n), 2n ** 63n - 1n], [DataType.UInt64, 0n, 2n ** 64n - 1n],
  ];
  const wide = (type) => type === DataType.Int64 || type === DataType.UInt64;
  const words = (v) => {
    const bits = v < 0n ? v + 2n ** 64n : v;
    return [Number(bits / 2n ** 32n), Number(bits % 2n ** 32n)];
  };
  for (const [type, lo, hi] of ranges) {
    const name = DataType[type];
    for (const [what, v] of [["lowest", lo], ["highest", hi]]) {
      await t.test(`${name} ${what} written and read back`, () => {
        const variant = variantFor(v.toString(), type);
        assert.deepStrictEqual(variant.value, wide(type) ? words(v) : Number(v));
        assert.strictEqual(valueText(variant), v.toString());
      });
    }
    for (const [what, v] of [["below its lowest", lo - 1n], ["past its highest", hi + 1n]]) {
      await t.test(`${name} ${what} refused`, () => assert.strictEqual(variantFor(v.toString(), type), undefined));
    }
    await t.test(`${name} fraction refused`, () => assert.strictEqual(variantFor("1.5", type), undefined));
  }
});
