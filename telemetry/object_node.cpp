#include "telemetry/object_node.h"

#include "telemetry/analytics_diagnostics.h"
#include "telemetry/record_checks.h"

namespace kiv_analytics::utils {
namespace {
constexpr size_t kMaxStringBytes = 8192;
}

void ObjectNode::PutObject(const std::string& name, const ObjectNode& object) {
  Put(name, PropertyValue::Object(object));
}

void ObjectNode::PutInt(const std::string& name, int64_t value) { Put(name, PropertyValue::Int(value)); }
void ObjectNode::PutNumber(const std::string& name, double value) { Put(name, PropertyValue::Number(value)); }
void ObjectNode::PutBool(const std::string& name, bool value) { Put(name, PropertyValue::Bool(value)); }

void ObjectNode::PutDateTime(const std::string& name, int64_t seconds, int milliseconds) {
  Put(name, PropertyValue::DateTime(seconds, milliseconds));
}

void ObjectNode::PutTextList(const std::string& name, std::vector<std::string> texts) {
  Put(name, PropertyValue::List(std::move(texts)));
}

bool ObjectNode::PutString(const std::string& name, const std::string& text) {
  if (text.size() > kMaxStringBytes) {
    Diagnose("String property '" + name + "' is too long, value: " + QuotedForDiagnostics(text));
    return false;
  }
  if (!IsAcceptableUtf8(text)) {
    Diagnose("String property '" + name + "' is not valid UTF-8 string, value: " + QuotedForDiagnostics(text));
    return false;
  }
  Put(name, PropertyValue::String(text));
  return true;
}

void ObjectNode::CopyMembersFrom(const ObjectNode& other) {
  for (const auto& [name, value] : other.members_) members_.insert_or_assign(name, value);
}

const PropertyValue* ObjectNode::Find(const std::string& name) const {
  auto found = members_.find(name);
  return found == members_.end() ? nullptr : &found->second;
}

void ObjectNode::Remove(const std::string& name) { members_.erase(name); }

std::string ObjectNode::ToJson() const {
  std::string json = "{";
  for (const auto& [name, value] : members_) {
    if (json.size() > 1) json += ',';
    json += '"' + name + "\":" + value.ToJson();
  }
  return json + "}";
}

void ObjectNode::Put(const std::string& name, PropertyValue value) {
  members_.insert_or_assign(name, std::move(value));
}

}  // namespace kiv_analytics::utils
