"use strict";
// The bridge's conversions between OPC UA values and the texts the workbench exchanges: a
// value read becomes the text the client stores in an attribute, a text written becomes a
// Variant of the node's own data type, a status code becomes an OPC quality. Only single
// values of the built-in scalar types travel; an array or a structure is refused when its
// item is added, so that it can never be read as a number.

const { DataType, Variant, VariantArrayType } = require("node-opcua");

// Canonical types (VARTYPE) of the data types an item may have.
const VT = {
  [DataType.Boolean]: 11, [DataType.SByte]: 16, [DataType.Byte]: 17, [DataType.Int16]: 2,
  [DataType.UInt16]: 18, [DataType.Int32]: 3, [DataType.UInt32]: 19, [DataType.Int64]: 20,
  [DataType.UInt64]: 21, [DataType.Float]: 4, [DataType.Double]: 5, [DataType.String]: 8,
  [DataType.DateTime]: 7,
};

const INT_RANGE = {
  [DataType.SByte]: [-128n, 127n], [DataType.Byte]: [0n, 255n],
  [DataType.Int16]: [-32768n, 32767n], [DataType.UInt16]: [0n, 65535n],
  [DataType.Int32]: [-2147483648n, 2147483647n], [DataType.UInt32]: [0n, 4294967295n],
  [DataType.Int64]: [-(2n ** 63n), 2n ** 63n - 1n], [DataType.UInt64]: [0n, 2n ** 64n - 1n],
};

const TWO_32 = 2n ** 32n;
const TWO_64 = 2n ** 64n;

function quality(statusCode) {
  const v = statusCode.value >>> 0;
  if ((v & 0xc0000000) === 0) return 0xc0;
  if ((v & 0xc0000000) === 0x40000000) return 0x40;
  return 0x00;
}

// The name of a data type for log lines: "Double", "ns=3;i=3002" for one of the server's own.
function dataTypeName(nodeId) {
  if (nodeId && nodeId.namespace === 0 && typeof nodeId.value === "number" && DataType[nodeId.value]) {
    return DataType[nodeId.value];
  }
  return nodeId ? nodeId.toString() : "unknown";
}

// The built-in type a data type node names directly, or null for any other data type (one
// derived from a built-in type, such as UtcTime, must be looked up in the server).
function builtInOf(dataTypeId) {
  const ok = dataTypeId && dataTypeId.namespace === 0 && typeof dataTypeId.value === "number" &&
    dataTypeId.value >= DataType.Null && dataTypeId.value <= DataType.DiagnosticInfo;
  return ok ? dataTypeId.value : null;
}

// Why an item cannot be exchanged, or null when it can: the built-in type its node's data type
// comes down to must be one of the scalar types above, its value rank must allow a single value
// (-1 scalar, -2 any, -3 scalar or one dimension) and the value it holds now must be single.
function itemRefusal(builtIn, typeName, valueRank, variant) {
  if (!VT[builtIn]) return `its data type ${typeName} is not a single number, truth value, text or date`;
  if (typeof valueRank === "number" && valueRank >= 0) {
    return `it holds an array of ${typeName} (value rank ${valueRank})`;
  }
  if (variant && variant.arrayType !== undefined && variant.arrayType !== VariantArrayType.Scalar) {
    return `it holds an array of ${typeName}`;
  }
  return null;
}

function pad(n, width = 2) {
  return String(n).padStart(width, "0");
}

