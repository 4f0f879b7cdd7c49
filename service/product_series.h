#pragma once
// The product series registration: tells the product service once per run
// which product this machine is installing.
#include <string>

// POSTs {"product_id":<id>, "client_sign":"<sign>"} to "/v1/product/series"
// with a fresh token (with host fallback); true when the answer's code is 0.
// The product id is sent as a JSON number: an id that is not a decimal
// number is not sent at all (false). The client sign is escaped as JSON text.
bool PostProductSeries(const std::string& productId, const std::string& clientSign);
