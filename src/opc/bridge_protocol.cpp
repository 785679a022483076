/*
 * Reads the bridge's reply and event lines into BridgeLine and builds its request lines as compact
 * JSON. ParseBridgeLine sorts a line by its "event" key: any line with that key is an event, and
 * every other line must be a reply with a positive "id" and a boolean "ok". Each optional field is
 * checked for type and range through Integer, Text and ValueAndQuality, and any failure gives a
 * default BridgeLine of kind kInvalid. The request builders all end in Line, which gives one line
 * without its newline.
 */
#include "opc/bridge_protocol.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace vantrel {

namespace {

using nlohmann::json;

// Nothing when the key is missing, is not an integer (floats, strings and booleans included) or
// falls outside lo..hi inclusive; an unsigned value above the int64 maximum is refused before the
// cast, so 2^63 cannot wrap to a negative number.
std::optional<int64_t> Integer(const json& j, const char* key, int64_t lo, int64_t hi) {
  auto it = j.find(key);
  if (it == j.end()) return std::nullopt;
  int64_t v = 0;
  if (it->is_number_integer()) {
    if (it->is_number_unsigned()) {
      const uint64_t u = it->get<uint64_t>();
      if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
      v = static_cast<int64_t>(u);
    } else {
      v = it->get<int64_t>();
    }
  } else {
    return std::nullopt;
  }
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

// A missing key and a key of another type both read as the empty string.
std::string Text(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The optional "value" (a text) and "quality" (0..255) of a reply or of one item in it; false
// when either is there but unsound.
bool ValueAndQuality(const json& j, std::optional<std::string>& value,
                     std::optional<uint16_t>& quality) {
  // Presence is tested first, so a missing quality leaves the optional empty while a present one
  // of 256 fails the whole line.
  if (j.contains("quality")) {
    const auto q = Integer(j, "quality", 0, 0xFF);
    if (!q) return false;
    quality = static_cast<uint16_t>(*q);
  }
  if (auto v = j.find("value"); v != j.end()) {
    if (!v->is_string()) return false;
    value = v->get<std::string>();
  }
  return true;
}

// An indent of -1 dumps without line breaks, so each request stays on the single line the bridge
// reads.
std::string Line(json j) {
  // Invalid UTF-8 in a tag or value is replaced rather than thrown about.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

BridgeLine ParseBridgeLine(std::string_view line) {
  BridgeLine out;
  // Exceptions are off, so malformed text gives a discarded value instead of throwing.
  const json j = json::parse(line.begin(), line.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return out;
  // A log event without a string "text" is invalid; unknown event names are kept as kOtherEvent.
  if (auto ev = j.find("event"); ev != j.end()) {
    if (!ev->is_string()) return out;
    const std::string name = ev->get<std::string>();
    if (name == "ready") {
      out.kind = BridgeLine::Kind::kReady;
    } else if (name == "log") {
      auto t = j.find("text");
      if (t == j.end() || !t->is_string()) return out;
      out.kind = BridgeLine::Kind::kLog;
      out.message = t->get<std::string>();
    } else {
      out.kind = BridgeLine::Kind::kOtherEvent;
    }
    return out;
  }
  // Ids start at 1; Await uses 0 to wait for the ready event, so no reply can be taken for it.
  const auto id = Integer(j, "id", 1, std::numeric_limits<int64_t>::max());
  auto ok = j.find("ok");
  if (!id || ok == j.end() || !ok->is_boolean()) return BridgeLine{};
  out.id = *id;
  out.ok = ok->get<bool>();
  // The code must fit int32. The check after this pair lets ok true go only with no code or a
  // non-negative one, and ok false only with a negative one: {"ok":false} and
  // {"ok":true,"code":-1} are both invalid.
  if (j.contains("code")) {
    const auto code = Integer(j, "code", std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::max());
    if (!code) return BridgeLine{};
    out.code = static_cast<int32_t>(*code);
  }
  // One shape for failures: a failed reply says how with a negative code, and only it does.
  if (out.ok == (out.code && *out.code < 0)) return BridgeLine{};
  if (auto m = j.find("message"); m != j.end() && !m->is_string()) return BridgeLine{};
  if (j.contains("type")) {
    const auto type = Integer(j, "type", 0, 0xFFFF);
    if (!type) return BridgeLine{};
    out.type = static_cast<uint16_t>(*type);
  }
  if (!ValueAndQuality(j, out.value, out.quality)) return BridgeLine{};
  out.message = Text(j, "message");
  out.security = Text(j, "security");
  // "reason" is read only alongside "live".
  if (auto live = j.find("live"); live != j.end()) {
    if (!live->is_boolean()) return BridgeLine{};
    out.live = live->get<bool>();
    out.reason = Text(j, "reason");
  }
  if (auto res = j.find("results"); res != j.end()) {
    if (!res->is_array()) return BridgeLine{};
    out.results.reserve(res->size());
    // One malformed item invalidates the whole reply, and each item needs a code.
    for (const json& r : *res) {
      if (!r.is_object()) return BridgeLine{};
      const auto code = Integer(r, "code", std::numeric_limits<int32_t>::min(),
                                std::numeric_limits<int32_t>::max());
      if (!code) return BridgeLine{};
      BridgeItemResult item{static_cast<int32_t>(*code), std::nullopt, std::nullopt};
      if (!ValueAndQuality(r, item.value, item.quality)) return BridgeLine{};
      out.results.push_back(std::move(item));
    }
  }
  // A certificate that is not an object is ignored rather than refused; its missing fields read as
  // empty.
  if (auto c = j.find("certificate"); c != j.end() && c->is_object()) {
    out.certificate = BridgeCertificate{Text(*c, "subject"), Text(*c, "thumbprint"),
                                        Text(*c, "validFrom"), Text(*c, "validTo")};
  }
  // Kind is set last, so every earlier return leaves the line invalid.
  out.kind = BridgeLine::Kind::kReply;
  return out;
}

std::string BridgeConnectRequest(int64_t id, std::string_view session, std::string_view url,
                                 std::chrono::milliseconds limit) {
  return Line({{"id", id},
               {"op", "connect"},
               {"session", session},
               {"url", url},
               {"limit", limit.count()}});
}

std::string BridgeCloseRequest(int64_t id, std::string_view session) {
  return Line({{"id", id}, {"op", "close"}, {"session", session}});
}

std::string BridgeAddGroupRequest(int64_t id, std::string_view session, uint32_t group) {
  return Line({{"id", id}, {"op", "addGroup"}, {"session", session}, {"group", group}});
}

std::string BridgeAddItemRequest(int64_t id, std::string_view session, uint32_t group,
                                 uint32_t item, std::string_view nodeId) {
  return Line({{"id", id},
               {"op", "addItem"},
               {"session", session},
               {"group", group},
               {"item", item},
               {"nodeId", nodeId}});
}

std::string BridgeReadRequest(int64_t id, std::string_view session,
                              const std::vector<uint32_t>& items) {
  return Line({{"id", id}, {"op", "read"}, {"session", session}, {"items", items}});
}

std::string BridgeWriteRequest(int64_t id, std::string_view session,
                               const std::vector<std::pair<uint32_t, std::string>>& items) {
  json list = json::array();
  // Each write travels as a pair array [item, value].
  for (const auto& [item, value] : items) list.push_back(json::array({item, value}));
  return Line({{"id", id}, {"op", "write"}, {"session", session}, {"items", std::move(list)}});
}

std::string BridgeTrustRequest(int64_t id, std::string_view thumbprint) {
  return Line({{"id", id}, {"op", "trust"}, {"thumbprint", thumbprint}});
}

}  // namespace vantrel
