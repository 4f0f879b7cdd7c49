#pragma once
// Deployment values of the product service client: the two hosts that answer
// the product service and the application's account at it. The defaults
// point at the local demo platform (tools/), which serves the product service
// over TLS on port 18443 under both names (its certificate names 127.0.0.1
// and localhost); requests go to "https://" + host.
namespace service::deployment {

// Host (and port) of the primary product service, and of the fallback host
// that a call repeats on once when the primary gives no successful answer.
inline constexpr const char* kPrimaryHost = "127.0.0.1:18443";
inline constexpr const char* kFallbackHost = "localhost:18443";

// The application key sent as "X-App-Key" and the secret that travels only in
// the client-credentials body. Letters, digits and "." only: both are written
// into header lines and JSON text as they are.
inline constexpr const char* kAppKey = "a3c1f0e9b7d5c2a4e6f8b0d1.test";
inline constexpr const char* kAppSecret = "Lw7hRt2nXe5kVb8qZs3dMf6gJc9pYa4uNi";

}  // namespace service::deployment