// The catalogue's date-time text, in local time: "01.01.2022 00:00:01".
function dateTimeText(d) {
  return `${pad(d.getDate())}.${pad(d.getMonth() + 1)}.${d.getFullYear()} ` +
    `${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
}

// A local date and time in the catalogue's form (seconds optional), or undefined.
function parseDateTime(text) {
  const m = /^\s*(\d{1,2})\.(\d{1,2})\.(\d{4})\s+(\d{1,2}):(\d{2})(?::(\d{2}))?\s*$/.exec(text);
  if (!m) return undefined;
  const [day, month, year, hour, minute, second] = m.slice(1).map((x) => Number(x || 0));
  const d = new Date(year, month - 1, day, hour, minute, second);
  const same = d.getFullYear() === year && d.getMonth() === month - 1 && d.getDate() === day &&
    d.getHours() === hour && d.getMinutes() === minute && d.getSeconds() === second;
  return same ? d : undefined;
}

// The shortest decimal text that reads back as the same single-precision number, so that a
// Float 0.1 reads as "0.1", not as the double nearest to it.
function floatText(x) {
  if (!Number.isFinite(x)) return String(x);
  const f = Math.fround(x);
  for (let p = 1; p <= 9; ++p) {
    const n = Number(f.toPrecision(p));
    if (Math.fround(n) === f) return String(n);
  }
  return String(f);
}

// A 64-bit integer of node-opcua ([high, low] words) as exact decimal text.
function int64Text(words, signed) {
  let v = BigInt(words[0] >>> 0) * TWO_32 + BigInt(words[1] >>> 0);
  if (signed && v >= TWO_64 / 2n) v -= TWO_64;
  return v.toString();
}

// The text of a single value read, or undefined when the value is not one (an array, a matrix,
// a structure) or of a type the workbench does not exchange.
function valueText(variant) {
  if (!variant || variant.arrayType !== VariantArrayType.Scalar) return undefined;
  const v = variant.value;
  if (v === null || v === undefined) return undefined;
  switch (variant.dataType) {
    case DataType.Boolean:
      return v ? "true" : "false";
    case DataType.SByte: case DataType.Byte: case DataType.Int16: case DataType.UInt16:
    case DataType.Int32: case DataType.UInt32: case DataType.Double:
      return String(v);
    case DataType.Float:
      return floatText(v);
    case DataType.Int64: case DataType.UInt64:
      if (Array.isArray(v) && v.length === 2) return int64Text(v, variant.dataType === DataType.Int64);
      return typeof v === "number" && Number.isInteger(v) ? String(v) : undefined;
    case DataType.String:
      return String(v);
    case DataType.DateTime:
      return v instanceof Date && !Number.isNaN(v.getTime()) ? dateTimeText(v) : undefined;
    default:
      return undefined;
  }
}

const NUMBER = /^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/;
const INTEGER = /^[-+]?\d+$/;

// An integer of the type's range from a decimal text, as a BigInt; undefined when the text is
// not a whole number or lies outside the range.
function integerIn(text, dataType) {
  let v;
  if (INTEGER.test(text)) {
    v = BigInt(text);
  } else {
    const n = Number(text);
    if (!Number.isInteger(n)) return undefined;
    v = BigInt(n);
  }
  const [lo, hi] = INT_RANGE[dataType];
  return v < lo || v > hi ? undefined : v;
}

// The value of the node's data type for a text written; undefined when it does not convert.
function scalarFor(text, dataType) {
  if (typeof text !== "string") return undefined;
  switch (dataType) {
    case DataType.String:
      return text;
    case DataType.Boolean:
      if (text === "true" || text === "1") return true;
      if (text === "false" || text === "0") return false;
      return undefined;
    case DataType.DateTime:
      return parseDateTime(text);
    default:
      break;
  }
  if (!NUMBER.test(text)) return undefined;
  const n = Number(text);
  if (!Number.isFinite(n)) return undefined;
  if (dataType === DataType.Double) return n;
  if (dataType === DataType.Float) {
    const f = Math.fround(n);
    return Number.isFinite(f) ? f : undefined;
  }
  if (!INT_RANGE[dataType]) return undefined;
  const v = integerIn(text, dataType);
  if (v === undefined) return undefined;
  if (dataType === DataType.Int64 || dataType === DataType.UInt64) {
    const bits = v < 0n ? v + TWO_64 : v;
    return [Number(bits / TWO_32), Number(bits % TWO_32)];
  }
  return Number(v);
}

// The Variant written for a text, or undefined when the text does not convert: a failure that
// belongs to this one item and never to its session.
function variantFor(text, dataType) {
  const value = scalarFor(text, dataType);
  if (value === undefined) return undefined;
  try {
    return new Variant({ dataType, arrayType: VariantArrayType.Scalar, value });
  } catch {
    return undefined;
  }
}

module.exports = {
  VT, quality, dataTypeName, builtInOf, itemRefusal, valueText, variantFor, floatText, dateTimeText,
  parseDateTime,
};
