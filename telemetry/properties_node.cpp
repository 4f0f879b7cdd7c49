#include "telemetry/properties_node.h"

namespace kiv_analytics {

void PropertiesNode::PutObject(const std::string&, const utils::ObjectNode&) {}

}  // namespace kiv_analytics
