#pragma once
// The properties of one event (and the super properties shared by all):
// objects that cannot nest, since the collector takes flat properties only.
#include "telemetry/object_node.h"

namespace kiv_analytics {

class PropertiesNode : public utils::ObjectNode {
 public:
  // Ignored: event properties never hold objects.
  void PutObject(const std::string& name, const utils::ObjectNode& object) override;
};

}  // namespace kiv_analytics
