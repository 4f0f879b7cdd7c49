#include "telemetry/property_value.h"

#include "telemetry/json_text.h"
#include "telemetry/object_node.h"

namespace kiv_analytics {

PropertyValue PropertyValue::Number(double value) {
  PropertyValue v;
  v.kind_ = PropertyKind::kNumber;
  v.number_ = value;
  return v;
}

PropertyValue PropertyValue::Int(int64_t value) {
  PropertyValue v;
  v.kind_ = PropertyKind::kInt;
  v.integer_ = value;
  return v;
}

PropertyValue PropertyValue::String(std::string text) {
  PropertyValue v;
  v.kind_ = PropertyKind::kString;
  v.text_ = std::move(text);
  return v;
}

PropertyValue PropertyValue::List(std::vector<std::string> texts) {
  PropertyValue v;
  v.kind_ = PropertyKind::kList;
  v.texts_ = std::move(texts);
  return v;
}

PropertyValue PropertyValue::DateTime(int64_t seconds, int milliseconds) {
  PropertyValue v;
  v.kind_ = PropertyKind::kDateTime;
  v.integer_ = seconds;
  v.milliseconds_ = milliseconds;
  return v;
}

PropertyValue PropertyValue::Bool(bool value) {
  PropertyValue v;
  v.kind_ = PropertyKind::kBool;
  v.flag_ = value;
  return v;
}

PropertyValue PropertyValue::Object(const utils::ObjectNode& object) {
  PropertyValue v;
  v.kind_ = PropertyKind::kObject;
  v.object_ = std::make_shared<const utils::ObjectNode>(object);
  return v;
}

std::string PropertyValue::ToJson() const {
  switch (kind_) {
    case PropertyKind::kNumber:
      return JsonNumber(number_);
    case PropertyKind::kInt:
      return std::to_string(integer_);
    case PropertyKind::kString:
      return JsonString(text_);
    case PropertyKind::kList: {
      std::string json = "[";
      for (size_t i = 0; i < texts_.size(); ++i) json += (i ? "," : "") + JsonString(texts_[i]);
      return json + "]";
    }
    case PropertyKind::kDateTime:
      return JsonLocalDateTime(integer_, milliseconds_);
    case PropertyKind::kBool:
      return flag_ ? "true" : "false";
    case PropertyKind::kObject:
      return object_ ? object_->ToJson() : "{}";
  }
  return "null";
}

}  // namespace kiv_analytics
