// The protocol between the OPC client and the OPC UA bridge: request lines and checked replies.

#include <gtest/gtest.h>

#include <string>

#include "opc/bridge_protocol.h"
#include "opc/ua_adapter.h"

namespace vantrel {
namespace {

// A reply needs a positive integer id and a boolean ok. Any code must fit int32, quality must fit
// 0..255, and value must be a string. A failed reply also needs a non-zero code, and a successful
// one cannot carry a non-zero code. Each results entry is an object with its own code.
TEST(BridgeProtocol, RepliesAreKeptOnlyWhenEveryFieldIsSound) {
  const BridgeLine read =
      ParseBridgeLine(R"({"id":7,"ok":true,"code":0,"value":"12.5","quality":192})");
  ASSERT_EQ(read.kind, BridgeLine::Kind::kReply);
  EXPECT_EQ(read.id, 7);
  EXPECT_EQ(read.code, 0);
  EXPECT_EQ(read.value, "12.5");
  EXPECT_EQ(read.quality, 192);

  // A failed reply may carry a certificate object, whose thumbprint is kept.
  const BridgeLine refused = ParseBridgeLine(
      R"({"id":2,"ok":false,"code":-2147467259,"message":"m","certificate":{"subject":"CN=x","thumbprint":"ab"}})");
  ASSERT_EQ(refused.kind, BridgeLine::Kind::kReply);
  EXPECT_FALSE(refused.ok);
  ASSERT_TRUE(refused.certificate);
  EXPECT_EQ(refused.certificate->thumbprint, "ab");

  // A failed reply without a message is still a reply, and its negative code is kept exactly.
  EXPECT_EQ(ParseBridgeLine(R"({"id":3,"ok":false,"code":-2144075776})").code, -2144075776);

  const BridgeLine many = ParseBridgeLine(
      R"({"id":4,"ok":true,"results":[{"code":0,"value":"1.5","quality":192},{"code":-2147467259}]})");
  ASSERT_EQ(many.kind, BridgeLine::Kind::kReply);
  ASSERT_EQ(many.results.size(), 2u);
  EXPECT_EQ(many.results[0].value, "1.5");
  EXPECT_EQ(many.results[0].quality, 192);
  EXPECT_EQ(many.results[1].code, -2147467259);
  // A failed result carries neither value nor quality. Without a "live" field, live tests false.
  EXPECT_FALSE(many.results[1].value || many.results[1].quality);
  EXPECT_FALSE(many.live);

  const BridgeLine lost = ParseBridgeLine(
      R"({"id":5,"ok":true,"results":[],"live":false,"reason":"keep-alive failed"})");
  ASSERT_EQ(lost.kind, BridgeLine::Kind::kReply);
  EXPECT_EQ(lost.live, false);
  EXPECT_EQ(lost.reason, "keep-alive failed");
  EXPECT_EQ(ParseBridgeLine(R"({"id":6,"ok":true,"results":[],"live":true})").live, true);

  // Each text breaks one rule from the list above: it is not a JSON object, lacks id or ok, has a
  // bad type or range, or has bad results. Also refused are a failure with no non-zero code, a
  // success with an error code, a non-string event, and a log event without text.
  for (const char* bad : {"",
                          "{",
                          "[]",
                          "null",
                          "42",
                          R"({"id":1})",
                          R"({"ok":true})",
                          R"({"id":0,"ok":true})",
                          R"({"id":-1,"ok":true})",
                          R"({"id":"1","ok":true})",
                          R"({"id":1.5,"ok":true})",
                          R"({"id":1,"ok":1})",
                          R"({"id":1,"ok":true,"code":2147483648})",
                          R"({"id":1,"ok":true,"code":-2147483649})",
                          R"({"id":1,"ok":true,"code":1e400})",
                          R"({"id":1,"ok":true,"code":"0"})",
                          R"({"id":1,"ok":true,"quality":256})",
                          R"({"id":1,"ok":true,"quality":-1})",
                          R"({"id":1,"ok":true,"value":12.5})",
                          R"({"id":1,"ok":true,"type":65536})",
                          R"({"id":99999999999999999999999,"ok":true})",
                          R"({"id":1,"ok":true,"code":0)",
                          R"({"id":1,"ok":true,"results":{}})",
                          R"({"id":1,"ok":true,"results":[1]})",
                          R"({"id":1,"ok":true,"results":[{}]})",
                          R"({"id":1,"ok":true,"results":[{"code":0},{"code":0,"quality":300}]})",
                          R"({"id":1,"ok":true,"results":[{"code":0,"value":1}]})",
                          R"({"id":1,"ok":true,"results":[],"live":"no"})",
                          R"({"id":1,"ok":false})",
                          R"({"id":1,"ok":false,"message":"m"})",
                          R"({"id":1,"ok":false,"code":0,"message":"m"})",
                          R"({"id":1,"ok":false,"code":-2147467259,"message":7})",
                          R"({"id":1,"ok":true,"code":-2147467259})",
                          R"({"event":7})",
                          R"({"event":"log"})"}) {
    SCOPED_TRACE(bad);
    const BridgeLine r = ParseBridgeLine(bad);
    EXPECT_EQ(r.kind, BridgeLine::Kind::kInvalid);
    // An invalid line must carry no fields at all, so nothing read before the broken part leaks to
    // the caller.
    EXPECT_FALSE(r.code || r.value || r.quality || r.type || !r.results.empty());
  }
  // "ready" gives kReady and a log event's text lands in message. An unknown event name is
  // kOtherEvent, not invalid.
  EXPECT_EQ(ParseBridgeLine(R"({"event":"ready"})").kind, BridgeLine::Kind::kReady);
  EXPECT_EQ(ParseBridgeLine(R"({"event":"log","text":"t"})").message, "t");
  EXPECT_EQ(ParseBridgeLine(R"({"event":"news"})").kind, BridgeLine::Kind::kOtherEvent);
}

TEST(BridgeProtocol, RequestsAreSingleLinesOfJson) {
  const std::string w = BridgeWriteRequest(5, "s1", {{2, "a\n\"b\"\xff"}, {3, "7"}});
  // The newline inside the value is escaped, so the request stays one line.
  EXPECT_EQ(w.find('\n'), std::string::npos);
  EXPECT_NE(w.find(R"("op":"write")"), std::string::npos);
  // Items are written as [handle, text] pairs, with quotes and newlines in the text escaped.
  EXPECT_NE(w.find(R"("items":[[2,"a\n\"b\")"), std::string::npos);
  EXPECT_NE(w.find(R"([3,"7"]])"), std::string::npos);
  // The exact expected string pins the key order: id, items, op, session, alphabetical.
  EXPECT_EQ(BridgeReadRequest(9, "s2", {4, 5}),
            R"({"id":9,"items":[4,5],"op":"read","session":"s2"})");
}

TEST(BridgeProtocol, OnlyOpcTcpEndpointsAreServedByTheUaAdapter) {
  for (const char* ok : {"opc.tcp://127.0.0.1:4840", "opc.tcp://plant-host.local:48010/UA/Server",
                         "opc.tcp://[::1]:4840"}) {
    EXPECT_TRUE(IsUaEndpointUrl(ok)) << ok;
  }
  for (const char* no : {"", "opc.tcp://host", "opc.tcp://host:", "opc.tcp://:4840",
                         "http://host:4840", "OPC.TCP://host:4840", "opc.tcp://ho st:4840",
                         "Matrikon.OPC.Simulation.1", "opc.tcp://host:4840 extra"}) {
    EXPECT_FALSE(IsUaEndpointUrl(no)) << no;
  }
}

}  // namespace
}  // namespace vantrel
